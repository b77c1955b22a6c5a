// Reading, writing and batching settings, in memory and across reopening the file.
#include <bit>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/settings_store.h"
#include "tests/platform/store/temp_dir.h"

namespace cb {
namespace {

using SettingsStoreTest = test::StoreFixture;

TEST_F(SettingsStoreTest, FreshFileGivesEveryDefault) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_EQ(store().GetInt("Cash", 250), 250);
  EXPECT_EQ(store().GetFloat("playerSpeed", 500.0f), 500.0f);
  EXPECT_FALSE(store().HasKey("Cash"));
  EXPECT_TRUE(std::filesystem::exists(path_));
  // Reopening an untouched new save is not mistaken for someone else's empty database.
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_FALSE(store().HasKey("Cash"));
}

TEST_F(SettingsStoreTest, IntsRoundTripThroughTheFile) {
  const std::vector<int> values = {0, 1, -1, 50, INT_MAX, INT_MIN, 123456789};
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(store().SetInt("int" + std::to_string(i), values[i]));
  }
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "before reopening" : "after reopening");
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(store().GetInt("int" + std::to_string(i), 7), values[i]) << "value " << i;
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
}

TEST_F(SettingsStoreTest, FloatsRoundTripBitForBit) {
  const std::vector<float> values = {0.0f,
                                     -0.0f,
                                     0.1f,
                                     -15.5f,
                                     500.0f,
                                     FLT_MIN,
                                     std::numeric_limits<float>::denorm_min(),
                                     FLT_MAX,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity()};
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(store().SetFloat("float" + std::to_string(i), values[i]));
  }
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (size_t i = 0; i < values.size(); ++i) {
    const float got = store().GetFloat("float" + std::to_string(i), 7.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(values[i]))
        << "value " << i << ": wrote " << values[i] << ", read " << got;
  }
}

// A key holds the kind of its latest write; the other kind reads as the default.
TEST_F(SettingsStoreTest, IntsAndFloatsShareOneKeySpace) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_EQ(store().KindOf("SleepTime"), std::nullopt);
  ASSERT_TRUE(store().SetFloat("SleepTime", 14.5f));
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(store().HasKey("SleepTime"));
    EXPECT_EQ(store().KindOf("SleepTime"), SettingKind::Float);
    EXPECT_EQ(store().GetFloat("SleepTime", 15.0f), 14.5f);
    EXPECT_EQ(store().GetInt("SleepTime", 9), 9);
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
  ASSERT_TRUE(store().SetInt("SleepTime", 3));
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(store().KindOf("SleepTime"), SettingKind::Int);
    EXPECT_EQ(store().GetInt("SleepTime", 9), 3);
    EXPECT_EQ(store().GetFloat("SleepTime", 15.0f), 15.0f);
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
}

// Keys come from scene object names and tutorial texts: any text must work and stay itself.
TEST_F(SettingsStoreTest, KeysAreKeptVerbatim) {
  const std::vector<std::string> keys = {"",
                                         "Cash",
                                         "cash",
                                         "Go to the cell's door",
                                         "x'); DROP TABLE settings; --",
                                         "Prisoner (12)GiveCash",
                                         "\xd0\x9a\xd0\xb0\xd0\xbc\xd0\xb5\xd1\x80\xd0\xb0",
                                         "two\nlines",
                                         std::string(1000, 'k')};
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(store().SetInt(keys[i], static_cast<int>(i) + 100));
  }
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(store().GetInt(keys[i], -1), static_cast<int>(i) + 100) << "key " << i;
  }
  EXPECT_FALSE(store().HasKey("CASH"));
  EXPECT_FALSE(store().HasKey("Cash "));
}

TEST_F(SettingsStoreTest, BatchWritesEveryEntryAndTheLastOfAKeyWins) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_TRUE(store().SetInt("BuyArea (1)", 0));
  StoreBatch batch;
  batch.SetInt("BuyArea (1)", 1).SetInt("Cell (1)", 1).SetFloat("playerSpeed", 550.0f);
  batch.SetInt("Cell (1)", 2);
  ASSERT_TRUE(store().Apply(batch)) << store().lastError().message;
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(store().GetInt("BuyArea (1)", -1), 1);
    EXPECT_EQ(store().GetInt("Cell (1)", -1), 2);
    EXPECT_EQ(store().GetFloat("playerSpeed", -1.0f), 550.0f);
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
  EXPECT_TRUE(store().Apply(StoreBatch()));
}

TEST_F(SettingsStoreTest, RemovingAllButAPrefixKeepsOnlyThoseKeysOrNothingChanges) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_TRUE(store().SetInt("Cash", 500) && store().SetInt("settings/sound", 0));
  ASSERT_TRUE(store().SetFloat("playerSpeed", 550.0f) && store().SetInt("settings", 1));
  ASSERT_TRUE(store().SetInt("/Zone.price", 40) && store().SetInt("Settings/x", 1));
  // A row the file refuses to give up in the middle: the whole removal is refused.
  ASSERT_TRUE(store().database().Exec(
      "CREATE TEMP TRIGGER keep BEFORE DELETE ON settings WHEN OLD.key = 'playerSpeed' "
      "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
  EXPECT_FALSE(store().RemoveAllExcept("settings/"));
  EXPECT_EQ(store().lastError().kind, StoreErrorKind::WriteFailed);
  EXPECT_EQ(store().GetInt("Cash", -1), 500);
  EXPECT_EQ(store().GetInt("/Zone.price", -1), 40);
  ASSERT_TRUE(store().database().Exec("DROP TRIGGER temp.keep"));

  ASSERT_TRUE(store().RemoveAllExcept("settings/")) << store().lastError().message;
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(store().GetInt("settings/sound", -1), 0);
    for (const char* gone : {"Cash", "playerSpeed", "settings", "/Zone.price", "Settings/x"})
      EXPECT_FALSE(store().HasKey(gone)) << gone;
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
}

// Ways a write can fail inside SQLite, each with the SQL that makes it fail and the SQL that
// lifts the fault again (fixed statements: nothing is pasted into them).
struct WriteFault {
  const char* name;
  const char* inject;
  const char* lift;
  // The entry of the batch at which the fault strikes; entries before it did reach the
  // transaction and must be rolled back.
  void (*addFaultyEntries)(StoreBatch& batch);
};

const WriteFault kWriteFaults[] = {
    {"refused row",
     "CREATE TEMP TRIGGER refuse BEFORE INSERT ON settings "
     "WHEN NEW.key = 'poison' BEGIN SELECT RAISE(ABORT, 'refused row'); END",
     "DROP TRIGGER temp.refuse", [](StoreBatch& batch) { batch.SetInt("poison", 1); }},
    // max_page_count below the current size clamps to it: no page may be added.
    {"disk full", "PRAGMA max_page_count = 1", "PRAGMA max_page_count = 1000000",
     [](StoreBatch& batch) {
       for (int i = 0; i < 64; ++i) batch.SetInt(std::string(200, 'a') + std::to_string(i), i);
     }},
};

void PrintTo(const WriteFault& fault, std::ostream* out) {
  *out << fault.name;
}

class FailedWriteTest : public SettingsStoreTest,
                        public ::testing::WithParamInterface<WriteFault> {};

TEST_P(FailedWriteTest, FailedBatchChangesNothingInMemoryOrOnDisk) {
  const WriteFault& fault = GetParam();
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_TRUE(store().SetInt("Cash", 100));
  ASSERT_TRUE(store().database().Exec(fault.inject)) << store().database().ErrorMessage();

  StoreBatch batch;
  batch.SetInt("Cash", 40).SetInt("BuyArea (2)", 1);
  fault.addFaultyEntries(batch);
  batch.SetInt("Cell (2)", 1);
  EXPECT_FALSE(store().Apply(batch));
  EXPECT_EQ(store().lastError().kind, StoreErrorKind::WriteFailed);
  EXPECT_NE(store().lastError().message.find(path_), std::string::npos)
      << store().lastError().message;
  EXPECT_EQ(store().GetInt("Cash", -1), 100);
  EXPECT_FALSE(store().HasKey("BuyArea (2)"));
  EXPECT_FALSE(store().HasKey("Cell (2)"));

  // The store stays usable once the fault is gone, and the failed batch left no trace.
  ASSERT_TRUE(store().database().Exec(fault.lift)) << store().database().ErrorMessage();
  ASSERT_TRUE(store().SetInt("Cash", 90));
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_EQ(store().GetInt("Cash", -1), 90);
  EXPECT_FALSE(store().HasKey("BuyArea (2)"));
  EXPECT_FALSE(store().HasKey("Cell (2)"));
}

TEST_P(FailedWriteTest, FailedSingleWriteKeepsTheOldValue) {
  const WriteFault& fault = GetParam();
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_TRUE(store().SetInt("Cash", 100));
  ASSERT_TRUE(store().database().Exec(fault.inject)) << store().database().ErrorMessage();
  StoreBatch faulty;
  fault.addFaultyEntries(faulty);
  // Single writes of the faulty entries: at least one of them must be refused, and each that
  // is refused must leave no value behind.
  bool refused = false;
  for (const StoreBatch::Entry& entry : faulty.entries()) {
    if (store().SetInt(entry.key, entry.value.intValue)) continue;
    refused = true;
    EXPECT_FALSE(store().HasKey(entry.key));
    EXPECT_EQ(store().lastError().kind, StoreErrorKind::WriteFailed);
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(store().GetInt("Cash", -1), 100);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedWriteTest, ::testing::ValuesIn(kWriteFaults),
                         [](const auto& tested) {
                           std::string name = tested.param.name;
                           for (char& c : name) c = c == ' ' ? '_' : c;
                           return name;
                         });

TEST_F(SettingsStoreTest, MovedStoreKeepsItsValuesAndItsDatabase) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_TRUE(store().SetInt("Level", 2));
  SqlDatabase* database = &store().database();
  SettingsStore moved = std::move(store());
  EXPECT_FALSE(store().isOpen());
  EXPECT_EQ(moved.GetInt("Level", 1), 2);
  EXPECT_EQ(&moved.database(), database);  // services that hold it keep working
  ASSERT_TRUE(moved.SetInt("Level", 3));
  moved.Close();
  EXPECT_FALSE(moved.isOpen());
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_EQ(store().GetInt("Level", 1), 3);
}

}  // namespace
}  // namespace cb
