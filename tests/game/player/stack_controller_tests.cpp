// The guard's carried stack on scenes/stack.yaml: taking clothes at a rack up to one per inmate in
// the guard's charge, the hand-over to a waiting inmate, the trash bin, the carrying flag, the
// arrow, and the zones that start the stone and cash work.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/economy/generate_script.h"
#include "game/economy/product_script.h"
#include "game/economy/stone_grinder.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/npc_manager.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "game/state/ui_manager.h"
#include "game/tutorial/objective_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

using game::AiController;
using game::GenerateScript;
using game::PLAYERSTATE;
using game::ProductScript;
using game::StackController;

class StackTest : public GameTest {
 protected:
  void SetUp() override {
    MarkAnnounced(0);
    Load("stack.yaml");
    Run(0.5f);  // the rack is full
  }

 public:  // for the tables' set-up functions
  StackController& stack() { return Get<StackController>("/Guard"); }
  game::PlayerController& guard() { return Get<game::PlayerController>("/Guard"); }
  GenerateScript& rack() { return Get<GenerateScript>("/Rack"); }
  game::NpcManager& npcs() { return *game::NpcManager::instance; }
  AiController& inmate(int i) { return Get<AiController>("/Inmate" + std::to_string(i)); }
  // Puts the guard at `path` without stepping.
  void PlaceGuard(std::string_view path) {
    // Unlike MoveGuardTo no frame passes here, so a test can count frames from the very first one
    // in which the zone is entered.
    Object("/Guard").transform().SetPosition(Object(path).transform().position());
  }
  // Carries `n` items from the rack, bypassing the rack zone.
  void Carry(int n) {
    // TakeTop removes the item from the rack, so `n` must not exceed what the rack holds, five
    // when full. Each AddProduct raises currentPosition by 0.2: three items leave it at 0.6.
    for (int i = 0; i < n; ++i) stack().AddProduct(rack().TakeTop());
  }
  // Frames stepped until `done()` holds (or -1 after `limit` frames).
  int FramesUntil(const std::function<bool()>& done, int limit = 240) {
    // The condition is checked before the step, so 0 means it already held. At 60 frames a second
    // the default limit is 4 s, which keeps a condition that never comes true from hanging the
    // test.
    for (int frames = 0; frames <= limit; ++frames) {
      if (done()) return frames;
      StepFrames(world(), 1);
    }
    return -1;
  }
  // Reads the stored flag, not currentObjectiveIndex, so it still tells that an objective was
  // asked for after a later one has replaced it.
  bool Announced(int objective) {
    return store().GetInt("Objective " + std::to_string(objective), 0) == 1;
  }
};

// --- at the rack ---

TEST_F(StackTest, TwoInmatesTakeTwoItemsAStackingSpeedAndAFrameApartThenObjective3AndIdle) {
  PlaceGuard("/Rack");
  // Synchronises on the first item, so the counts of 19 and 18 frames below do not depend on how
  // long the entry takes to be noticed.
  ASSERT_GE(FramesUntil([&] { return stack().playerStack.size() == 1; }), 0);
  EXPECT_EQ(guard().playerState, PLAYERSTATE::STACKING);
  EXPECT_EQ(rack().myObjects.size(), 4u) << "taken from the top";
  EXPECT_EQ(FramesUntil([&] { return stack().playerStack.size() == 2; }), 19)
      << "0.3 s is 18 frames, then one more";
  EXPECT_FALSE(Announced(3));
  EXPECT_EQ(FramesUntil([&] { return guard().playerState == PLAYERSTATE::IDLE; }), 18);
  EXPECT_TRUE(Announced(3));
  EXPECT_EQ(game::ObjectiveManager::instance->currentObjectiveIndex, 3);
  // Time for three more takes at 0.3 s each; with two inmates in charge and two items carried,
  // none may happen although the guard still stands at the rack.
  Run(1.0f);
  EXPECT_EQ(stack().playerStack.size(), 2u) << "the take is over";
  EXPECT_EQ(haptics.Count(HapticImpact::Soft), 2u);
}

TEST_F(StackTest, TheKthItemGoesToTheStartPlusKThresholdsOnTheGuard) {
  // A start other than zero shows that the heights build on currentPosition: the items must end at
  // 1.2, 1.4 and 1.6.
  stack().currentPosition = glm::vec3(0, 1, 0);
  Carry(3);
  // The items need time to travel to their slots, so local positions are meaningful only after
  // this.
  Run(0.4f);
  for (size_t k = 0; k < 3; ++k) {
    const ProductScript* item = stack().playerStack[k].Get();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->gameObject().parent(), &Object("/Guard"));
    const glm::vec3 wanted(0, 1.0f + 0.2f * static_cast<float>(k + 1), 0);
    EXPECT_LT(glm::distance(item->transform().localPosition(), wanted), 1e-5f) << "item " << k;
  }
  // currentPosition stays at the slot of the topmost item, not at the next free one: AddProduct
  // raises it first and then uses it.
  EXPECT_LT(glm::distance(stack().currentPosition, glm::vec3(0, 1.6f, 0)), 1e-5f);
}

// The guard takes clothes while he carries fewer items than there are inmates in his charge; both
// rows reach that limit, 2 of 2 and 0 of 0.
struct Unavailable {
  const char* name;
  int carried;    // items on the guard already
  int prisoners;  // inmates kept in NpcManager's prisoners
};
void PrintTo(const Unavailable& c, std::ostream* os) {
  *os << c.name;
}

class RackUnavailable : public StackTest, public ::testing::WithParamInterface<Unavailable> {};

TEST_P(RackUnavailable, SaysNotAvailableEveryFrameUntilTheGuardLeaves) {
  Carry(GetParam().carried);
  // Cuts the list down before the rack is entered; 0 empties it, so even a guard with empty hands
  // may take nothing.
  npcs().prisoners.resize(static_cast<size_t>(GetParam().prisoners));
  Run(0.3f);  // the rack refills what was carried
  LogCapture log;
  MoveGuardTo("/Rack");
  StepFrames(world(), 10);
  EXPECT_EQ(guard().playerState, PLAYERSTATE::STACKING);
  // Ten frames are stepped here and the move adds one or two messages of its own, hence 11 or 12.
  // Fewer would mean that the take stopped trying while the guard was still at the rack.
  EXPECT_GE(log.Count("Not Available"), 11u);
  EXPECT_LE(log.Count("Not Available"), 12u);
  MoveGuardHome();
  EXPECT_EQ(guard().playerState, PLAYERSTATE::IDLE);
  // The take is a routine that notices the changed state when it next wakes, so one more message
  // after leaving is allowed, but not one per frame.
  const size_t said = log.Count("Not Available");
  StepFrames(world(), 10);
  EXPECT_LE(log.Count("Not Available"), said + 1) << "the take ends at its next check";
  EXPECT_EQ(stack().playerStack.size(), static_cast<size_t>(GetParam().carried));
  EXPECT_EQ(rack().myObjects.size(), 5u) << "nothing taken";
}

INSTANTIATE_TEST_SUITE_P(Rack, RackUnavailable,
                         ::testing::Values(Unavailable{"EveryInmateHasClothes", 2, 2},
                                           Unavailable{"NoInmates", 0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(StackTest, AnEmptyRackGivesNothingAndTheStateStaysUntilTheGuardLeaves) {
  MoveGuardTo("/BareRack");
  // Over three stacking intervals, so an item handed out late would show up.
  Run(1.0f);
  EXPECT_EQ(guard().playerState, PLAYERSTATE::STACKING);
  EXPECT_TRUE(stack().playerStack.empty());
  MoveGuardHome();
  EXPECT_EQ(guard().playerState, PLAYERSTATE::IDLE);
}

TEST_F(StackTest, ReEnteringQuicklyCanRunTwoTakesAtOnce) {
  // The same two inmates are listed twice, which raises the limit from two to four. Without that
  // the second take would stop at two items and the overlap could not be seen.
  npcs().prisoners.emplace_back(&inmate(0));
  npcs().prisoners.emplace_back(&inmate(1));  // four in the guard's charge
  MoveGuardTo("/Rack");
  // Leaving sets the state to IDLE but does not end the waiting take. The guard is back, and
  // STACKING again, before its 0.3 s are over, so it carries on beside the new one.
  MoveGuardHome();
  MoveGuardTo("/Rack");
  EXPECT_EQ(stack().playerStack.size(), 2u) << "one from each entry";
  // One stacking interval and a little more: each of the two takes adds one item, 2 + 2 = 4.
  Run(0.35f);
  EXPECT_EQ(stack().playerStack.size(), 4u) << "the first take resumed while STACKING again";
}

// --- zones that do nothing while leading a hit worker ---

class WhileLeading : public StackTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WhileLeading, RacksAndBinsDoNothing) {
  // One item suits both zones: it is below the limit of two, so the rack would have something to
  // give, and the bin would have something to take.
  Carry(1);
  guard().playerState = PLAYERSTATE::LEADING_PRISONERS;
  MoveGuardTo(GetParam());
  Run(0.5f);
  EXPECT_EQ(guard().playerState, PLAYERSTATE::LEADING_PRISONERS);
  EXPECT_EQ(stack().playerStack.size(), 1u) << "nothing taken, nothing thrown";
}

// gtest allows no slash in a test name, so the first character of the path is skipped.
INSTANTIATE_TEST_SUITE_P(Zones, WhileLeading, ::testing::Values("/Rack", "/Trash"),
                         [](const auto& p) { return std::string(p.param + 1); });

// --- the trash bin ---

TEST_F(StackTest, TheBinTakesOneItemEveryTenthOfASecondFromTheTopThenIdle) {
  Carry(3);
  // The bin removes entries from playerStack, so copies of the Refs are kept to see when each item
  // itself is gone.
  std::vector<Ref<ProductScript>> items(stack().playerStack.begin(), stack().playerStack.end());
  PlaceGuard("/Trash");
  // At least 1, because no frame has passed since the guard was placed and the state cannot have
  // changed yet.
  ASSERT_GE(FramesUntil([&] { return guard().playerState == PLAYERSTATE::TRASHING; }), 1);
  EXPECT_FALSE(items[2]) << "the top one goes at once";
  EXPECT_TRUE(items[1]);
  // Three items had raised it to 0.6; each one thrown away lowers it by 0.2.
  EXPECT_LT(glm::distance(stack().currentPosition, glm::vec3(0, 0.4f, 0)), 1e-5f);
  MoveGuardHome();  // leaving does not stop the routine
  // A tenth of a second is 6 frames and MoveGuardHome has used two of them, so 4 remain. The next
  // item takes the full 6.
  EXPECT_EQ(FramesUntil([&] { return !items[1]; }), 4) << "0.1 s after, less the two steps";
  EXPECT_TRUE(items[0]);
  EXPECT_EQ(FramesUntil([&] { return !items[0]; }), 6);
  EXPECT_TRUE(stack().playerStack.empty());
  EXPECT_NE(guard().playerState, PLAYERSTATE::TRASHING);
  // Put back by hand, because the guard has left and is no longer TRASHING. Without it the state
  // could not show when the routine reaches its end and sets IDLE.
  guard().playerState = PLAYERSTATE::TRASHING;
  EXPECT_EQ(FramesUntil([&] { return guard().playerState == PLAYERSTATE::IDLE; }), 6)
      << "0.3 s after entering the routine finds the stack empty";
  EXPECT_LT(glm::length(stack().currentPosition), 1e-5f);
}

// --- handing clothes to a new inmate ---

TEST_F(StackTest, AHandedItemLeavesTheStackAtOnceAndLowersTheTopWhenItLands) {
  Carry(2);
  // A copy of the Ref, because the entry leaves playerStack as soon as the item is thrown, while
  // the item lives on until it lands.
  Ref<ProductScript> top = stack().playerStack.back();
  // Read before the hand-over, since the landing lowers it by one.
  const int wanted = npcs().spawnQuantity;
  MoveGuardTo("/Inmate0");
  EXPECT_EQ(stack().playerStack.size(), 1u);
  EXPECT_EQ(top->gameObject().parent(), nullptr) << "thrown from the guard";
  EXPECT_TRUE(inmate(0).clothesChanged);
  EXPECT_FALSE(inmate(0).prisonTrigger->enabled());
  // Two items put it at 0.4. The stack is already one shorter, so between throw and landing
  // playerStack.size() and currentPosition do not agree.
  EXPECT_LT(glm::distance(stack().currentPosition, glm::vec3(0, 0.4f, 0)), 1e-5f)
      << "not lowered while the item flies";

  Carry(1);  // taken while the item is in the air: one step above the vacated slot
  EXPECT_LT(glm::distance(stack().currentPosition, glm::vec3(0, 0.6f, 0)), 1e-5f);
  // Covers the rest of the flight. The landing takes 0.2 off the 0.6 reached by the new item,
  // giving 0.4 again.
  Run(0.3f);
  EXPECT_FALSE(top) << "gone once it landed";
  EXPECT_LT(glm::distance(stack().currentPosition, glm::vec3(0, 0.4f, 0)), 1e-5f);
  EXPECT_EQ(npcs().spawnQuantity, wanted - 1);
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 2u) << "the landing and the dressing";
  Run(0.2f);
  // The item taken during the flight keeps the slot it was given. The stack thus holds items at
  // 0.2 and 0.6 while currentPosition says 0.4: the landing lowers the counter and moves no item.
  EXPECT_LT(
      glm::distance(stack().playerStack.back()->transform().localPosition(), glm::vec3(0, 0.6f, 0)),
      1e-5f);
}

TEST_F(StackTest, AnItemLandsWhereTheInmateStoodWhenItWasThrown) {
  Carry(1);
  Ref<ProductScript> item = stack().playerStack.back();
  MoveGuardTo("/Inmate0");
  // Read after the throw and before the inmate is moved, so this is the spot where it stood when
  // the item left the guard.
  const glm::vec3 target = inmate(0).transform().position();
  inmate(0).transform().SetPosition(target + glm::vec3(5, 0, 0));
  glm::vec3 last = item->transform().position();
  // The position is read before each step, because the item is gone after the step in which it
  // lands. The last reading is one frame short of the target, which is what the 0.15 allows for.
  while (item) {
    last = item->transform().position();
    StepFrames(world(), 1);
  }
  EXPECT_LT(glm::distance(last, target), 0.15f) << "one frame before it landed";
  // The inmate was moved 5 units away, so an item that followed it would end close to it and fail
  // here.
  EXPECT_GT(glm::distance(last, inmate(0).transform().position()), 4.5f);
}

TEST_F(StackTest, AnInmateTouchedTwiceGetsOneItem) {
  Carry(2);
  MoveGuardTo("/Inmate0");
  MoveGuardHome();
  inmate(0).prisonTrigger->SetEnabled(true);  // even with its zone back, it is dressed
  MoveGuardTo("/Inmate0");
  EXPECT_EQ(stack().playerStack.size(), 1u);
  // The item left over is still good for another inmate: the refusal concerned the inmate, not the
  // guard or his stack.
  MoveGuardTo("/Inmate1");
  EXPECT_TRUE(stack().playerStack.empty());
}

struct HandOverCase {
  const char* name;
  // Runs after one item has been carried, so it can take back or alter what the test has prepared.
  // It gets the fixture itself and therefore uses its public helpers.
  std::function<void(StackTest&)> setUp;
};
void PrintTo(const HandOverCase& c, std::ostream* os) {
  *os << c.name;
}

class NoHandOver : public StackTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(NoHandOver, KeepsTheItemsAndTheInmatesZone) {
  Carry(1);
  GetParam().setUp(*this);
  // Counted after setUp, because NothingCarried empties the stack and then expects 0, not 1.
  const size_t carried = stack().playerStack.size();
  MoveGuardTo("/Inmate0");
  Run(0.5f);
  EXPECT_EQ(stack().playerStack.size(), carried);
  // A completed hand-over switches this zone off, so finding it on shows that the inmate can still
  // be served later.
  EXPECT_TRUE(inmate(0).prisonTrigger->enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Inmate, NoHandOver,
    ::testing::Values(HandOverCase{"GuardMayNotCheck",
                                   [](StackTest& test) { test.npcs().canPlayerCheck = false; }},
                      HandOverCase{"NothingCarried",
                                   [](StackTest& test) {
                                     test.stack().playerStack.clear();
                                     // Makes sure the inmate is undressed, so that the empty stack
                                     // is the reason for the refusal and not the clothes.
                                     test.inmate(0).clothesChanged = false;
                                   }},
                      HandOverCase{"AlreadyDressed",
                                   [](StackTest& test) { test.inmate(0).clothesChanged = true; }}),
    [](const auto& p) { return std::string(p.param.name); });

// --- the carrying flag and the arrow ---

TEST_F(StackTest, CarryingIsSetWhileGoodsOrStonesAreCarried) {
  const Animator& animator = Get<Animator>("/Guard");
  // The flag is refreshed as frames pass, so each change of the stacks below is followed by one
  // frame before it is read.
  StepFrames(world(), 1);
  EXPECT_FALSE(animator.GetBool("Carrying"));
  Carry(1);
  StepFrames(world(), 1);
  EXPECT_TRUE(animator.GetBool("Carrying"));
  // Goods are swapped for a stone with no frame in between, so the second reading of true comes
  // from stoneStack alone.
  stack().playerStack.clear();
  stack().stoneStack.emplace_back(&Object("/Stone"));
  StepFrames(world(), 1);
  EXPECT_TRUE(animator.GetBool("Carrying"));
  stack().stoneStack.clear();
  StepFrames(world(), 1);
  EXPECT_FALSE(animator.GetBool("Carrying"));
}

TEST_F(StackTest, TurnOffPanelHidesTheArrowOnlyOnceTheHitObjectiveWasShown) {
  stack().TurnOffPanel();
  // The objective has not been marked yet, so the first call must leave the arrow alone; marking
  // it is the one thing that changes before the second call.
  EXPECT_TRUE(Object("/Guard/Arrow").activeSelf());
  MarkAnnounced(10);
  stack().TurnOffPanel();
  EXPECT_FALSE(Object("/Guard/Arrow").activeSelf());
}

// --- stones and cash ---

TEST_F(StackTest, TheGrinderWithoutStonesDoesNothingWithStonesItUnloads) {
  // With objective 10 marked, TurnOffPanel is able to hide the arrow, which makes the arrow a
  // witness of whether the grinder entry got as far as calling it.
  MarkAnnounced(10);
  MoveGuardTo("/Grinder");
  EXPECT_EQ(guard().playerState, PLAYERSTATE::IDLE);
  EXPECT_TRUE(Object("/Guard/Arrow").activeSelf());
  MoveGuardHome();
  // The entry in the list is what the grinder zone looks at; the stone need not have been picked
  // up by touch.
  stack().stoneStack.emplace_back(&Object("/Stone"));
  MoveGuardTo("/Grinder");
  EXPECT_EQ(guard().playerState, PLAYERSTATE::DROPPING);
  EXPECT_FALSE(Object("/Guard/Arrow").activeSelf()) << "TurnOffPanel ran";
}

TEST_F(StackTest, ThePileEntryPaysTheGrinderOut) {
  // Called directly, so there is cash on the pile without any stones having been ground.
  Get<game::StoneGrinder>("/Grinder").CashGen();
  Run(0.3f);
  MoveGuardTo("/Grinder/Pile");
  EXPECT_EQ(game::UiManager::instance->cashAmount, 1010);
  // The payout must reach the store as well as the running total, and both must agree.
  EXPECT_EQ(store().GetInt("Cash", 0), 1010);
}

TEST_F(StackTest, AStoneIsTouchedOnceAndAsksForObjective8WhileTheTutorialRuns) {
  const Collider& stone = Get<Collider>("/Stone");  // picked up, it moves under the guard
  MoveGuardTo("/Stone");
  EXPECT_FALSE(stone.enabled());
  // This key is written when the tutorial step is triggered; the next test, with the tutorial
  // hidden, expects it to be absent altogether.
  EXPECT_EQ(store().GetInt("canShowTutorial", 0), 1);
  EXPECT_TRUE(Announced(8));
  EXPECT_EQ(game::ObjectiveManager::instance->currentObjectiveIndex, 8);
}

TEST_F(StackTest, AStoneWithTheTutorialHiddenAsksForNothing) {
  // Hidden before the touch. The stone is still used up, since its collider goes off either way;
  // what falls away is the stored key and the objective.
  Object("/Tutorial").SetActive(false);
  const Collider& stone = Get<Collider>("/Stone");
  MoveGuardTo("/Stone");
  EXPECT_FALSE(stone.enabled());
  EXPECT_FALSE(store().HasKey("canShowTutorial"));
  EXPECT_FALSE(Announced(8));
}

// --- zones the scene got wrong ---

class ZoneWithoutItsComponent : public StackTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(ZoneWithoutItsComponent, IsSaidInTheLogNamingTheZone) {
  stack().stoneStack.emplace_back(&Object("/Stone"));  // so the grinder entry looks further
  GameObject& zone = world().CreateObject("Odd");
  zone.SetTag(GetParam());
  zone.transform().SetPosition(glm::vec3(-30, 0, 30));
  // The zone has the tag and a trigger collider but not the component its tag promises, so the
  // guard's entry is noticed and the lookup then fails.
  zone.AddComponent<Collider>().isTrigger = true;
  // Gives the new zone a frame in the world before the guard enters it.
  StepFrames(world(), 1);
  LogCapture log;
  MoveGuardTo("/Odd");
  bool said = false;
  // The line has to begin with the path of the zone and also name the tag, so that whoever reads
  // the log can find the object and see what it was meant to be.
  for (const std::string& line : log.lines())
    said = said || (line.rfind("/Odd:", 0) == 0 && line.find(GetParam()) != std::string::npos);
  EXPECT_TRUE(said) << "no log line naming /Odd";
  // Nothing may have been started: a state of STACKING or DROPPING would leave the guard in work
  // that has no rack or grinder behind it.
  EXPECT_NE(guard().playerState, PLAYERSTATE::STACKING);
  EXPECT_NE(guard().playerState, PLAYERSTATE::DROPPING);
}

INSTANTIATE_TEST_SUITE_P(Tags, ZoneWithoutItsComponent,
                         ::testing::Values("PrisonerTrigger", "FightTrigger", "Generator",
                                           "StoneGrinder", "StoneMoney"),
                         [](const auto& p) { return std::string(p.param); });

TEST_F(StackTest, AGuardWithoutAPlayerControllerSaysSoAndStillCarries) {
  // Created before the component is added, because the message comes during the first frame of the
  // new object.
  LogCapture log;
  GameObject& other = world().CreateObject("Carrier");
  auto& lone = other.AddComponent<StackController>();
  StepFrames(world(), 1);
  EXPECT_TRUE(log.Contains("/Carrier: a StackController without a PlayerController beside it"));
  // The rack of the scene supplies the item, but the carrier is an object of its own, so
  // AddProduct and the frame after it must work without any player state.
  lone.AddProduct(rack().TakeTop());
  StepFrames(world(), 1);
  EXPECT_EQ(lone.playerStack.size(), 1u);
}

}  // namespace
}  // namespace cb::test
