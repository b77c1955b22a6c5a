// The shop's till (FillPayTrigger) on its own fixture (scenes/fill_pay.yaml): the guard standing in
// the zone pays what the balance allows, over a time proportional to the amount, and a big shop
// is paid over visits until it unlocks for good; what it refuses and what it says about a scene
// that is missing a part.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "game/economy/buy_trigger.h"
#include "game/economy/fill_pay_trigger.h"
#include "game/economy/fill_unlock_object.h"
#include "game/state/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/ui/ui_elements.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

using game::BuyTrigger;
using game::FillPayTrigger;
using game::FillUnlockObject;
using game::UiManager;

constexpr float kSlack = 0.1f;  // a few frames past an instalment's end
constexpr const char* kZone = "/StoreZone/BuyZone";

class FillPayTest : public GameTest {
 protected:
  void SetUp() override {
    Load("fill_pay.yaml");
    Run(0.1f);
    hud().Cash(0);  // the starting balance on disk, as a game that has run would have it
  }
  static UiManager& hud() { return *UiManager::instance; }
  static int32_t cash() { return hud().cashAmount; }
  BuyTrigger& shop() { return Get<BuyTrigger>(kZone); }
  float fill() { return Get<Image>(std::string(kZone) + "/Bar").fillAmount; }
  bool paying() const { return FillUnlockObject::instance->inLoop; }
};

TEST_F(FillPayTest, AShopIsPaidOverTwoVisitsAndStaysBought) {
  // First visit: all 300 go in, over 3 s (1 s per 100).
  hud().Cash(300);
  MoveGuardTo(kZone);
  EXPECT_TRUE(paying());
  EXPECT_TRUE(Object(std::string(kZone) + "/Bar").activeSelf());
  Run(1.5f);
  EXPECT_NEAR(shop().price, 650, 10) << "halfway through the instalment";
  Run(1.5f + kSlack);
  EXPECT_FALSE(paying());
  EXPECT_EQ(cash(), 0);
  EXPECT_EQ(shop().price, 500);
  EXPECT_NEAR(fill(), 300.0f / 800.0f, 0.01f);
  EXPECT_FALSE(Object("/Store/Goods").activeSelf());
  EXPECT_EQ(store().GetInt("Cash", -1), 0);
  MoveGuardHome();

  // Cash earned elsewhere; the second visit pays the remaining 500 of 600, over 5 s.
  hud().Cash(600);
  MoveGuardTo(kZone);
  Run(4.5f);
  EXPECT_FALSE(Object("/Store/Goods").activeSelf()) << "not before the price reaches 0";
  Run(0.5f + kSlack);
  EXPECT_EQ(shop().price, 0);
  EXPECT_EQ(cash(), 100);
  EXPECT_FLOAT_EQ(fill(), 1.0f);
  EXPECT_TRUE(Object("/Store/Goods").activeSelf());
  EXPECT_EQ(store().GetInt("Store", 0), 1);
  // Paid in full: standing on takes nothing more.
  Run(1.0f);
  EXPECT_FALSE(paying());
  EXPECT_EQ(cash(), 100);

  Restart();
  Run(0.1f);
  EXPECT_TRUE(Object("/Store/Goods").activeInHierarchy());
  EXPECT_EQ(Get<BuyTrigger>(kZone).price, 0);
  EXPECT_EQ(cash(), 100);
  MoveGuardTo(kZone);
  Run(1.0f);
  EXPECT_EQ(cash(), 100);
}

struct TillCase {
  const char* name;
  int32_t balance;
  int32_t paid;   // what leaves the balance
  float seconds;  // how long it takes
};
void PrintTo(const TillCase& c, std::ostream* os) {
  *os << c.name;
}

class FillPayAmounts : public FillPayTest, public ::testing::WithParamInterface<TillCase> {};

TEST_P(FillPayAmounts, PaysWhatTheBalanceAllowsOverItsTime) {
  const TillCase& c = GetParam();
  hud().Cash(c.balance);
  MoveGuardTo(kZone);
  EXPECT_EQ(paying(), c.paid > 0);
  if (c.seconds > 0.0f) {
    Run(c.seconds - 0.1f);
    EXPECT_TRUE(paying()) << "still paying just before its time";
  }
  Run(0.1f + kSlack);
  EXPECT_FALSE(paying());
  EXPECT_EQ(cash(), c.balance - c.paid);
  EXPECT_EQ(shop().price, 800 - c.paid);
}

INSTANTIATE_TEST_SUITE_P(Till, FillPayAmounts,
                         ::testing::Values(TillCase{"Nothing", 0, 0, 0.0f},
                                           TillCase{"ASmallSumTakesTheMinimum", 20, 20, 0.5f},
                                           TillCase{"TwoHundredTakeTwoSeconds", 200, 200, 2.0f},
                                           TillCase{"NeverMoreThanThePrice", 5000, 800, 8.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(FillPayTest, StayingOnPaysWhatCameInMeanwhile) {
  hud().Cash(100);
  MoveGuardTo(kZone);
  Run(0.5f);
  hud().Cash(200);  // the grinder's pile, say, while the first instalment runs
  EXPECT_EQ(shop().price, 750) << "the running instalment is not topped up";
  Run(0.5f + kSlack);
  EXPECT_TRUE(paying()) << "the guard is still there: the next instalment starts";
  EXPECT_GT(shop().price, 680) << "the next instalment has only just begun";
  Run(2.0f + kSlack);
  EXPECT_EQ(shop().price, 500);
  EXPECT_EQ(cash(), 0);
}

TEST_F(FillPayTest, LeavingDoesNotStopARunningInstalment) {
  hud().Cash(300);
  MoveGuardTo(kZone);
  Run(0.5f);
  MoveGuardHome();
  Run(2.5f + kSlack);
  EXPECT_EQ(shop().price, 500);
  EXPECT_EQ(cash(), 0);
}

TEST_F(FillPayTest, ATillWithoutAZoneSaysSoOnceAndTakesNothing) {
  Restart();
  const LogCapture log;
  Run(0.1f);
  hud().Cash(300);
  MoveGuardTo("/Stray");
  Run(0.5f);
  size_t said = 0;
  for (const std::string& line : log.lines()) said += line.starts_with("/Stray: ");
  EXPECT_EQ(said, 1u);
  EXPECT_EQ(cash(), 300);
  EXPECT_FALSE(FillUnlockObject::instance->inLoop);
}

}  // namespace
}  // namespace cb::test
