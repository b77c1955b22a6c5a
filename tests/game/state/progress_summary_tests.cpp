// The plain lines a headless run ends with: what the save says was bought, hired and reached.
#include <string>

#include <gtest/gtest.h>

#include "game/state/progress_summary.h"
#include "game/state/unlock_manager.h"
#include "platform/core/object.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

class ProgressSummaryTest : public GameTest {};

TEST_F(ProgressSummaryTest, AFreshGameHasNothingYet) {
  Load("../../../scenes/prison.yaml");
  const std::string text = game::ProgressSummary(store());
  EXPECT_NE(text.find("bought:     nothing yet"), std::string::npos) << text;
  EXPECT_NE(text.find("hired:      nothing yet"), std::string::npos) << text;
  EXPECT_NE(text.find("objectives: 0 of 12 announced"), std::string::npos) << text;
}

TEST_F(ProgressSummaryTest, NamesWhatTheSaveHolds) {
  Load("../../../scenes/prison.yaml");
  const game::UnlockManager* unlocks = game::UnlockManager::instance;
  ASSERT_NE(unlocks, nullptr);
  ASSERT_FALSE(unlocks->unlockObjects.empty());
  // The flag's key is the name of the unlock object's parent, taken from the scene so that the
  // test follows a renamed group. It is copied into a string because Restart closes the world that
  // the pointer belongs to.
  const std::string group = unlocks->unlockObjects.front().Get()->parent()->name();
  store().SetInt(group, 1);
  store().SetInt("prisonAsstCount", 1);
  store().SetInt("playerSpeedCount", 2);
  store().SetInt("Cash", 1234567);
  // The values were written after the first world was created, so a new one is needed to pick them
  // up. The unlocks pointer must not be used from here on.
  Restart();
  Run(0.1f);  // the balance is read on start
  const std::string text = game::ProgressSummary(store());
  EXPECT_NE(text.find("cash:       1,234,567"), std::string::npos) << text;
  // The line break right after the name proves that nothing else is listed as bought; a second
  // group would stand between them.
  EXPECT_NE(text.find("bought:     " + group + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("hired:      prison assistant\n"), std::string::npos) << text;
  EXPECT_NE(text.find("upgrades:   guard speed 2\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace cb::test
