// Instalment payments into buy zones on their own fixture (scenes/fill_unlock.yaml): the payment
// over its time, a shop unlocking and storing its content, instalments adding up across a restart,
// what is refused, and that no money is lost, made or paid twice when payments overlap with other
// cash, with a halt, with a close, or with the zone's own purchase.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/sim/sim.h"
#include "game/economy/buy_trigger.h"
#include "game/economy/fill_unlock_object.h"
#include "game/game_types.h"
#include "game/state/ui_manager.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/routine/routine.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui_elements.h"
#include "tests/game/game_fixture.h"
#include "tests/support/full_disk.h"

namespace cb::test {
namespace {

using game::BuyTrigger;
using game::FillUnlockObject;
using game::UiManager;

constexpr float kFrame = 1.0f / 60.0f;
// At 60 frames a second 0.05 s is three frames, so a payment whose last step lands just after its
// nominal end has still settled when the checks run.
constexpr float kSlack = 0.05f;  // a few frames past a payment's end

// Fixture for paying into the zones of fill_unlock.yaml. Tests begin with a balance of 1000 and
// with /ShopZone and /AnnexZone priced at 300 each, which is where the expected numbers below come
// from.
class FillUnlockTest : public GameTest {
 protected:
  void SetUp() override {
    Load("fill_unlock.yaml");
    Run(0.1f);
    hud().Cash(0);  // the starting balance on disk, as a game that has run would have it
  }
  // Looked up through the singleton on each call and not kept, so a test can go on using it after
  // Restart().
  static FillUnlockObject& payments() { return *FillUnlockObject::instance; }
  static UiManager& hud() { return *UiManager::instance; }
  static int32_t cash() { return hud().cashAmount; }
  BuyTrigger& zone(std::string_view holder) {
    return Get<BuyTrigger>(std::string(holder) + "/BuyZone");
  }
  Image& bar(std::string_view holder) { return Get<Image>(std::string(holder) + "/BuyZone/Bar"); }
  // Starts a payment and returns at once; the money moves while the test calls Run(). A refusal
  // has no return value, so tests read it from inLoop staying false. With shop set, reaching price
  // 0 also unlocks the zone's content.
  void Pay(std::string_view holder, int32_t amount, float seconds, bool shop) {
    payments().UnlockMe(amount, seconds, Ref<Image>(bar(holder)), Ref<BuyTrigger>(zone(holder)),
                        shop);
  }
  // The -1 default tells a balance that was never saved from a saved 0.
  int storedCash() { return store().GetInt("Cash", -1); }
  int storedPrice(std::string_view holder) {
    // The key comes from the production PriceKey, so the test follows the key's format. A result
    // of -1 means no price was stored, which differs from 0, a zone paid in full.
    return store().GetInt(FillUnlockObject::PriceKey(Object(std::string(holder) + "/BuyZone")), -1);
  }
};

// ---- One payment -----------------------------------------------------------------------------

TEST_F(FillUnlockTest, AShopPaidInFullUnlocksAfterItsTimeAndStoresTheContentWithTheCash) {
  BuyTrigger& shop = zone("/ShopZone");
  EXPECT_FALSE(bar("/ShopZone").gameObject().activeSelf());
  Pay("/ShopZone", 500, 2.0f, true);
  EXPECT_TRUE(payments().inLoop);
  EXPECT_TRUE(bar("/ShopZone").gameObject().activeSelf()) << "the bar shows at once";
  // Every frame, what left the balance is exactly what came off the price.
  for (int frame = 0; frame < 60; ++frame) {
    Run(kFrame);
    // Price and balance must move by the same whole amount in each frame, or rounding would make
    // or lose money. With 850 left, for example, 150 has been paid and the price must read 150.
    // ASSERT stops at the first bad frame instead of reporting up to sixty.
    ASSERT_EQ(1000 - cash(), 300 - shop.price) << "frame " << frame;
  }
  // One second of two has passed. The 500 offered is cut to the price of 300 before it is spread
  // over the time, so half of 300 is paid; spreading the full 500 would have left the price near
  // 50.
  EXPECT_NEAR(shop.price, 150, 5);
  EXPECT_NEAR(bar("/ShopZone").fillAmount, 0.5f, 0.02f);
  EXPECT_EQ(Get<Label>("/Hud/CashText").text, FormatN0(cash()));
  EXPECT_EQ(storedCash(), 1000) << "nothing of a running payment is stored";
  EXPECT_FALSE(Object("/Shop/Goods").activeSelf());

  Run(1.0f + kSlack);
  EXPECT_FALSE(payments().inLoop);
  EXPECT_EQ(cash(), 700) << "a payment larger than the price takes the price";
  EXPECT_EQ(shop.price, 0);
  // What was offered beyond the price stays here: 500 - 300 = 200.
  EXPECT_EQ(payments()._totalAmount, 200);
  EXPECT_EQ(payments()._shopAmount, 0);
  EXPECT_EQ(bar("/ShopZone").fillAmount, 1.0f);
  EXPECT_EQ(Get<Label>("/ShopZone/BuyZone/Price").text, "0");
  EXPECT_TRUE(Object("/Shop/Goods").activeSelf());
  EXPECT_TRUE(world().Find("/ShopZone/BuyZone")) << "the zone stays, at price 0";
  EXPECT_EQ(storedCash(), 700);
  EXPECT_EQ(store().GetInt("Shop", 0), 1);
  EXPECT_EQ(storedPrice("/ShopZone"), 0);

  Restart();
  Run(0.1f);
  // The balance, the content flag and the price were stored together at the end of the payment, so
  // all three must come back in agreement.
  EXPECT_EQ(cash(), 700);
  EXPECT_TRUE(Object("/Shop/Goods").activeSelf());
  EXPECT_EQ(zone("/ShopZone").price, 0);
  Pay("/ShopZone", 500, 1.0f, true);
  EXPECT_FALSE(payments().inLoop) << "a paid shop takes nothing more";
}

// A payment the store refuses to keep is given back whole, and a shop's content stays hidden: a
// restart would find neither the payment nor the content.
TEST_F(FillUnlockTest, APaymentTheStoreRefusesIsGivenBack) {
  // A first instalment of 100 goes through, leaving price 200 and balance 900. The refused payment
  // must return to exactly this state, not to the untouched zone's 300 and 1000.
  BuyTrigger& shop = zone("/ShopZone");
  Pay("/ShopZone", 100, 1.0f, true);
  Run(1.0f + kSlack);
  ASSERT_EQ(shop.price, 200);
  const float fill = bar("/ShopZone").fillAmount;
  {
    const LogCapture log;
    // The disk is full only inside this block, so the restart below reads the store under normal
    // conditions and finds what the first instalment saved.
    const FullDisk full;
    // 500 is offered with 200 left, so this payment would have finished the shop; that makes it
    // the case where content could be shown without being stored.
    Pay("/ShopZone", 500, 1.0f, true);
    Run(1.0f + kSlack);
    EXPECT_EQ(cash(), 900) << "the refused payment goes back to the balance";
    EXPECT_EQ(shop.price, 200);
    EXPECT_EQ(Get<Label>("/ShopZone/BuyZone/Price").text, "200");
    EXPECT_EQ(bar("/ShopZone").fillAmount, fill);
    EXPECT_FALSE(Object("/Shop/Goods").activeSelf()) << "no content shown that is not kept";
    EXPECT_FALSE(payments().inLoop);
  }
  Restart();
  Run(0.1f);
  EXPECT_EQ(cash(), 900);
  EXPECT_EQ(zone("/ShopZone").price, 200);
  EXPECT_FALSE(Object("/Shop/Goods").activeSelf());
}

TEST_F(FillUnlockTest, APlainZonePaidInFullReachesZeroAndUnlocksNothing) {
  // Same sum as a shop paid in full, but with the shop flag off: the price and the cash are
  // stored, while the content stays hidden and gets no key of its own.
  Pay("/AnnexZone", 300, 1.0f, false);
  Run(1.0f + kSlack);
  EXPECT_EQ(zone("/AnnexZone").price, 0);
  EXPECT_EQ(cash(), 700);
  EXPECT_FALSE(Object("/Annex/Rooms").activeSelf());
  EXPECT_FALSE(store().HasKey("Annex"));
  EXPECT_EQ(storedCash(), 700);
  EXPECT_EQ(storedPrice("/AnnexZone"), 0);
}

TEST_F(FillUnlockTest, InstalmentsAddUpAcrossARestartAndTheLastTakesOnlyTheRest) {
  BuyTrigger& shop = zone("/ShopZone");
  Pay("/ShopZone", 100, 1.0f, true);
  Run(1.0f + kSlack);
  EXPECT_EQ(shop.price, 200);
  EXPECT_EQ(cash(), 900);
  EXPECT_EQ(payments()._totalAmount, 0);
  EXPECT_NEAR(bar("/ShopZone").fillAmount, 1.0f / 3.0f, 1e-5f);
  EXPECT_FALSE(Object("/Shop/Goods").activeSelf());
  Pay("/ShopZone", 100, 1.0f, true);
  Run(1.0f + kSlack);
  EXPECT_EQ(shop.price, 100);
  EXPECT_EQ(cash(), 800);
  // The bar measures against the original price of 300, not against what was left when this
  // instalment began; 100 of the remaining 200 would have shown one half.
  EXPECT_NEAR(bar("/ShopZone").fillAmount, 2.0f / 3.0f, 1e-5f) << "two thirds are paid";
  EXPECT_EQ(storedCash(), 800);
  EXPECT_EQ(storedPrice("/ShopZone"), 100);
  EXPECT_FALSE(store().HasKey("Shop"));

  Restart();  // what was paid is neither lost nor asked for again
  Run(0.1f);
  EXPECT_EQ(cash(), 800);
  // The zone is fetched afresh, since the shop reference was taken before the restart.
  EXPECT_EQ(zone("/ShopZone").price, 100);
  EXPECT_FALSE(Object("/Shop/Goods").activeSelf());
  // 500 is offered for the last 100, so the balance drops from 800 to 700 and the three
  // instalments add up to the price of 300.
  Pay("/ShopZone", 500, 1.0f, true);
  Run(1.0f + kSlack);
  EXPECT_EQ(cash(), 700);
  EXPECT_EQ(zone("/ShopZone").price, 0);
  EXPECT_TRUE(Object("/Shop/Goods").activeSelf());
  EXPECT_EQ(store().GetInt("Shop", 0), 1);
}

// ---- Refused payments ------------------------------------------------------------------------

struct RefusedCase {
  // Also becomes the test's name suffix, so it may hold only letters, digits and underscores.
  const char* name;
  int32_t amount;
  // The balance to reach before paying, not an amount to add.
  int32_t balance;
  int32_t price;
  bool zoneCommitted;  // the zone's own purchase has started
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the struct's raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedPayments : public FillUnlockTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPayments, ChangeNothing) {
  const RefusedCase& c = GetParam();
  // Cash() adds to the balance, so the difference is passed: to reach 150 from 1000 it gets -850.
  hud().Cash(c.balance - cash());
  BuyTrigger& shop = zone("/ShopZone");
  shop.price = c.price;
  // once is true while the zone's own purchase has yet to start, hence the negation.
  shop.once = !c.zoneCommitted;
  Pay("/ShopZone", c.amount, 1.0f, true);
  EXPECT_FALSE(payments().inLoop);
  // Runs past the time the payment would have taken, so one that started late despite inLoop being
  // false would show in the checks below.
  Run(1.0f + kSlack);
  EXPECT_EQ(cash(), c.balance);
  EXPECT_EQ(shop.price, c.price);
  EXPECT_FALSE(bar("/ShopZone").gameObject().activeSelf());
  EXPECT_EQ(bar("/ShopZone").fillAmount, 0.0f);
  EXPECT_FALSE(Object("/Shop/Goods").activeSelf());
  EXPECT_FALSE(store().HasKey(FillUnlockObject::PriceKey(shop.gameObject())));
}

// Each case breaks one condition and leaves the rest payable. The two short balances show that a
// payment is refused whole and not cut to what is there: 150 does not cover 200, and 299 is one
// short of the 300 due. With a negative price, taking the price off the balance would add money to
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPayments,
    ::testing::Values(RefusedCase{"NothingOffered", 0, 1000, 300, false},
                      RefusedCase{"ANegativeAmount", -100, 1000, 300, false},
                      RefusedCase{"ABalanceBelowTheInstalment", 200, 150, 300, false},
                      RefusedCase{"ABalanceBelowThePriceLeft", 500, 299, 300, false},
                      RefusedCase{"ANegativeBalance", 100, -50, 300, false},
                      RefusedCase{"ANegativePriceWouldPayThePayer", 100, 1000, -200, false},
                      RefusedCase{"AZonePayingForItself", 100, 1000, 300, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FillUnlockTest, ASecondPaymentWhileOneRunsIsRefused) {
  Pay("/ShopZone", 100, 1.0f, true);
  Run(0.5f);
  // One payment runs at a time across all zones, so both the same zone and another one are
  // refused. They are not queued either: the annex still costs 300 once the first payment has
  // ended.
  Pay("/ShopZone", 500, 1.0f, true);
  Pay("/AnnexZone", 300, 1.0f, false);
  Run(0.5f + kSlack);
  EXPECT_EQ(cash(), 900);
  EXPECT_EQ(zone("/ShopZone").price, 200);
  EXPECT_EQ(zone("/AnnexZone").price, 300);
  EXPECT_FALSE(bar("/AnnexZone").gameObject().activeSelf());
  Pay("/AnnexZone", 300, 1.0f, false);  // the first has ended: the next one runs
  Run(1.0f + kSlack);
  EXPECT_EQ(cash(), 600);
  EXPECT_EQ(zone("/AnnexZone").price, 0);
}

// ---- Money meanwhile -------------------------------------------------------------------------

TEST_F(FillUnlockTest, CashThatArrivesDuringAPaymentIsKept) {
  Pay("/ShopZone", 300, 2.0f, true);
  Run(1.0f);
  hud().Cash(50);
  // By now about 150 has left the balance on screen, yet the save writes 1000 + 50. Storing the
  // lower balance without the lower price would lose that money if the game closed here.
  EXPECT_EQ(storedCash(), 1050) << "the running payment stays out of the store";
  Run(1.0f + kSlack);
  // 1000 + 50 - 300: the payment's end must not write back a balance worked out before the 50
  // arrived.
  EXPECT_EQ(cash(), 750);
  EXPECT_EQ(storedCash(), 750);
}

TEST_F(FillUnlockTest, AGameClosedMidPaymentKeepsItsCashAndItsPrice) {
  Pay("/ShopZone", 300, 2.0f, true);
  Run(1.0f);
  hud().Cash(50);
  // Restarts halfway through, after a save has been made. The payment had stored nothing, so the
  // player gets back the full 1050 and the full price of 300.
  Restart();
  Run(0.1f);
  EXPECT_EQ(cash(), 1050);
  EXPECT_EQ(zone("/ShopZone").price, 300);
  EXPECT_FALSE(Object("/Shop/Goods").activeSelf());
  EXPECT_FALSE(store().HasKey("Shop"));
}

// A halt keeps what was paid so far and stores it, unlike a close in mid-payment, which drops it.
TEST_F(FillUnlockTest, StopTweensHaltsThePaymentWhereItStands) {
  BuyTrigger& shop = zone("/ShopZone");
  Pay("/ShopZone", 300, 2.0f, true);
  Run(1.0f);
  payments().StopTweens();
  EXPECT_FALSE(payments().inLoop);
  const int32_t price = shop.price;
  const int32_t balance = cash();
  const float fill = bar("/ShopZone").fillAmount;
  EXPECT_NEAR(price, 150, 5);
  EXPECT_EQ(1000 - balance, 300 - price);
  // Longer than the second the payment had left, so a tween still running would have changed the
  // values.
  Run(1.5f);
  EXPECT_EQ(shop.price, price);
  EXPECT_EQ(cash(), balance);
  EXPECT_EQ(bar("/ShopZone").fillAmount, fill);
  EXPECT_EQ(storedCash(), balance);
  EXPECT_EQ(storedPrice("/ShopZone"), price);
  hud().Cash(10);  // a later save keeps what the halted payment took
  EXPECT_EQ(storedCash(), balance + 10);

  Pay("/ShopZone", 500, 1.0f, true);  // halted, so the next payment may run; it pays the rest
  Run(1.0f + kSlack);
  // 1000 + 10 - 300: the halted part and the rest together make up the price exactly once,
  // wherever the halt fell.
  EXPECT_EQ(cash(), 710);
  EXPECT_EQ(shop.price, 0);
  EXPECT_EQ(bar("/ShopZone").fillAmount, 1.0f);
  EXPECT_TRUE(Object("/Shop/Goods").activeSelf());
  EXPECT_EQ(storedCash(), 710);
}

// The zone's own one-second purchase starting mid-instalment, from a zone event or a call (before
// the frame's Update) or from a routine (after it): the price is taken once, whatever the moment.
Routine BuyNextFrame(Ref<BuyTrigger> zone) {
  // The zone can be destroyed while the routine waits, so it is held as a Ref and checked again
  // after the wait.
  co_await NextFrame();
  if (BuyTrigger* z = zone.Get()) z->UnlockFunc();
}

class OwnPurchase : public FillUnlockTest, public ::testing::WithParamInterface<bool> {};

// About 150 of the 300 is already paid when the zone's own purchase starts. However the two share
// the price, exactly 300 may leave the balance, giving 700. Unlike an instalment that reaches
// price 0, the zone's own purchase removes the zone object.
TEST_P(OwnPurchase, HaltsTheInstalmentAndThePriceIsPaidOnce) {
  const bool fromRoutine = GetParam();
  Pay("/ShopZone", 300, 2.0f, true);
  Run(1.0f);
  if (fromRoutine) {
    StartRoutine(payments(), BuyNextFrame(Ref<BuyTrigger>(zone("/ShopZone"))));
  } else {
    zone("/ShopZone").UnlockFunc();
  }
  Run(1.5f);
  EXPECT_FALSE(payments().inLoop);
  EXPECT_FALSE(world().Find("/ShopZone/BuyZone")) << "the zone's purchase completed";
  EXPECT_TRUE(Object("/Shop/Goods").activeSelf());
  EXPECT_EQ(cash(), 700);
  EXPECT_EQ(storedCash(), 700);
  EXPECT_EQ(store().GetInt("Shop", 0), 1);
  Restart();
  Run(0.1f);
  EXPECT_EQ(cash(), 700);
}

INSTANTIATE_TEST_SUITE_P(Moments, OwnPurchase, ::testing::Values(false, true),
                         [](const auto& param) {
                           return std::string(param.param ? "FromARoutine" : "FromAnEvent");
                         });

// ---- Bad references --------------------------------------------------------------------------

TEST_F(FillUnlockTest, BadReferencesAreLoggedAndPayNothingForNothing) {
  const LogCapture log;
  payments().UnlockMe(100, 1.0f, nullptr, nullptr, true);
  EXPECT_FALSE(payments().inLoop);
  EXPECT_TRUE(log.Contains("/Payments: a payment into no buy zone; nothing is paid"));

  // A shop whose unlockId names nothing: the payment is kept, and said.
  Pay("/StrayZone", 100, 0.5f, true);
  // The price reaches 0 with nothing to unlock. The 100 is still taken and stored, and the message
  // must appear exactly once, not on every frame.
  Run(0.5f + kSlack);
  EXPECT_EQ(zone("/StrayZone").price, 0);
  EXPECT_EQ(cash(), 900);
  EXPECT_EQ(storedCash(), 900);
  EXPECT_EQ(log.Count("/StrayZone/BuyZone: unlockId 7 names no content in a group of "
                      "UnlockManager's unlockObjects; nothing is unlocked"),
            1u);

  // UnlockShop is called directly with an object that is no buy zone; it must log this and return.
  payments().UnlockShop(Ref<GameObject>(Object("/Hud")));
  EXPECT_TRUE(log.Contains("/Payments: UnlockShop on /Hud, which is no buy zone"));
}

// ---- By name, through the runner ----------------------------------------------------------------

// A timeline calls the payment with its arguments as paths, as a button or a script would.
constexpr const char* kPayByName = R"(
- at: 0.1
  call: "/Payments:FillUnlockObject.UnlockMe"
  args: [500, 1, /ShopZone/BuyZone/Bar, /ShopZone/BuyZone, true]
- at: 0.2
  expect: {"/Payments:FillUnlockObject.inLoop": true, "/Payments:FillUnlockObject._isShop": true,
           "/ShopZone/BuyZone/Bar:GameObject.activeSelf": true, "prefs:Cash": null}
- at: 1.3
  expect: {"/Payments:FillUnlockObject.inLoop": false, "/ShopZone/BuyZone:BuyTrigger.price": 0,
           "/Shop/Goods:GameObject.activeSelf": true, "/Hud:UiManager.cashAmount": 700,
           "prefs:Cash": 700, "prefs:Shop": 1, "prefs:/ShopZone/BuyZone.price": 0}
- at: 1.4
  restart: true
- at: 1.5
  expect: {"/Hud:UiManager.cashAmount": 700, "/ShopZone/BuyZone:BuyTrigger.price": 0,
           "/Shop/Goods:GameObject.activeSelf": true,
           "/ShopZone/BuyZone:GameObject.activeSelf": true}
)";

// Runs outside the fixture, so no Cash(0) has stored the starting balance; that is why the
// timeline expects prefs:Cash to be null during the payment. The payment runs from 0.1 to about
// 1.1 s, before the check at 1.3.
TEST(FillUnlockTimeline, APaymentCalledByNameUnlocksTheShopForGood) {
  const ScratchDir dir;
  // The temporary stream closes at the end of this statement, so the file is complete before
  // RunSim reads it.
  std::ofstream(dir.File("pay.yaml")) << kPayByName;
  sim::SimOptions o;
  o.scene = GameFixturePath("scenes/fill_unlock.yaml");
  o.save = dir.File("save.db");
  o.timeline = dir.File("pay.yaml");
  // Just past the timeline's last entry at 1.5 s, so the checks after the restart are reached.
  o.until = 1.6;
  o.registerTypes = [] {
    RegisterBuiltinTypes();
    game::RegisterGameTypes();
  };
  o.crashExits = false;
  std::ostringstream out, err;
  EXPECT_EQ(sim::RunSim(o, out, err), sim::kExitDone) << out.str() << err.str();
  EXPECT_EQ(out.str().find("\"expect\""), std::string::npos) << out.str();
}

}  // namespace
}  // namespace cb::test
