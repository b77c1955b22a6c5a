// The cash balance and its counter, the upgrade panel's closing and the red alert.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ostream>

#include "game/state/ui_manager.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/format.h"
#include "platform/core/object.h"
#include "platform/ui/ui_elements.h"
#include "tests/game/game_fixture.h"
#include "tests/game/timeline_play.h"
#include "tests/support/full_disk.h"

namespace cb::test {
namespace {

using game::ObjectiveManager;
using game::UiManager;

class UiManagerTest : public GameTest {
 protected:
  // Looks the component up on each call instead of keeping a reference, so it stays valid after a
  // new Load or Restart.
  UiManager& hud() { return Get<UiManager>("/Hud"); }
  std::string counter() { return Get<Label>("/Hud/CashText").text; }
};

TEST_F(UiManagerTest, FirstRunShowsTheScenesBalanceAndStoresNothing) {
  Load();
  Run(0.1f);
  EXPECT_EQ(hud().cashAmount, 12345);
  EXPECT_EQ(counter(), "12,345");
  // Checks the key itself, since reading it with a default could not tell a missing balance from a
  // stored one.
  EXPECT_FALSE(store().HasKey("Cash"));
}

TEST_F(UiManagerTest, LaterRunsStartFromTheStoredBalance) {
  store().SetInt("Cash", 2500000);
  Load();
  Run(0.1f);
  EXPECT_EQ(hud().cashAmount, 2500000);
  EXPECT_EQ(counter(), "2,500,000");
}

struct CashCase {
  const char* name;
  int32_t start;
  bool plain;  // SetAmount instead of Cash
  int32_t amount;
  const char* shown;
};
void PrintTo(const CashCase& c, std::ostream* os) {
  *os << c.name;
}

class CashChanges : public UiManagerTest, public ::testing::WithParamInterface<CashCase> {};

// Both ways of changing the balance must update the field, the counter and the store within the
// call: no Run follows it, so a change put off to a later frame would fail.
TEST_P(CashChanges, RedrawAndStoreAtOnce) {
  const CashCase& c = GetParam();
  store().SetInt("Cash", c.start);
  Load();
  Run(0.1f);
  if (c.plain)
    hud().SetAmount(c.amount);
  else
    hud().Cash(c.amount);
  // Added in 64 bits and then clamped, because the 32-bit sum would overflow: 2147483597 + 90 is
  // 2147483687, which is 40 above the largest value, so 2147483647 is expected.
  const int32_t expected = static_cast<int32_t>(
      std::clamp<int64_t>(static_cast<int64_t>(c.start) + c.amount, INT32_MIN, INT32_MAX));
  EXPECT_EQ(hud().cashAmount, expected);
  EXPECT_EQ(counter(), c.shown);
  // No case ends at -1, so that default shows up a key that was never written.
  EXPECT_EQ(store().GetInt("Cash", -1), expected);
}

// Cash groups digits and SetAmount does not: 500 + 1000 shows as "1,500" or "1500". Up to
// 9,999,999 the balance is shown in full; from ten million on it is whole millions, cut and not
// rounded, so 12345678 shows as "12M".
INSTANTIATE_TEST_SUITE_P(
    Formats, CashChanges,
    ::testing::Values(CashCase{"ZeroRedrawsAndStoresTheSameBalance", 12345, false, 0, "12,345"},
                      CashCase{"CashGroupsThousands", 500, false, 1000, "1,500"},
                      CashCase{"SetAmountShowsPlainDigits", 500, true, 1000, "1500"},
                      CashCase{"AnUpgradePurchase", 12345, true, -345, "12000"},
                      CashCase{"BelowAThousandNoSeparator", 1500, false, -501, "999"},
                      CashCase{"NoSignCheck", 100, false, -600, "-500"},
                      CashCase{"NegativeGroupsToo", 0, false, -12345, "-12,345"},
                      CashCase{"LastBalanceInFull", 9999000, false, 999, "9,999,999"},
                      CashCase{"MillionsFromTenMillion", 9999999, false, 1, "10M"},
                      CashCase{"MillionsPlain", 12000000, true, 345678, "12M"},
                      // 2147483597 plus the first loop's earnings wrapped round to a debt.
                      CashCase{"SaturatesAtTheTop", 2147483597, false, 90, "2,147M"},
                      CashCase{"SaturatesAtTheBottom", INT32_MIN + 5, false, -90, "-2,147M"}),
    [](const auto& p) { return std::string(p.param.name); });

// At the largest balance earnings are lost, never the balance; spending goes on from there, and
// a tween that ran into the ceiling never leaves less than was there before it in the save.
TEST_F(UiManagerTest, BalanceSaturatesAtTheLargestValue) {
  // Leaves room for only 10 more, so the tween of 50 below hits the ceiling early in its run.
  store().SetInt("Cash", INT_MAX - 10);
  Load();
  Run(0.1f);
  hud().TweenCash(50, 1.0f);
  // After 0.6 of its second the tween has more than used up the room of 10, so the shown balance
  // is at the top while the settled one still leaves the tween out.
  Run(0.6f);
  EXPECT_EQ(hud().cashAmount, INT_MAX);
  EXPECT_EQ(hud().SettledCash(), INT_MAX - 10) << "what a game closed now must keep";
  hud().Cash(3);
  // The 3 is added to the settled balance, not to the shown one: INT_MAX - 10 + 3. Storing the
  // shown value would save money from a tween that has not finished.
  EXPECT_EQ(store().GetInt("Cash", 0), INT_MAX - 7);
  Run(0.5f);
  EXPECT_EQ(hud().cashAmount, INT_MAX);
  // The tween has ended by now, and INT_MAX - 7 + 50 is held at INT_MAX, in the store as well.
  EXPECT_EQ(store().GetInt("Cash", 0), INT_MAX);
  hud().Cash(1);
  EXPECT_EQ(hud().cashAmount, INT_MAX);
  // Spending starts from the ceiling itself; the earnings cut off above it do not cushion the 100.
  hud().SetAmount(-100);
  EXPECT_EQ(hud().cashAmount, INT_MAX - 100);
  EXPECT_EQ(store().GetInt("Cash", 0), INT_MAX - 100);
  EXPECT_EQ(counter(), "2147M");
}

TEST_F(UiManagerTest, ATweenStepRedrawsWithoutStoring) {
  Load();
  Run(0.1f);
  hud().cashAmount = 11845;  // what a purchase's price tween writes on a step
  // ShowCash only redraws from the field, so a tween can call it on every step without writing a
  // half-paid balance to the store.
  hud().ShowCash();
  EXPECT_EQ(counter(), "11,845");
  EXPECT_FALSE(store().HasKey("Cash"));
}

struct CashTweenCase {
  const char* name;
  int32_t start;
  int32_t delta;
  float seconds;
  int32_t arriving;  // through Cash, half way
};
void PrintTo(const CashTweenCase& c, std::ostream* os) {
  *os << c.name;
}

class CashTweens : public UiManagerTest, public ::testing::WithParamInterface<CashTweenCase> {};

// Follows GateFee: 1000 is tweened by 50 and 30 arrives half way. The store then holds 1030,
// without any part of the tween, and 1080 once the tween has finished.
TEST_P(CashTweens, MoveExactlyTheirAmountAndKeepWhatArrivesMeanwhile) {
  const CashTweenCase& c = GetParam();
  store().SetInt("Cash", c.start);
  Load();
  Run(0.1f);
  hud().TweenCash(c.delta, c.seconds);
  Run(c.seconds / 2);
  EXPECT_NE(hud().cashAmount, c.start) << "under way";
  hud().Cash(c.arriving);
  // The shown balance includes the part already moved, but the stored one is the start plus the
  // arrival only, so a game closed here loses or gains nothing by halves.
  EXPECT_EQ(store().GetInt("Cash", 0), c.start + c.arriving) << "half a tween is never stored";
  EXPECT_EQ(counter(), UiManager::CounterText(hud().cashAmount));
  // The extra 0.05 seconds carries play past the tween's end, so a last step that falls slightly
  // late is still included.
  Run(c.seconds / 2 + 0.05f);
  const int32_t expected = c.start + c.delta + c.arriving;
  EXPECT_EQ(hud().cashAmount, expected);
  EXPECT_EQ(counter(), UiManager::CounterText(expected));
  EXPECT_EQ(store().GetInt("Cash", 0), expected);
}

// The small and short cases catch rounding: 7 units spread over a second must still add up to
// exactly 7. The sums are plain 32-bit, so new cases must stay in range; Huge ends at 2000000005.
INSTANTIATE_TEST_SUITE_P(Amounts, CashTweens,
                         ::testing::Values(CashTweenCase{"GateFee", 1000, 50, 1.0f, 30},
                                           CashTweenCase{"Purchase", 600, -500, 1.0f, 30},
                                           CashTweenCase{"FewerUnitsThanSteps", 0, 7, 1.0f, -3},
                                           CashTweenCase{"ShortTween", 100, -99, 0.1f, 1000},
                                           CashTweenCase{"Huge", 0, 2000000000, 1.0f, 5}),
                         [](const auto& p) { return std::string(p.param.name); });

// From 12345, the fee runs from 0 to 1 second and the purchase from 0.5 to 1.5. At 1.05 only the
// fee has settled, so 12395 is stored; at 1.55 both have, giving 11895.
TEST_F(UiManagerTest, OverlappingCashTweensStoreOnlyWhatHasSettled) {
  Load();
  Run(0.1f);
  hud().TweenCash(50, 1.0f);
  Run(0.5f);
  hud().TweenCash(-500, 1.0f, game::CashSave::ByCaller);
  Run(0.55f);
  EXPECT_EQ(store().GetInt("Cash", 0), 12395) << "the fee, without the unfinished purchase";
  Run(0.5f);
  EXPECT_EQ(hud().cashAmount, 11895);
  EXPECT_EQ(hud().SettledCash(), 11895);
  EXPECT_EQ(store().GetInt("Cash", 0), 12395) << "ByCaller: the purchase stores it, not the tween";
}

// The runner prints the HUD's warning on its error stream, once, with the time, and at the end
// what could not be saved.
TEST(UiManagerOnAFullDisk, TheRunnerPrintsTheWarning) {
  const ScratchDir dir;
  {
    // Creates the save while there is still space. The inner block closes the store again before
    // the runner opens the same file.
    StoreOpenResult made = SettingsStore::Open(dir.File("save.db"));
    ASSERT_TRUE(made) << made.error.message;
  }
  const FullDisk full;
  const Played p = PlayTimeline(dir, "level.yaml", "cash_disk_full.yaml", 1.0);
  ExpectAllMet(p);
  const std::string warning =
      "] Progress is not being saved: the disk is full. Free some disk space.\n";
  const size_t at = p.err.find(warning);
  EXPECT_NE(at, std::string::npos) << p.err;
  // Searches on from just after the first match, so a repeated warning is found.
  EXPECT_EQ(p.err.find(warning, at + 1), std::string::npos) << "once: " << p.err;
  EXPECT_NE(p.err.find("could not save the settings still unsaved (1)"), std::string::npos)
      << "the runner says at the end what is lost: " << p.err;
}

TEST_F(UiManagerTest, ClosePanelScalesDownAndHidesAfterFourTenths) {
  Load();
  GameObject& panel = Object("/Hud/UpgradePanel");
  panel.SetActive(true);
  // Starts from full size, so the tiny scale seen later can only come from the closing animation.
  panel.transform().SetLocalScale(glm::vec3(1.0f));
  Run(0.1f);
  hud().ClosePanelRoutine();
  // The checks at 0.35 and 0.45 seconds bracket the hiding at 0.4: the panel has already shrunk
  // but must stay active until then.
  Run(0.35f);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_LT(panel.transform().localScale().x, 0.01f) << "ScaleDown has played";
  Run(0.1f);
  EXPECT_FALSE(panel.activeSelf());
}

TEST_F(UiManagerTest, RedAlertShowsForTwoSecondsAndKeepsTheBoardHidden) {
  MarkAnnounced(0);
  Load();
  Run(0.1f);
  GameObject& board = Object("/Hud/ObjectiveBoard");
  GameObject& arrow = Object("/Tutorial/Arrow");
  // Board and arrow are set to the opposite of what the alert must leave, so the checks after it
  // prove that it changed both.
  board.SetActive(true);
  arrow.SetActive(false);
  hud().AlertFunc();
  EXPECT_FALSE(board.activeSelf());
  EXPECT_TRUE(arrow.activeSelf());
  EXPECT_EQ(ObjectiveManager::instance->currentObjectiveIndex, 9);
  EXPECT_TRUE(Object("/Hud/RedAlert").activeSelf());
  // 1.95 and then 2.05 seconds bracket the two-second alert. The board is checked again at the
  // end, because the alert's end must not bring it back.
  Run(1.95f);
  EXPECT_TRUE(Object("/Hud/RedAlert").activeSelf());
  Run(0.1f);
  EXPECT_FALSE(Object("/Hud/RedAlert").activeSelf());
  EXPECT_FALSE(board.activeSelf());
}

}  // namespace
}  // namespace cb::test
