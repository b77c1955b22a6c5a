// The upgrade panel: restoring from the store, priced purchases at their price boundary and cap,
// the free stone-crush upgrade, hires with their camera shots, and what survives a restart.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/inmates/npc_manager.h"
#include "game/state/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_elements.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

using game::NpcManager;
using game::UiManager;

// Panel indices are shared by the accessors: 0 is sleep time, 1 work stamina, 2 player speed, and
// 3, 4 and 5 are the prison, fight and stone-collect hires. Prices and level labels are read for
// the first three only. The scene starts with a balance of 1000.
class UpgradesTest : public GameTest {
 protected:
  void SetUp() override {
    Load("upgrades.yaml");
    Run(0.05f);
  }
  NpcManager& npcs() { return *NpcManager::instance; }
  // A reference, so a test can set the balance directly. That skips the store and the HUD label,
  // and a stored "Cash" is then proof that a purchase wrote it.
  int32_t& cash() { return UiManager::instance->cashAmount; }
  Button& button(size_t panel) { return *npcs().upgradeButtons[panel]; }
  Label& level(size_t panel) { return *npcs().upgradeTexts[panel]; }
  const std::string& price(size_t panel) { return npcs().buyPriceText[panel]->text; }
};

TEST_F(UpgradesTest, AnEmptyStoreGivesTheDefaultsOverTheScenesValues) {
  EXPECT_EQ(npcs().sleepTime, 15.0f) << "the scene's 3 is overwritten";
  EXPECT_EQ(npcs().workStamina, 10.0f);
  EXPECT_EQ(npcs().playerSpeed, 500.0f) << "the scene's 1 is overwritten";
  EXPECT_EQ(npcs().stoneCrushSpeed, 1.0f);
  for (int32_t count : {npcs().sleepTimeCount, npcs().workStaminaCount, npcs().playerSpeedCount,
                        npcs().stoneCrushSpeedCount, npcs().prisonAsstCount, npcs().fightAsstCount,
                        npcs().stoneCollectAsstCount})
    EXPECT_EQ(count, 0);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(price(i), "100");
    EXPECT_FALSE(level(i).gameObject().activeSelf());
  }
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(button(i).interactable) << i;
}

// One priced upgrade: its panel index, where its value lives and what one purchase makes of it.
struct PricedCase {
  const char* name;
  size_t panel;
  // A pointer to member, so one test body can read whichever field the case names from the current
  // manager.
  float NpcManager::*value;
  float afterOne;
  const char* valueKey;
  const char* countKey;
  const char* logLine;  // what one purchase says, or nothing
};
void PrintTo(const PricedCase& c, std::ostream* os) {
  *os << c.name;
}

class PricedUpgrade : public UpgradesTest, public ::testing::WithParamInterface<PricedCase> {};

TEST_P(PricedUpgrade, ABalanceEqualToThePriceIsRefused) {
  const PricedCase& c = GetParam();
  const float before = npcs().*c.value;
  // The balance must be strictly above the price: 100 against a price of 100 is refused.
  cash() = 100;
  // The click itself succeeds, because the button stays interactable. The refusal happens in the
  // upgrade behind it, and leaves value, store, label and haptics untouched.
  EXPECT_TRUE(button(c.panel).Click());
  EXPECT_EQ(cash(), 100);
  EXPECT_EQ(npcs().*c.value, before);
  EXPECT_FALSE(store().HasKey(c.countKey));
  EXPECT_FALSE(level(c.panel).gameObject().activeSelf());
  EXPECT_TRUE(haptics.impacts().empty());
}

TEST_P(PricedUpgrade, OneMoreThanThePriceBuysItAndStoresIt) {
  const PricedCase& c = GetParam();
  cash() = 101;
  const LogCapture log;
  EXPECT_TRUE(button(c.panel).Click());
  // Comparing the whole list also catches additional lines, and for a case without a log line it
  // demands silence.
  EXPECT_EQ(log.lines(),
            c.logLine ? std::vector<std::string>{c.logLine} : std::vector<std::string>{})
      << "only the work stamina's purchase is logged";
  EXPECT_EQ(cash(), 1);
  EXPECT_EQ(UiManager::instance->cashText->text, "1");
  EXPECT_EQ(store().GetInt("Cash", -1), 1);
  EXPECT_EQ(npcs().*c.value, c.afterOne);
  // The stored float is compared exactly with the expected one, so the value must come back from
  // the store without rounding.
  EXPECT_EQ(store().GetFloat(c.valueKey, -1.0f), c.afterOne);
  EXPECT_EQ(store().GetInt(c.countKey, -1), 1);
  EXPECT_TRUE(level(c.panel).gameObject().activeSelf());
  EXPECT_EQ(level(c.panel).text, "x1");
  EXPECT_EQ(price(c.panel), "200") << "the next purchase's price";
  EXPECT_TRUE(button(c.panel).interactable);
  EXPECT_EQ(haptics.impacts(), std::vector<HapticImpact>{HapticImpact::Light});
  // The other two panels must keep their first price, since the levels are counted separately.
  for (size_t other = 0; other < 3; ++other)
    if (other != c.panel) {
      EXPECT_EQ(price(other), "100") << other;
    }
}

// One purchase takes 0.5 off the sleep time (15 to 14.5), adds 3 to the stamina (10 to 13) and 50
// to the speed (500 to 550). The store's keys are case-sensitive and not uniform: "SleepTime"
// begins with a capital, the other value keys do not.
INSTANTIATE_TEST_SUITE_P(
    Panel, PricedUpgrade,
    ::testing::Values(PricedCase{"SleepTime", 0, &NpcManager::sleepTime, 14.5f, "SleepTime",
                                 "sleepTimeCount", nullptr},
                      PricedCase{"WorkStamina", 1, &NpcManager::workStamina, 13.0f, "workStamina",
                                 "workStaminaCount", "1 Work"},
                      PricedCase{"PlayerSpeed", 2, &NpcManager::playerSpeed, 550.0f, "playerSpeed",
                                 "playerSpeedCount", nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpgradesTest, ThreeSleepPurchasesReachTheCapAndAFourthDoesNothing) {
  constexpr float kAfter[] = {14.5f, 14.0f, 13.5f};
  // The price doubles with the level: 1000 - 100 = 900, then - 200 = 700, then - 400 = 300.
  constexpr int32_t kCashAfter[] = {900, 700, 300};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    npcs().UpgradeSleepTime();
    EXPECT_EQ(npcs().sleepTime, kAfter[i]);
    EXPECT_EQ(cash(), kCashAfter[i]);
    EXPECT_EQ(level(0).text, "x" + std::to_string(i + 1));
  }
  EXPECT_EQ(npcs().sleepTimeCount, 3);
  EXPECT_FALSE(button(0).interactable);
  EXPECT_TRUE(button(1).interactable);
  EXPECT_EQ(price(0), "999");
  // With plenty of cash only the cap can refuse the fourth purchase. The method is called directly
  // because the button is already disabled, so the method has to check the cap itself.
  cash() = 100000;
  npcs().UpgradeSleepTime();
  EXPECT_EQ(npcs().sleepTime, 13.5f);
  EXPECT_EQ(cash(), 100000);
  EXPECT_EQ(store().GetInt("sleepTimeCount", -1), 3);
  EXPECT_EQ(haptics.impacts().size(), 3u);
}

TEST_F(UpgradesTest, AWorkStaminaPurchaseIsLoggedAndSurvivesARestart) {
  LogCapture log;
  npcs().UpgradeWorkStamina();
  EXPECT_TRUE(log.Contains("1 Work"));
  EXPECT_EQ(npcs().workStamina, 13.0f);
  Restart();
  Run(0.05f);
  EXPECT_EQ(npcs().workStamina, 13.0f);
  EXPECT_EQ(npcs().workStaminaCount, 1);
  EXPECT_EQ(price(1), "200");
}

TEST_F(UpgradesTest, ARestartRestoresLevelsButShowsOnlyTheCappedLevelLabels) {
  // The balance goes 1001, 901, 701 for speed, then 601, 401, 1 for sleep. The last step needs the
  // additional 1, since 400 against a price of 400 would be refused.
  cash() = 1 + 300 + 700;  // two speed levels and three sleep levels, each strictly affordable
  npcs().UpgradePlayerSpeed();
  npcs().UpgradePlayerSpeed();
  for (int i = 0; i < 3; ++i) npcs().UpgradeSleepTime();
  ASSERT_EQ(cash(), 1);
  Restart();
  Run(0.05f);
  EXPECT_EQ(npcs().playerSpeed, 600.0f);
  EXPECT_EQ(npcs().playerSpeedCount, 2);
  EXPECT_EQ(price(2), "400");
  EXPECT_FALSE(level(2).gameObject().activeSelf()) << "levels 1 and 2 keep the scene's state";
  EXPECT_TRUE(button(2).interactable);
  EXPECT_EQ(npcs().sleepTime, 13.5f);
  EXPECT_TRUE(level(0).gameObject().activeSelf());
  EXPECT_EQ(level(0).text, "x0") << "the start-up shows the capped label, it does not write it";
  EXPECT_FALSE(button(0).interactable);
  EXPECT_EQ(price(0), "999");
}

// The trigger rejects only the row of the value, not those of the level or the cash. Finding
// neither of these stored shows that one refused row holds back the whole purchase.
TEST_F(UpgradesTest, APurchaseTheSaveRefusesTakesNoCash) {
  // A value the store cannot keep would be reloaded away at once: the player must not pay for it.
  ASSERT_TRUE(store().database().Exec(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'SleepTime' "
      "BEGIN SELECT RAISE(ABORT, 'refused row'); END"))
      << store().database().ErrorMessage();
  LogCapture log;
  npcs().UpgradeSleepTime();
  EXPECT_EQ(cash(), 1000);
  EXPECT_EQ(store().GetInt("Cash", -1), -1) << "never written";
  EXPECT_EQ(npcs().sleepTime, 15.0f);
  EXPECT_EQ(npcs().sleepTimeCount, 0);
  EXPECT_FALSE(store().HasKey("sleepTimeCount")) << "value and level are written together";
  EXPECT_FALSE(level(0).gameObject().activeSelf());
  EXPECT_TRUE(haptics.impacts().empty());
  ASSERT_EQ(log.lines().size(), 1u);
  // rfind with position 0 can match only at the start of the line, so this is a prefix test that
  // leaves the store's own wording free.
  EXPECT_EQ(log.lines()[0].rfind("/Managers: upgrade not saved", 0), 0u) << log.lines()[0];
}

TEST_F(UpgradesTest, StoneCrushIsFreeAndStopsAtThree) {
  cash() = 0;
  for (int i = 0; i < 4; ++i) npcs().UpgradestoneCrushSpeed();
  // Three purchases bring 1.0 down to about 0.1 and the fourth changes nothing. The tolerance is
  // for the rounding of repeated float steps.
  EXPECT_NEAR(npcs().stoneCrushSpeed, 0.1f, 1e-5f);
  EXPECT_EQ(npcs().stoneCrushSpeedCount, 3);
  EXPECT_EQ(store().GetInt("stoneCrushSpeedCount", -1), 3);
  EXPECT_EQ(store().GetFloat("stoneCrushSpeed", -1.0f), npcs().stoneCrushSpeed);
  EXPECT_EQ(cash(), 0);
  EXPECT_TRUE(haptics.impacts().empty());
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(button(i).interactable) << i;
}

TEST_F(UpgradesTest, HiringShowsTheAssistantAndItsShotAndStoresTheGroupsFlag) {
  GameObject& assistant = Object("/FightAsstGroup/FightAsst");
  GameObject& shot = Object("/HireShots/Fight");
  EXPECT_TRUE(button(4).Click());
  EXPECT_TRUE(assistant.activeSelf());
  Run(1.0f);
  EXPECT_FALSE(shot.activeSelf()) << "the open panel would hide the shot: it waits";
  Object("/Hud/UpgradePanel").SetActive(false);
  // One frame after the panel closes is enough for the waiting shot to start.
  Run(1.0f / 60.0f);
  EXPECT_TRUE(shot.activeSelf());
  EXPECT_FALSE(Object("/HireShots/Prison").activeSelf());
  EXPECT_EQ(store().GetInt("fightAsstCount", -1), 1);
  // Two keys are written: the count, which keeps the hire button disabled after a restart, and the
  // flag named after the assistant's parent, which shows the assistant again.
  EXPECT_EQ(store().GetInt("FightAsstGroup", -1), 1);
  EXPECT_FALSE(button(4).interactable);
  EXPECT_EQ(cash(), 1000);
  // The shot lasts about 2.5 s from the moment it appears, not from the click: it is still shown
  // after 2.4 s and gone 0.2 s later.
  Run(2.4f);
  EXPECT_TRUE(shot.activeSelf());
  Run(0.2f);
  EXPECT_FALSE(shot.activeSelf());
  EXPECT_TRUE(assistant.activeSelf());

  Restart();
  Run(0.05f);
  EXPECT_TRUE(Object("/FightAsstGroup/FightAsst").activeSelf()) << "the flag brings it back";
  EXPECT_FALSE(Object("/PrisonAsstGroup/PrisonAsst").activeSelf());
  EXPECT_FALSE(button(4).interactable);
  EXPECT_TRUE(button(3).interactable);
}

TEST_F(UpgradesTest, TwoHiresRunTheirOwnShots) {
  // With the panel closed the shots need not wait, so each one's time runs from its own hire.
  Object("/Hud/UpgradePanel").SetActive(false);
  npcs().HirePrisonerAsst();
  Run(1.0f);
  npcs().HireStoneCollectAsst();
  Run(1.6f);  // 2.6 s after the first hire, 1.6 s after the second
  // The first shot is past its 2.5 s while the second has about 0.9 s left. A timer shared by both
  // would end them together or cut one short.
  EXPECT_FALSE(Object("/HireShots/Prison").activeSelf());
  EXPECT_TRUE(Object("/HireShots/Stone").activeSelf());
  Run(1.0f);
  EXPECT_FALSE(Object("/HireShots/Stone").activeSelf());
  EXPECT_FALSE(button(3).interactable);
  EXPECT_FALSE(button(5).interactable);
  EXPECT_TRUE(button(4).interactable);
}

TEST_F(UpgradesTest, AHireWithoutAnUnlockableGroupIsRefusedAndSaid) {
  // Created at the root, so it has no parent group whose flag could be stored. The hire is refused
  // as a whole rather than showing an assistant that a restart would lose.
  GameObject& loose = world().CreateObject("LooseAsst");
  loose.SetActive(false);
  npcs().fightAsst = &loose;
  LogCapture log;
  npcs().HireFightAsst();
  EXPECT_FALSE(loose.activeSelf());
  EXPECT_EQ(npcs().fightAsstCount, 0);
  EXPECT_FALSE(store().HasKey("fightAsstCount"));
  EXPECT_TRUE(button(4).interactable);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("/Managers"), std::string::npos) << log.lines()[0];
}

// The level fixture's manager has no panel: purchases are refused with a line, not a crash.
class UpgradesWithoutPanel : public GameTest {};

TEST_F(UpgradesWithoutPanel, PurchasesAndHiresAreRefusedAndSaid) {
  Load();
  Run(0.05f);
  NpcManager& npcs = *NpcManager::instance;
  LogCapture log;
  npcs.UpgradeSleepTime();
  npcs.HireFightAsst();
  EXPECT_EQ(npcs.sleepTime, 15.0f);
  EXPECT_EQ(npcs.fightAsstCount, 0);
  // The balance of the level fixture, unchanged: the refusal comes before any cash is taken.
  EXPECT_EQ(UiManager::instance->cashAmount, 12345);
  // One line for the upgrade and one for the hire.
  EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
}  // namespace cb::test
