// The guard's zone reactions: the gate, the work areas, the buy zones and the upgrade panel's zone.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "game/inmates/can_trigger.h"
#include "game/inmates/npc_manager.h"
#include "game/player/player_controller.h"
#include "game/state/ui_manager.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/object.h"
#include "platform/routine/routine.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

using game::PlayerController;
using game::PLAYERSTATE;
using game::UiManager;

class ZonesTest : public GameTest {
 protected:
  void SetUp() override {
    // Done before Load(), so the mark is already in place when the scene starts.
    MarkAnnounced(0);
    Load();
    Run(0.1f);
  }
  PlayerController& guard() { return Get<PlayerController>("/Guard"); }
  // Counts notes at the root of the world. Destroyed ones are left out, since an object can still
  // be listed there after it was marked destroyed.
  int notesInFlight() {
    int n = 0;
    for (const GameObject* o : world().roots()) n += o->name() == "CashNote" && !o->destroyed();
    return n;
  }
};

TEST_F(ZonesTest, ManagerZoneOpensThePanelOncePerVisit) {
  GameObject& panel = Object("/Hud/UpgradePanel");
  game::CanTrigger& rearm = Get<game::CanTrigger>("/UpgradeZone");
  // The second visit proves that leaving re-arms the zone: entering clears canTrigger and leaving
  // sets it again, while the panel is still shrinking.
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    MoveGuardTo("/UpgradeZone");
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_FALSE(rearm.canTrigger);
    Run(0.4f);
    EXPECT_NEAR(panel.transform().localScale().x, 1.0f, 1e-4f) << "ScaleUp has played";
    MoveGuardHome();
    EXPECT_TRUE(rearm.canTrigger);
    EXPECT_TRUE(panel.activeSelf()) << "hidden only when ScaleDown is over";
    // Outlasts the closing animation, so the next visit starts from a hidden panel.
    Run(0.45f);
    EXPECT_FALSE(panel.activeSelf());
  }
}

TEST_F(ZonesTest, ADisarmedManagerZoneLeavesThePanelShut) {
  // Stands for a visit that has already used up the trigger; entering must then be ignored.
  Get<game::CanTrigger>("/UpgradeZone").canTrigger = false;
  MoveGuardTo("/UpgradeZone");
  Run(0.1f);
  EXPECT_FALSE(Object("/Hud/UpgradePanel").activeSelf());
}

TEST_F(ZonesTest, BuyAreaWithCashEqualToThePriceShowsTheNoMoneyPanel) {
  // Exactly the price: the comparison is strict, so 500 is refused, while the next test buys the
  // same area with 600.
  UiManager::instance->cashAmount = 500;
  GameObject& panel = Object("/Hud/NoMoneyPanel");
  MoveGuardTo("/Area1Zone/BuyZone");
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_EQ(haptics.Count(HapticImpact::Soft), 1u);
  EXPECT_EQ(guard().playerState, PLAYERSTATE::IDLE);
  EXPECT_FALSE(store().HasKey("Area1Zone"));
  EXPECT_EQ(UiManager::instance->cashAmount, 500);
  // The runs below add up to 0.6, 1.1 and 1.3 s, on top of the frames MoveGuardTo steps. At 1.1 s
  // the panel is still shrinking and so still active; by 1.3 s it is hidden.
  Run(0.6f);
  EXPECT_NEAR(panel.transform().localScale().x, 1.0f, 1e-4f);
  Run(0.5f);  // shown for 1 s, then 0.3 s of scaling down
  EXPECT_TRUE(panel.activeSelf());
  Run(0.2f);
  EXPECT_FALSE(panel.activeSelf());
  Run(0.1f);
  EXPECT_EQ(panel.transform().localScale(), glm::vec3(0.0f));
  EXPECT_EQ(notesInFlight(), 0);
}

TEST_F(ZonesTest, BuyAreaWithMoreCashStartsThePurchase) {
  UiManager::instance->cashAmount = 600;
  MoveGuardTo("/Area1Zone/BuyZone");
  EXPECT_EQ(guard().playerState, PLAYERSTATE::DROPPING);
  // Stored when the payment starts, not when it ends: the guard is still DROPPING at this point.
  EXPECT_EQ(store().GetInt("Area1Zone", 0), 1) << "the holder's flag is stored at once";
  EXPECT_FALSE(Object("/Hud/NoMoneyPanel").activeSelf());
  // Drops the impacts of the entry, so the count below covers one second of payment alone.
  haptics.Clear();
  Run(1.0f);
  // A note every 0.1 s, each removed when its 0.25 s flight lands.
  EXPECT_NEAR(static_cast<double>(haptics.Count(HapticImpact::Light)), 10.0, 1.0);
  // A flight of 0.25 s with a note every 0.1 s overlaps 2.5 times, so two or three notes are in
  // the air at a time.
  EXPECT_GE(notesInFlight(), 2);
  EXPECT_LE(notesInFlight(), 3);
  guard().playerState = PLAYERSTATE::IDLE;  // what the completed purchase does
  haptics.Clear();
  // Longer than one flight of 0.25 s, so notes thrown just before the state changed have landed
  // too, and the count of zero is not a matter of timing.
  Run(0.3f);
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 0u);
  EXPECT_EQ(notesInFlight(), 0);
}

TEST_F(ZonesTest, NotesFlyFromTheGuardToTheZone) {
  UiManager::instance->cashAmount = 600;
  MoveGuardTo("/Area1Zone/BuyZone");
  MoveGuardHome();  // leaving the zone does not stop the payment
  Run(0.1f);
  GameObject* note = nullptr;
  for (GameObject* o : world().roots())
    if (o->name() == "CashNote") note = o;
  ASSERT_NE(note, nullptr);
  // The raw pointer would dangle once the note is removed; the Ref turns empty instead, which ends
  // the loop below and is itself checked.
  Ref<GameObject> watched(note);
  const glm::vec3 zone = Object("/Area1Zone/BuyZone").transform().position();
  float closest = 1e9f;
  // Thirty frames are 0.5 s, twice the flight, so a note that never lands fails the check instead
  // of hanging the test.
  for (int frame = 0; frame < 30 && watched; ++frame) {
    // Measured before stepping, because the step may remove the note. The last reading is
    // therefore from shortly before the landing, hence the tolerance of 0.5.
    closest = std::min(closest, glm::distance(watched->transform().position(), zone));
    Run(1.0f / 60.0f);
  }
  EXPECT_FALSE(watched) << "removed when it lands";
  EXPECT_LT(closest, 0.5f);
}

TEST_F(ZonesTest, BuyStoneMachineNeedsMoreThanThePriceAndShowsNoPanel) {
  UiManager::instance->cashAmount = 800;
  MoveGuardTo("/StoneMachineZone/BuyZone");
  EXPECT_EQ(guard().playerState, PLAYERSTATE::IDLE);
  EXPECT_FALSE(Object("/Hud/NoMoneyPanel").activeSelf());
  EXPECT_TRUE(haptics.impacts().empty());
  // The guard has to leave first, since the purchase is tried on entering the zone.
  MoveGuardHome();
  UiManager::instance->cashAmount = 801;
  MoveGuardTo("/StoneMachineZone/BuyZone");
  EXPECT_EQ(guard().playerState, PLAYERSTATE::DROPPING);
  EXPECT_EQ(store().GetInt("StoneMachineZone", 0), 1);
}

TEST_F(ZonesTest, TheGateCallsOneBusAndAsksForObjectiveTwoFourSecondsLater) {
  // Taken before the guard moves, so the frames spent in MoveGuardTo and MoveGuardHome count
  // towards the four seconds.
  const double calledAt = world().timeExact();
  MoveGuardTo("/Gate");
  EXPECT_FALSE(guard().canSpawn);
  EXPECT_TRUE(IsInvoking(guard(), "CallFunc"));
  MoveGuardHome();
  Run(1.0f);
  MoveGuardTo("/Gate");  // the bus is still on its way: nothing
  // Runs whatever is left up to 4.05 s after the first visit, however much time the moves have
  // used.
  Run(static_cast<float>(calledAt + 4.05 - world().timeExact()));
  EXPECT_EQ(game::ObjectiveManager::instance->currentObjectiveIndex, 2);
  EXPECT_EQ(store().GetInt("Objective 2", 0), 1);
  // A marker value that a second call would overwrite. The second visit came a little over 1 s
  // after the first, so its call would be due a little after 5 s; the run below reaches 5.55 s.
  game::ObjectiveManager::instance->currentObjectiveIndex = 7;
  Run(1.5f);
  EXPECT_EQ(game::ObjectiveManager::instance->currentObjectiveIndex, 7) << "no second call";
}

TEST_F(ZonesTest, TheGateWaitsForTheInmateManager) {
  game::NpcManager::instance->canSpawn = false;
  MoveGuardTo("/Gate");
  // The guard's own flag is not used up by the refusal, so a later visit can still call the bus.
  EXPECT_TRUE(guard().canSpawn);
  EXPECT_FALSE(IsInvoking(guard(), "CallFunc"));
}

struct TagCase {
  const char* tag;
  PLAYERSTATE state;  // after entering a zone of that tag from IDLE
};
void PrintTo(const TagCase& c, std::ostream* os) {
  *os << c.tag;
}

class ZoneTags : public ZonesTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(ZoneTags, SetTheStateOnlyForTheGuardsOwnTags) {
  // One area is retagged for each case, so position and collider stay the same and the tag alone
  // decides the outcome.
  Object("/CoalArea").SetTag(GetParam().tag);
  MoveGuardTo("/CoalArea");
  EXPECT_EQ(guard().playerState, GetParam().state);
  MoveGuardHome();
  EXPECT_EQ(guard().playerState, GetParam().state) << "leaving changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Tags, ZoneTags,
                         ::testing::Values(TagCase{"WorkArea", PLAYERSTATE::SENDING_FOR_WORK},
                                           TagCase{"WorkArea2", PLAYERSTATE::SENDING_FOR_WORK},
                                           TagCase{"Generator", PLAYERSTATE::IDLE},
                                           TagCase{"Trash", PLAYERSTATE::IDLE},
                                           TagCase{"StoneMoney", PLAYERSTATE::IDLE},
                                           TagCase{"Untagged", PLAYERSTATE::IDLE}),
                         [](const auto& p) { return std::string(p.param.tag); });

TEST_F(ZonesTest, ThrowCashThrowsOnlyWhilePaying) {
  Ref<Transform> zone(&Object("/Gate").transform());
  // Called directly, without a zone visit. In the default state it must return before throwing; in
  // DROPPING the note and its impact are there as soon as the call returns.
  guard().ThrowCash(zone);
  EXPECT_TRUE(haptics.impacts().empty());
  guard().playerState = PLAYERSTATE::DROPPING;
  guard().ThrowCash(zone);
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 1u);
  EXPECT_EQ(notesInFlight(), 1);
}

}  // namespace
}  // namespace cb::test
