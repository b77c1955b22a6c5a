// Analytics: the once-only initialisation, the events each sink keeps, and the save-file table.
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/services/analytics.h"
#include "platform/services/store_analytics.h"
#include "platform/store/settings_store.h"
#include "tests/platform/store/temp_dir.h"

namespace cb {
namespace {

using test::StoreFixture;

// The rules of the base class hold for every sink; each case says how to make one and how to
// read back what it kept.
struct Sink {
  // Becomes the last part of each test's name through the generator at the instantiation, so it
  // must be unique in kSinks and hold nothing but letters, digits and underscores, as gtest
  // demands.
  const char* name;
  // Each test calls Reopen() first, so the store handed in here is ready. The recording sink
  // ignores it; the save-file sink is built on it.
  std::function<std::unique_ptr<Analytics>(SettingsStore&)> make;
  // The rows downcast with static_cast, which checks nothing at run time, so this must be given an
  // object built by `make` of the same row.
  std::function<std::vector<ProgressionRecord>(Analytics&)> kept;
};

// gtest finds this by argument-dependent lookup when it prints a parameter; without it a failure
// would show the struct as raw bytes.
void PrintTo(const Sink& sink, std::ostream* out) {
  *out << sink.name;
}

// A new sink needs just a row here: the instantiation below runs every TEST_P of AnalyticsSinkTest
// on each row.
const Sink kSinks[] = {
    {"recording", [](SettingsStore&) { return std::make_unique<RecordingAnalytics>(); },
     [](Analytics& a) { return static_cast<RecordingAnalytics&>(a).events(); }},
    {"save_file", [](SettingsStore& s) { return std::make_unique<StoreAnalytics>(s); },
     [](Analytics& a) { return static_cast<StoreAnalytics&>(a).ReadEvents(); }},
};

class AnalyticsSinkTest : public StoreFixture, public ::testing::WithParamInterface<Sink> {};

// The early event is counted and gone for good: after Initialize() the sink holds the later event
// alone.
TEST_P(AnalyticsSinkTest, EventsBeforeInitializeAreDroppedAndCounted) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  std::unique_ptr<Analytics> analytics = GetParam().make(store());
  EXPECT_FALSE(analytics->initialized());
  analytics->ProgressionEvent(ProgressionStatus::Complete, "LevelComplete", "1");
  EXPECT_EQ(analytics->droppedEvents(), 1);

  analytics->Initialize();
  EXPECT_TRUE(analytics->initialized());
  analytics->ProgressionEvent(ProgressionStatus::Start, "LevelStart", "1");
  // The leading 1 is the session number the sink adds itself, and the last string is empty because
  // the call above leaves out its third text.
  const std::vector<ProgressionRecord> expected = {
      {1, ProgressionStatus::Start, "LevelStart", "1", ""}};
  EXPECT_EQ(GetParam().kept(*analytics), expected);
  // The count still stands at 1: neither Initialize() nor an accepted event touches it.
  EXPECT_EQ(analytics->droppedEvents(), 1);
}

// Both calls are counted, but the second opens no new session and clears nothing: the event sent
// after it still carries session 1, and the one before it is still there.
TEST_P(AnalyticsSinkTest, SecondInitializeIsCountedButChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  std::unique_ptr<Analytics> analytics = GetParam().make(store());
  analytics->Initialize();
  analytics->ProgressionEvent(ProgressionStatus::Start, "LevelStart", "1");
  analytics->Initialize();
  analytics->ProgressionEvent(ProgressionStatus::Fail, "LevelFail", "1");
  EXPECT_EQ(analytics->initializeCalls(), 2);
  const std::vector<ProgressionRecord> expected = {
      {1, ProgressionStatus::Start, "LevelStart", "1", ""},
      {1, ProgressionStatus::Fail, "LevelFail", "1", ""}};
  EXPECT_EQ(GetParam().kept(*analytics), expected);
}

// The third record holds both kinds of quote, a bracket and an SQL comment mark, which would break
// an INSERT made by pasting the text in. The empty strings must come back as empty strings in
// their own places.
TEST_P(AnalyticsSinkTest, KeepsEveryStatusAndStringInOrder) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  std::unique_ptr<Analytics> analytics = GetParam().make(store());
  analytics->Initialize();
  const std::vector<ProgressionRecord> sent = {
      {1, ProgressionStatus::Start, "LevelStart", "1", ""},
      {1, ProgressionStatus::Complete, "LevelComplete", "12", "bonus"},
      {1, ProgressionStatus::Fail, "it's \"odd\"'); --", "", "third only"},
      {1, ProgressionStatus::Start, "", "", ""},
  };
  // The session number of each record in `sent` is not passed on. The comparison below holds
  // because the first session of a fresh store is numbered 1.
  for (const ProgressionRecord& e : sent) {
    analytics->ProgressionEvent(e.status, e.progression1, e.progression2, e.progression3);
  }
  EXPECT_EQ(GetParam().kept(*analytics), sent);
  EXPECT_EQ(analytics->droppedEvents(), 0);
}

// Names come out as Sinks/AnalyticsSinkTest.<test>/save_file, so a failure or a filter points at
// one sink.
INSTANTIATE_TEST_SUITE_P(Sinks, AnalyticsSinkTest, ::testing::ValuesIn(kSinks),
                         [](const auto& tested) { return std::string(tested.param.name); });

using StoreAnalyticsTest = StoreFixture;

// Two runs on one file: the first writes a setting and an event, the second finds both and adds an
// event under the next session number.
TEST_F(StoreAnalyticsTest, EventsSurviveRestartsAndEachRunIsANewSession) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_TRUE(store().SetInt("Level", 2));
  {
    // The block ends the first sink before Reopen(), so that no sink built on the old store is
    // left when it is opened again.
    StoreAnalytics analytics(store());
    analytics.Initialize();
    EXPECT_EQ(analytics.session(), 1);
    analytics.ProgressionEvent(ProgressionStatus::Start, "LevelStart", "2");
  }
  ASSERT_NO_FATAL_FAILURE(Reopen());  // the table beside the settings does not upset the store
  EXPECT_EQ(store().GetInt("Level", 1), 2);
  StoreAnalytics analytics(store());
  EXPECT_EQ(analytics.ReadEvents().size(), 1u);  // readable before this run initialises
  analytics.Initialize();
  // The number goes on from what the file holds: 1 was used by the first run, so this one gets 2,
  // and the old record keeps its 1.
  EXPECT_EQ(analytics.session(), 2);
  analytics.ProgressionEvent(ProgressionStatus::Complete, "LevelComplete", "2");
  const std::vector<ProgressionRecord> expected = {
      {1, ProgressionStatus::Start, "LevelStart", "2", ""},
      {2, ProgressionStatus::Complete, "LevelComplete", "2", ""}};
  EXPECT_EQ(analytics.ReadEvents(), expected);
}

// The numbers in the file are the service's own status numbers, whatever the enum's order.
TEST_F(StoreAnalyticsTest, FileHoldsTheServiceStatusNumbers) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  StoreAnalytics analytics(store());
  analytics.Initialize();
  analytics.ProgressionEvent(ProgressionStatus::Start, "LevelStart", "1");
  analytics.ProgressionEvent(ProgressionStatus::Complete, "LevelComplete", "1");
  analytics.ProgressionEvent(ProgressionStatus::Fail, "LevelFail", "1");
  // The inner query sorts by id, so the joined text follows the order of sending: Start, Complete,
  // Fail gives "1,2,3".
  const auto statuses = store().database().QueryText(
      "SELECT group_concat(status, ',') FROM (SELECT status FROM analytics_progression "
      "ORDER BY id)");
  // An empty optional means the query failed; the assertion ends the test before the next line
  // dereferences it.
  ASSERT_TRUE(statuses.has_value()) << store().database().ErrorMessage();
  EXPECT_EQ(*statuses, "1,2,3");
}

// SQLite does not lower the page limit below the pages a file already has, so asking for 1 freezes
// the file at its present size. Initialize() then fails, leaves a reason in lastError(), and the
// sink stays uninitialised.
TEST_F(StoreAnalyticsTest, SinkThatCannotWriteDropsEventsAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  // No page may be added, so the events table cannot be created.
  ASSERT_TRUE(store().database().Exec("PRAGMA max_page_count = 1"));
  StoreAnalytics analytics(store());
  analytics.Initialize();
  EXPECT_FALSE(analytics.initialized());
  EXPECT_FALSE(analytics.lastError().empty());
  analytics.ProgressionEvent(ProgressionStatus::Start, "LevelStart", "1");
  analytics.Initialize();  // once means once, even after a failure
  EXPECT_FALSE(analytics.initialized());
  // One is the event alone; the failed initialisation is not counted as a drop.
  EXPECT_EQ(analytics.droppedEvents(), 1);
  // With no table to read, the answer is an empty list.
  EXPECT_TRUE(analytics.ReadEvents().empty());
}

// A failed write costs that one event and not the sink: the refused event is sent first, and the
// one after it must still be stored.
TEST_F(StoreAnalyticsTest, EventTheFileRefusesIsDroppedAndCounted) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  StoreAnalytics analytics(store());
  analytics.Initialize();
  // This has to follow Initialize(), since a trigger needs its table to exist. Being TEMP, it
  // belongs to this connection and is not written to the save file.
  ASSERT_TRUE(store().database().Exec(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON analytics_progression "
      "WHEN NEW.progression1 = 'LevelFail' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  analytics.ProgressionEvent(ProgressionStatus::Fail, "LevelFail", "1");
  analytics.ProgressionEvent(ProgressionStatus::Start, "LevelStart", "1");
  EXPECT_EQ(analytics.droppedEvents(), 1);
  // The reason is still readable after the later event succeeded, so a good write does not clear
  // it.
  EXPECT_NE(analytics.lastError().find("refused"), std::string::npos) << analytics.lastError();
  // The size is asserted first because the next line indexes element 0.
  ASSERT_EQ(analytics.ReadEvents().size(), 1u);
  EXPECT_EQ(analytics.ReadEvents()[0].progression1, "LevelStart");
}

}  // namespace
}  // namespace cb
