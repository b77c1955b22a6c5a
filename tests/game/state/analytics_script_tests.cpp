// Level analytics: the service is initialised on creation, the start event is sent on start.
#include <gtest/gtest.h>

#include <vector>

#include "game/state/analytics_script.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

using game::AnalyticsScript;

TEST_F(GameTest, FirstRunSendsLevelStartWithLevelOneAfterInitialising) {
  Load();
  // Load only creates the scene and Run performs the start, so the two steps can be checked apart:
  // one initialise call and no event yet.
  EXPECT_EQ(analytics.initializeCalls(), 1) << "initialised on creation, before any start";
  EXPECT_TRUE(analytics.events().empty());
  Run(0.1f);
  // With no stored "Level" the event carries "1". The whole list is compared, so an extra event
  // fails too.
  const std::vector<ProgressionRecord> want{{1, ProgressionStatus::Start, "LevelStart", "1", ""}};
  EXPECT_EQ(analytics.events(), want);
  EXPECT_EQ(analytics.droppedEvents(), 0);
}

TEST_F(GameTest, EveryEventCarriesTheStoredLevel) {
  store().SetInt("Level", 3);
  Load();
  Run(0.1f);
  // Fetched after Run, so the start event is already recorded and comes first in the ordered list
  // below.
  AnalyticsScript& script = Get<AnalyticsScript>("/Managers");
  script.LevelCompleteAnalytics();
  script.LevelFailedAnalytics();
  const std::vector<ProgressionRecord> want{
      {1, ProgressionStatus::Start, "LevelStart", "3", ""},
      {1, ProgressionStatus::Complete, "LevelComplete", "3", ""},
      {1, ProgressionStatus::Fail, "LevelFail", "3", ""},
  };
  EXPECT_EQ(analytics.events(), want);
}

TEST_F(GameTest, OneStartEventPerGameStart) {
  Load();
  Run(2.0f);
  Restart();
  Run(2.0f);
  // The recorder outlives Restart, so both starts add up to two. It must be an ASSERT because the
  // next line indexes the second event.
  ASSERT_EQ(analytics.events().size(), 2u);
  EXPECT_EQ(analytics.events()[1].progression1, "LevelStart");
}

}  // namespace
}  // namespace cb::test
