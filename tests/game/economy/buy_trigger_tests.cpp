// Buy zones on their own fixture (scenes/buy_zones.yaml): the price label, the one-second purchase
// and what each kind of zone does when it completes, and what a restart finds afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "game/economy/buy_trigger.h"
#include "game/economy/stone_grinder.h"
#include "game/inmates/npc_manager.h"
#include "game/player/player_controller.h"
#include "game/state/ui_manager.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/ui/ui_elements.h"
#include "tests/game/game_fixture.h"
#include "tests/support/full_disk.h"

namespace cb::test {
namespace {

using game::BuyTrigger;
using game::NpcManager;
using game::ObjectiveManager;
using game::PlayerController;
using game::PLAYERSTATE;
using game::UiManager;

constexpr float kPurchase = 1.05f;  // the purchase's second and a few frames

// ---- The label -------------------------------------------------------------------------------

struct LabelCase {
  int32_t price;
  const char* shown;
};
// Shown beside a failing case. The suite has no name generator, so the test names themselves end
// in a plain index.
void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.price;
}

class PriceLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(PriceLabels, UseN0BelowAThousandAndKFromIt) {
  EXPECT_EQ(BuyTrigger::PriceLabel(GetParam().price), GetParam().shown);
}

// 999 and 1000 are the two sides of the switch. From there the price is divided by 1000 and
// printed without trailing zeros, so 1500 gives "1.5k". A negative price is below the switch
// whatever its size, so -1500 keeps its digits and gets a thousands separator.
INSTANTIATE_TEST_SUITE_P(Prices, PriceLabels,
                         ::testing::Values(LabelCase{0, "0"}, LabelCase{999, "999"},
                                           LabelCase{1000, "1k"}, LabelCase{1500, "1.5k"},
                                           LabelCase{2250, "2.25k"}, LabelCase{12345, "12.345k"},
                                           // A 32-bit quotient: 12345.677..., 7 digits.
                                           LabelCase{12345678, "12345.68k"},
                                           LabelCase{-1500, "-1,500"}));

// ---- The fixture -----------------------------------------------------------------------------

class BuyZoneTest : public GameTest {
 protected:
  void SetUp() override {
    // Comes before Load(), so that the tutorial starts up with objective 0 already marked.
    MarkAnnounced(0);
    Load("buy_zones.yaml");
    Run(0.1f);
  }
  UiManager& hud() { return *UiManager::instance; }
  int32_t cash() { return hud().cashAmount; }
  // Usable only while the zone exists. A completed purchase removes the object, and tests then ask
  // world().Find() or a Ref taken earlier.
  BuyTrigger& zone(const std::string& holder) { return Get<BuyTrigger>(holder + "/BuyZone"); }
  // The guard walks onto the zone and straight off again; the purchase carries on.
  void WalkThrough(const std::string& holder) {
    MoveGuardTo(holder + "/BuyZone");
    MoveGuardHome();
  }
  // Puts the balance at `amount`, stored, as a run that ended there would have left it.
  void SetCash(int32_t amount) { hud().Cash(amount - cash()); }
  int notesInFlight() {
    int n = 0;
    // The comparison adds 1 for each live note. Notes are counted at the root of the world, and
    // those already marked as destroyed are skipped.
    for (const GameObject* o : world().roots()) n += o->name() == "CashNote" && !o->destroyed();
    return n;
  }
};

TEST_F(BuyZoneTest, TheLabelFollowsThePriceAsItCountsDown) {
  BuyTrigger& stoneArea = zone("/StoneAreaZone");
  const Label& label = Get<Label>("/StoneAreaZone/BuyZone/Price");
  EXPECT_EQ(label.text, "1k");
  EXPECT_EQ(Get<Label>("/Area2Zone/BuyZone/Price").text, "1.5k");
  // Called directly, so that the countdown starts at a known frame without the guard's walk.
  stoneArea.UnlockFunc();
  bool sawN0 = false;
  // Stops at 58 of the purchase's 60 frames, because completion removes the zone, and `stoneArea`
  // and `label` would then refer to destroyed objects.
  for (int frame = 0; frame < 58; ++frame) {
    Run(1.0f / 60.0f);
    ASSERT_EQ(label.text, BuyTrigger::PriceLabel(stoneArea.price)) << "frame " << frame;
    sawN0 = sawN0 || (stoneArea.price < 1000 && label.text.find('k') == std::string::npos);
  }
  EXPECT_TRUE(sawN0) << "below 1000 the label switches to n0";
  // At a steady rate 1000 * 2 / 60, about 33, is left after 58 frames, so the loop really ran
  // almost to the end.
  EXPECT_LT(stoneArea.price, 100);
}

TEST_F(BuyZoneTest, APurchaseTakesThePriceOverOneSecondAndRemovesTheZone) {
  SetCash(600);
  // Taken while the zone is there, so that its removal can be checked without looking it up again.
  Ref<GameObject> buyZone(&Object("/AreaZone/BuyZone"));
  const Image& bar = Get<Image>("/AreaZone/BuyZone/Bar");
  WalkThrough("/AreaZone");
  // `once` is true while the zone can still be triggered. It turns false when the purchase is
  // accepted, long before it completes.
  EXPECT_FALSE(zone("/AreaZone").once);
  Run(0.45f);  // half way, give or take a frame
  // Half of 500 has moved: the balance falls from 600 to about 350 while the price falls to about
  // 250. One frame moves 500 / 60, about 8.3, so the tolerance of 10 is roughly one frame.
  EXPECT_NEAR(cash(), 350, 10);
  EXPECT_NEAR(zone("/AreaZone").price, 250, 10);
  EXPECT_NEAR(bar.fillAmount, 0.5f, 0.02f);
  EXPECT_EQ(Get<Label>("/Hud/CashText").text, FormatN0(cash()));
  EXPECT_EQ(store().GetInt("Cash", 0), 600) << "stored only when the purchase completes";
  EXPECT_FALSE(Object("/Area/Cells").activeSelf());
  Run(0.6f);
  EXPECT_EQ(cash(), 100);
  EXPECT_EQ(Get<Label>("/Hud/CashText").text, "100");
  EXPECT_TRUE(Object("/Area/Cells").activeSelf());
  EXPECT_FALSE(buyZone) << "the zone is removed with its label and bar";
  // Three writes belong to a completed purchase: the new balance, the flag of the content's parent
  // (Area) and the flag of the zone's holder (AreaZone).
  EXPECT_EQ(store().GetInt("Cash", 0), 100);
  EXPECT_EQ(store().GetInt("Area", 0), 1);
  EXPECT_EQ(store().GetInt("AreaZone", 0), 1);
}

TEST_F(BuyZoneTest, ABalanceEqualToThePriceCommitsTheZoneButMovesNothing) {
  SetCash(500);
  BuyTrigger& area = zone("/AreaZone");
  area.UnlockFunc();
  Run(kPurchase);
  // The zone uses up its one trigger even when the balance does not suffice. The comparison is
  // strict, so 500 against 500 does not suffice.
  EXPECT_FALSE(area.once);
  EXPECT_EQ(cash(), 500);
  EXPECT_EQ(area.price, 500);
  EXPECT_EQ(Get<Image>("/AreaZone/BuyZone/Bar").fillAmount, 0.0f);
  SetCash(5000);
  area.UnlockFunc();  // committed: a second call does nothing, even with the cash for it
  Run(kPurchase);
  EXPECT_EQ(cash(), 5000);
  EXPECT_FALSE(Object("/Area/Cells").activeSelf());
  EXPECT_FALSE(store().HasKey("Area"));
}

TEST_F(BuyZoneTest, ASecondUnlockFuncDuringThePurchaseTakesNothingMore) {
  BuyTrigger& area = zone("/AreaZone");
  area.UnlockFunc();
  Run(0.5f);
  area.UnlockFunc();
  Run(kPurchase);
  // A second payment would have left 4000. The call at half time must neither restart the
  // countdown nor add another.
  EXPECT_EQ(cash(), 4500);
  EXPECT_EQ(store().GetInt("Cash", 0), 4500);
}

TEST_F(BuyZoneTest, TheCompletionSetsTheGuardIdleAndItsNotesStop) {
  PlayerController& guard = Get<PlayerController>("/Guard");
  WalkThrough("/AreaZone");
  // The guard is put into DROPPING when the payment starts and stays so after he has walked off.
  // The completion, not leaving the zone, sets him back to IDLE.
  EXPECT_EQ(guard.playerState, PLAYERSTATE::DROPPING);
  Run(0.5f);
  EXPECT_GT(notesInFlight(), 0);
  Run(0.6f);
  EXPECT_EQ(guard.playerState, PLAYERSTATE::IDLE);
  // Cleared after the completion, so an impact counted below could come only from a note thrown
  // too late.
  haptics.Clear();
  Run(0.3f);  // the last notes land
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 0u) << "no note thrown after the completion";
  EXPECT_EQ(notesInFlight(), 0);
}

// ---- A disk that fills up ---------------------------------------------------------------------

constexpr const char* kDiskFullWarning =
    "Progress is not being saved: the disk is full. Free some disk space.";

// The HUD showed 700 while the save kept 681, and a mine nobody had paid for: a purchase the
// store refuses is given back, the HUD says saving fails until a write gets through again, and
// what was earned meanwhile goes with that write.
TEST_F(BuyZoneTest, APurchaseTheStoreRefusesIsGivenBackAndTheHudWarnsUntilSavingWorks) {
  // Stored before the disk fills, so 600 is what the save holds when the purchase is refused.
  SetCash(600);
  const GameObject& warning = Object("/Hud/SaveWarning");
  const LogCapture log;
  {
    // The disk counts as full for as long as this object lives. The closing brace of the block
    // ends that, and the checks after it run with writes working again.
    const FullDisk full;
    WalkThrough("/AreaZone");
    Run(kPurchase);
    EXPECT_EQ(cash(), 600) << "the price is given back";
    // The refusal undoes the whole countdown: price back to 500, bar back to 0 and `once` back to
    // true. A zone left committed could not be bought later.
    EXPECT_EQ(zone("/AreaZone").price, 500);
    EXPECT_TRUE(zone("/AreaZone").once) << "it can be bought again";
    EXPECT_EQ(Get<Image>("/AreaZone/BuyZone/Bar").fillAmount, 0.0f);
    EXPECT_FALSE(Object("/Area/Cells").activeSelf()) << "nothing shown that is not kept";
    EXPECT_EQ(Get<Label>("/Hud/CashText").text, "600");
    EXPECT_TRUE(warning.activeSelf());
    EXPECT_EQ(Get<Label>("/Hud/SaveWarning/Text").text,
              "Progress is not being saved:\nthe disk is full\nFree some disk space.");
    EXPECT_EQ(log.Count(kDiskFullWarning), 1u);
    // Earnings still count in the running game: 600 + 100 = 700, although this write fails as
    // well.
    hud().Cash(100);  // earned while the disk is full
    Run(2.0f);
    EXPECT_TRUE(warning.activeSelf()) << "the warning stays while nothing is saved";
    EXPECT_EQ(log.Count(kDiskFullWarning), 1u) << "said once, not every frame";
  }
  EXPECT_EQ(store().GetInt("Cash", 0), 700) << "read back as the game last wrote it";
  // Having space again does not clear the warning by itself. A write has to succeed, and this
  // change of 5 causes one that carries the full balance of 705.
  hud().Cash(5);  // the next change takes everything unsaved with it
  Run(0.1f);
  EXPECT_FALSE(warning.activeSelf());
  EXPECT_EQ(log.Count("Progress is saved again"), 1u);
  Restart();
  Run(0.1f);
  EXPECT_EQ(cash(), 705);
  EXPECT_TRUE(world().Find("/AreaZone/BuyZone")) << "the zone is still for sale";
  EXPECT_FALSE(Object("/Area/Cells").activeSelf());
}

// ---- What each kind of zone does on completion ------------------------------------------------

struct KindCase {
  const char* name;
  // The object that holds the zone. Its name is also the key of the flag that hides the zone after
  // a restart.
  const char* holder;
  const char* content;  // the unlockObjects entry, shown on completion
  int32_t price;
  bool ordersInmates;  // "BuyArea"
  bool opensLevel2;    // "BuyStoneMachine"
};
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

class ZoneKinds : public BuyZoneTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ZoneKinds, CompleteTheirOwnWay) {
  const KindCase& c = GetParam();
  const LogCapture log;
  // The content is only shown by the purchase, not replaced, so a reference taken beforehand stays
  // valid throughout.
  const GameObject& content = Object(std::string(c.content));
  WalkThrough(c.holder);
  Run(kPurchase);
  EXPECT_TRUE(content.activeSelf());
  EXPECT_FALSE(world().Find(std::string(c.holder) + "/BuyZone"));
  EXPECT_EQ(cash(), 5000 - c.price);
  EXPECT_EQ(store().GetInt("Cash", 0), 5000 - c.price);
  // The key is the name of the content's parent: for "/Area/Cells" it is "Area".
  EXPECT_EQ(store().GetInt(content.parent()->name(), 0), 1);
  EXPECT_EQ(Get<PlayerController>("/Guard").playerState, PLAYERSTATE::IDLE);

  const NpcManager& npcs = *NpcManager::instance;
  // The expected value is spelled out for the other kinds too, so that a zone acting on the wrong
  // tag fails as well as one that does nothing.
  EXPECT_EQ(npcs.spawnQuantity, c.ordersInmates ? 2 : 0);
  EXPECT_EQ(npcs.canSpawn, c.ordersInmates);
  EXPECT_EQ(Object("/Hud/PickPrisonerPanel").activeSelf(), c.ordersInmates);
  EXPECT_EQ(Get<Label>("/Hud/PickPrisonerPanel/Count").text, c.ordersInmates ? "2" : "");

  EXPECT_EQ(log.Count("BoughtStoneMachine"), c.opensLevel2 ? 1u : 0u);
  EXPECT_EQ(store().GetInt("Level2", 0), c.opensLevel2 ? 1 : 0);
  // Checked in both directions: the children of Level2 appear with the stone machine and must stay
  // hidden for the other zones.
  for (const GameObject* child : Object("/Level2").children())
    EXPECT_EQ(child->activeSelf(), c.opensLevel2) << child->path();
}

INSTANTIATE_TEST_SUITE_P(Tags, ZoneKinds,
                         ::testing::Values(KindCase{"BuyArea", "/AreaZone", "/Area/Cells", 500,
                                                    true, false},
                                           KindCase{"BuyStoneMachine", "/MachineZone",
                                                    "/Machine/Crusher", 800, false, true},
                                           KindCase{"BuyStoneArea", "/StoneAreaZone",
                                                    "/StoneArea/Rocks", 1000, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BuyZoneTest, AZoneSellingNothingStillTakesItsPriceAndSaysSo) {
  const LogCapture log;
  WalkThrough("/StrayZone");
  Run(kPurchase);
  // The price of 100 is taken and stored although nothing is unlocked, and the zone goes away like
  // any other. The log line naming the zone's unlockId is the one sign of the empty sale.
  EXPECT_EQ(cash(), 4900);
  EXPECT_EQ(store().GetInt("Cash", 0), 4900);
  EXPECT_FALSE(world().Find("/StrayZone/BuyZone"));
  bool said = false;
  for (const std::string& line : log.lines())
    said = said || line.find("unlockId 9") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST_F(BuyZoneTest, EachBuyAreaOrdersTwoMoreInmates) {
  WalkThrough("/AreaZone");
  Run(kPurchase);
  WalkThrough("/Area2Zone");
  Run(kPurchase);
  // Two inmates a purchase, added to those already ordered: 2 + 2 = 4. Setting the number instead
  // of adding would leave 2.
  EXPECT_EQ(NpcManager::instance->spawnQuantity, 4);
  EXPECT_EQ(Get<Label>("/Hud/PickPrisonerPanel/Count").text, "4");
}

// ---- The tutorial ------------------------------------------------------------------------------

struct ObjectiveCase {
  const char* name;
  const char* holder;
  bool buyAreaObjective;  // the tutorial's, before the purchase
  bool tutorialShown;     // the tutorial manager's object
  int announced;          // the objective stored and made current; -1: none
};
void PrintTo(const ObjectiveCase& c, std::ostream* os) {
  *os << c.name;
}

class PurchaseObjectives : public BuyZoneTest,
                           public ::testing::WithParamInterface<ObjectiveCase> {};

TEST_P(PurchaseObjectives, AreAnnouncedOnlyWhileTheTutorialWantsThem) {
  const ObjectiveCase& c = GetParam();
  ObjectiveManager& tutorial = Get<ObjectiveManager>("/Tutorial");
  tutorial.buyAreaObjective = c.buyAreaObjective;
  // A value that no purchase announces (those are 1 and 6), so finding 3 afterwards means that
  // nothing was announced.
  tutorial.currentObjectiveIndex = 3;
  // Hidden or shown before the guard reaches the zone, since the completion looks at whether the
  // tutorial is visible. A hidden tutorial keeps its flag and index as they were.
  Object("/Tutorial").SetActive(c.tutorialShown);
  WalkThrough(c.holder);
  Run(kPurchase);
  EXPECT_EQ(tutorial.currentObjectiveIndex, c.announced < 0 ? 3 : c.announced);
  EXPECT_EQ(store().GetInt("Objective 1", 0), c.announced == 1 ? 1 : 0);
  EXPECT_EQ(store().GetInt("Objective 6", 0), c.announced == 6 ? 1 : 0);
  // The flag is cleared only by the announcement itself.
  EXPECT_EQ(tutorial.buyAreaObjective, c.buyAreaObjective && c.announced != 1);
}

// A BuyArea zone announces objective 1 while the flag is set, the stone machine announces 6, and
// the stone area announces nothing. The two hidden cases differ from their announcing counterparts
// only in the tutorial's visibility.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseObjectives,
    ::testing::Values(ObjectiveCase{"BuyAreaWhilePending", "/AreaZone", true, true, 1},
                      ObjectiveCase{"BuyAreaAfterTheObjective", "/AreaZone", false, true, -1},
                      ObjectiveCase{"BuyAreaWithTheTutorialHidden", "/AreaZone", true, false, -1},
                      ObjectiveCase{"StoneMachine", "/MachineZone", true, true, 6},
                      ObjectiveCase{"StoneMachineWithTheTutorialHidden", "/MachineZone", true,
                                    false, -1},
                      ObjectiveCase{"StoneAreaAnnouncesNothing", "/StoneAreaZone", true, true, -1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BuyZoneTest, ObjectiveOneComesOnceForTwoBuyAreas) {
  ObjectiveManager& tutorial = Get<ObjectiveManager>("/Tutorial");
  WalkThrough("/AreaZone");
  Run(kPurchase);
  EXPECT_EQ(tutorial.currentObjectiveIndex, 1);
  EXPECT_TRUE(Object("/Tutorial/Cameras/Cam1").activeSelf()) << "with its camera shot";
  // Moved away from 1, so that announcing objective 1 again would show as a change of the index.
  tutorial.currentObjectiveIndex = 4;
  WalkThrough("/Area2Zone");
  Run(kPurchase);
  EXPECT_EQ(tutorial.currentObjectiveIndex, 4) << "not announced again";
  EXPECT_EQ(NpcManager::instance->spawnQuantity, 4);
}

// ---- Cash during a purchase, and what the store keeps -------------------------------------------

TEST_F(BuyZoneTest, AGrinderPileCollectedDuringAPurchaseIsKept) {
  SetCash(600);
  game::StoneGrinder& grinder = Get<game::StoneGrinder>("/Grinder");
  // Three notes worth 10 each make the pile of 30.
  for (int i = 0; i < 3; ++i) grinder.CashGen();
  Run(0.25f);  // the notes land: a pile worth 30
  WalkThrough("/AreaZone");
  Run(0.4f);
  // Collected while the payment is still running, when the balance shown and the balance stored
  // differ.
  grinder.CashPicked();
  EXPECT_LT(cash(), 600);
  // 600 + 30 = 630: the store leaves out what has been paid so far, so a game ended here would
  // lose neither the pile nor the part payment.
  EXPECT_EQ(store().GetInt("Cash", 0), 630) << "the pile is stored, half a payment is not";
  Run(0.7f);
  // The end result must come from subtracting the payment as it goes. Setting the balance to a
  // total worked out at the start would give 100 and lose the pile.
  EXPECT_EQ(cash(), 600 - 500 + 30);
  EXPECT_EQ(store().GetInt("Cash", 0), 130);
}

TEST_F(BuyZoneTest, TwoPurchasesAtOnceTakeBothPrices) {
  WalkThrough("/AreaZone");
  // Less than a second, so the second purchase starts while the first is still paying.
  Run(0.3f);
  WalkThrough("/MachineZone");
  Run(1.0f);
  // 3700. Both countdowns work on the same balance, and neither may overwrite what the other has
  // taken.
  EXPECT_EQ(cash(), 5000 - 500 - 800);
  EXPECT_EQ(store().GetInt("Cash", 0), 5000 - 500 - 800);
}

TEST_F(BuyZoneTest, ARestartAfterAPurchaseHasTheLowerBalanceAndTheContent) {
  WalkThrough("/MachineZone");
  Run(kPurchase);
  Restart();
  Run(0.1f);
  EXPECT_EQ(cash(), 4200);
  EXPECT_EQ(Get<Label>("/Hud/CashText").text, "4,200");
  // The restart loads the scene afresh, so the zone exists again and is hidden by its holder's
  // stored flag, whereas the purchase itself removed it.
  EXPECT_FALSE(Object("/MachineZone/BuyZone").activeSelf());
  EXPECT_TRUE(Object("/Machine/Crusher").activeSelf());
  for (const GameObject* child : Object("/Level2").children())
    EXPECT_TRUE(child->activeSelf()) << child->path();
}

TEST_F(BuyZoneTest, ARestartBetweenPaymentAndCompletionShowsTheZoneAgain) {
  SetCash(600);
  WalkThrough("/AreaZone");
  Run(0.5f);
  // The holder's flag alone therefore does not prove a purchase. At this point neither the
  // content's flag nor the lower balance is stored.
  ASSERT_EQ(store().GetInt("AreaZone", 0), 1) << "the holder's flag is written at payment start";
  Restart();
  Run(0.1f);
  EXPECT_EQ(cash(), 600) << "nothing was paid";
  // The zone is shown in spite of its holder's flag, because the content was never unlocked. Going
  // by that flag alone would leave the player with neither the zone nor the cells.
  EXPECT_TRUE(Object("/AreaZone/BuyZone").activeSelf());
  EXPECT_FALSE(Object("/Area/Cells").activeSelf());
  WalkThrough("/AreaZone");  // and it can be bought again
  Run(kPurchase);
  EXPECT_EQ(cash(), 100);
  EXPECT_TRUE(Object("/Area/Cells").activeSelf());
  // Now the purchase has completed and its content is stored as well, so the same holder's flag
  // does hide the zone.
  Restart();
  Run(0.1f);
  EXPECT_FALSE(Object("/AreaZone/BuyZone").activeSelf());
  EXPECT_EQ(cash(), 100);
}

}  // namespace
}  // namespace cb::test
