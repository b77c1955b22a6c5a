// The guard's work on inmates in person, on scenes/stack.yaml: the following loops, dressing a
// batch of new inmates one hand-over at a time, waking a resting worker with a hit, and breaking
// up a yard fight (a yard inmate made here, next to the scene's zones).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <glm/glm.hpp>

#include "game/economy/generate_script.h"
#include "game/economy/product_script.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "game/tutorial/objective_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/scene/renderer.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

using game::AiController;
using game::PLAYERSTATE;
using game::StackController;
using AiState = AiController::State;

// Sets up situations around the guard and checks what reaches the inmates, the carried goods, the
// saved objectives and the haptics. LeadTest loads the scene and finds components by object path;
// HitTest and FightTest extend its SetUp with a resting worker and a brawling yard inmate. Tests
// act either by putting the guard on a zone and letting game time pass, or by calling
// StackController directly. The short run after loading has to come first, because Carry takes
// goods off the rack and the following tests read the agents' destinations. Delays are checked
// from both sides, just before and just after the expected moment, so changing a delay in the game
// moves these numbers.
class LeadTest : public GameTest {
 protected:
  void SetUp() override {
    // Marked before Load, so that the scene starts with objective 0 already announced.
    MarkAnnounced(0);
    Load("stack.yaml");
    Run(0.5f);  // the rack is full, the agents are on the mesh
  }

 public:  // for the tables' set-up functions
  using GameTest::Object;
  StackController& stack() { return Get<StackController>("/Guard"); }
  game::PlayerController& guard() { return Get<game::PlayerController>("/Guard"); }
  game::NpcManager& npcs() { return *game::NpcManager::instance; }
  AiController& inmate(int i) { return Get<AiController>("/Inmate" + std::to_string(i)); }
  NavAgent& agent(int i) { return Get<NavAgent>("/Inmate" + std::to_string(i)); }
  // Hands goods from the rack straight to the stack without a visit to the rack's zone. The rack
  // must hold at least n, as the result of TakeTop is not checked.
  void Carry(int n) {
    for (int i = 0; i < n; ++i) stack().AddProduct(Get<game::GenerateScript>("/Rack").TakeTop());
  }
  // Reads the saved flag; an objective that was never stored falls back to 0 and counts as not
  // announced.
  bool Announced(int objective) {
    return store().GetInt("Objective " + std::to_string(objective), 0) == 1;
  }
  // Puts the guard on `path` and steps single frames until `done` holds (at most 10).
  template <class F>
  void TouchUntil(std::string_view path, F done) {
    Object("/Guard").transform().SetPosition(Object(path).transform().position());
    // The condition is tested before each step, so stepping stops in the very frame of the touch
    // and a caller can measure delays from there.
    for (int i = 0; i < 10 && !done(); ++i) StepFrames(world(), 1);
    // A fatal assertion returns from this helper only; the calling test carries on after it.
    ASSERT_TRUE(done()) << "the touch of " << path << " did not act";
  }
};

// --- following ---

TEST_F(LeadTest, FollowersInEitherListAimAtTheGuardAndOthersAreNotLed) {
  // The list is rebuilt so that each of the two lists holds one inmate, which shows that both are
  // walked.
  npcs().prisoners.clear();
  npcs().prisoners.emplace_back(&inmate(0));
  guard().workingPrisoners.emplace_back(&inmate(1));
  inmate(0).state = AiState::FOLLOWING;
  inmate(1).state = AiState::IDLE;
  Object("/Guard").transform().SetPosition(glm::vec3(5, 0, 5));
  StepFrames(world(), 2);
  EXPECT_LT(glm::distance(agent(0).destination(), glm::vec3(5, 0, 5)), 0.3f);
  EXPECT_FALSE(agent(1).hasPath()) << "in a list but not FOLLOWING";

  inmate(1).state = AiState::FOLLOWING;
  Object("/Guard").transform().SetPosition(glm::vec3(-5, 0, 5));
  StepFrames(world(), 2);
  EXPECT_LT(glm::distance(agent(0).destination(), glm::vec3(-5, 0, 5)), 0.3f) << "every frame";
  EXPECT_LT(glm::distance(agent(1).destination(), glm::vec3(-5, 0, 5)), 0.3f)
      << "workingPrisoners are led too";

  // Inmate 0 stays FOLLOWING here, so only the missing list entry can stop the leading. Its agent
  // keeps the last destination it was given, (-5, 0, 5), while inmate 1 goes on to the new one.
  npcs().prisoners.clear();  // jailed, say: no longer led
  Object("/Guard").transform().SetPosition(glm::vec3(5, 0, -5));
  StepFrames(world(), 2);
  EXPECT_LT(glm::distance(agent(0).destination(), glm::vec3(-5, 0, 5)), 0.3f);
  Run(6.0f);
  EXPECT_LT(glm::distance(inmate(1).transform().position(), glm::vec3(5, 0, -5)), 3.0f)
      << "the follower walked up to the guard, 14 m";
}

// Destroying an inmate does not shrink the list: the size stays 2 with one dead reference. The
// loop has to step over that entry and still lead inmate 1 to the guard at the origin.
TEST_F(LeadTest, AListEntryOfAnInmateThatIsGoneIsSkipped) {
  inmate(1).state = AiState::FOLLOWING;
  world().Destroy(Object("/Inmate0"));
  StepFrames(world(), 3);
  EXPECT_EQ(npcs().prisoners.size(), 2u);
  EXPECT_LT(glm::distance(agent(1).destination(), glm::vec3(0)), 0.3f);
}

// --- dressing a batch ---

TEST_F(LeadTest, ABatchOfTwoFollowsTogetherWhenTheSecondIsDressed) {
  // Makes the batch two inmates long. Completing the batch sets this index back to 0, along with
  // droppedClothes.
  npcs().currentQueueIndex = 2;
  Carry(2);
  MoveGuardTo("/Inmate0");
  Run(0.4f);
  EXPECT_TRUE(Object("/Inmate0/Cap").activeSelf());
  EXPECT_TRUE(Object("/Inmate0/Smoke").activeSelf());
  EXPECT_EQ(Get<Renderer>("/Inmate0/Body").material.name, "Orange");
  EXPECT_EQ(Get<Renderer>("/Inmate1/Body").material.name, "Civilian");
  // Counts the inmates dressed in the unfinished batch: 1 after the first hand-over, then back to
  // 0 when the second completes it.
  EXPECT_EQ(stack().droppedClothes, 1);
  EXPECT_EQ(inmate(0).state, AiState::IDLE) << "stays in the queue until the batch is dressed";
  EXPECT_FALSE(inmate(0).canGoToPrison);
  EXPECT_FALSE(Announced(4));

  MoveGuardTo("/Inmate1");
  Run(0.4f);
  EXPECT_TRUE(Announced(4));
  EXPECT_EQ(game::ObjectiveManager::instance->currentObjectiveIndex, 4);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(inmate(i).state, AiState::FOLLOWING) << i;
    EXPECT_TRUE(inmate(i).canGoToPrison) << i;
  }
  EXPECT_EQ(stack().droppedClothes, 0);
  EXPECT_EQ(npcs().currentQueueIndex, 0);
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 4u) << "a landing and a dressing each";
}

// The absolute dot product of two rotations is the cosine of half the angle between them, and the
// absolute value is needed because q and -q are the same rotation. Nine frames are 0.15 s, half of
// the spin; below 0.9 means more than about 52 degrees away. Above 0.9999 means back within about
// 2 degrees.
TEST_F(LeadTest, TheDressingSpinIsAFullTurnInThreeTenths) {
  const glm::quat before = inmate(0).transform().rotation();
  stack().ChangePrisoner(&inmate(0));
  StepFrames(world(), 9);
  EXPECT_LT(std::abs(glm::dot(inmate(0).transform().rotation(), before)), 0.9f) << "mid-turn";
  Run(0.3f);
  EXPECT_GT(std::abs(glm::dot(inmate(0).transform().rotation(), before)), 0.9999f);
}

// The third list entry is never dressed. Two dressings therefore leave droppedClothes at 2 instead
// of resetting it, and the dressed inmates stay IDLE.
TEST_F(LeadTest, AWokenWorkerInTheListKeepsTheBatchFromCompleting) {
  GameObject& worker = world().CreateObject("Worker");
  auto& woken = worker.AddComponent<AiController>();
  npcs().prisoners.emplace_back(&woken);
  stack().ChangePrisoner(&inmate(0));
  stack().ChangePrisoner(&inmate(1));
  EXPECT_EQ(stack().droppedClothes, 2);
  EXPECT_EQ(inmate(0).state, AiState::IDLE);
  EXPECT_FALSE(Announced(4));
}

// --- hitting a resting worker ---

class HitTest : public LeadTest {
 protected:
  void SetUp() override {
    LeadTest::SetUp();
    // With the list emptied, the size checks count just what a hit adds.
    npcs().prisoners.clear();
    inmate(0).clothesChanged = true;  // no hand-over in the way
    inmate(0).state = AiState::Resting;
    Object("/Inmate0/Sleep").SetActive(true);
  }
};

TEST_F(HitTest, TheWorkerFallsThenFollowsInTheGuardsChargeOneAndAHalfSecondsLater) {
  AiController& ai = inmate(0);  // its path changes when it is taken into charge
  NavAgent& nav = agent(0);
  const Animator& animator = Get<Animator>("/Inmate0");
  LogCapture log;
  // The switched-off trigger marks the frame of the hit, so time is measured from it: 1.4 s is
  // still within the 1.5 s fall, and 0.1 s more goes past it.
  TouchUntil("/Inmate0", [&] { return !ai.prisonTrigger->enabled(); });
  EXPECT_TRUE(Get<Animator>("/Guard").GetTrigger("Hit"));
  EXPECT_TRUE(animator.GetTrigger("Fall"));
  EXPECT_FALSE(Object("/Inmate0/Sleep").activeSelf());
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 1u);
  MoveGuardHome();
  Run(1.4f);
  EXPECT_TRUE(npcs().prisoners.empty()) << "still on the floor";
  EXPECT_FALSE(ai.gotHit);
  Run(0.1f);
  ASSERT_EQ(npcs().prisoners.size(), 1u);
  EXPECT_EQ(npcs().prisoners[0].Get(), &ai);
  EXPECT_EQ(ai.gameObject().parent(), &Object("/Managers"));
  EXPECT_FLOAT_EQ(nav.stoppingDistance, 2.0f);
  EXPECT_EQ(ai.state, AiState::FOLLOWING);
  EXPECT_TRUE(ai.gotHit);
  EXPECT_TRUE(ai.canGoToPrison) << "a worker the prison assistant dressed may be jailed too";
  EXPECT_FALSE(animator.GetBool("Resting"));
  EXPECT_EQ(guard().playerState, PLAYERSTATE::LEADING_PRISONERS);
  EXPECT_EQ(log.Count("Prisoner Hit"), 1u);
  EXPECT_TRUE(Announced(10));
  Run(8.0f);
  // The 2 m stopping distance plus 0.6 m of slack.
  EXPECT_LT(glm::distance(ai.transform().position(), glm::vec3(0)), 2.6f)
      << "walked the 22 m up to the guard, stopping 2 m short";
}

TEST_F(HitTest, TwoTouchesDuringTheFallListTheWorkerOnce) {
  MoveGuardTo("/Inmate0");
  // Started by hand because the first touch switches prisonTrigger off. Two seconds outlast both
  // 1.5 s routines, so a double entry would show.
  StartRoutine(stack(), stack().HitRoutine(&inmate(0)));  // a second touch, from another zone
  Run(2.0f);
  EXPECT_EQ(npcs().prisoners.size(), 1u);
}

// Each case starts from the worker that HitTest made ready to be hit and changes one thing. setUp
// is a plain function pointer, so its lambdas cannot capture and reach the fixture through its
// public accessors.
struct NoHitCase {
  const char* name;
  void (*setUp)(HitTest&);
};
void PrintTo(const NoHitCase& c, std::ostream* os) {
  *os << c.name;
}

class NoHit : public HitTest, public ::testing::WithParamInterface<NoHitCase> {};

TEST_P(NoHit, LeavesTheWorkerResting) {
  GetParam().setUp(*this);
  MoveGuardTo("/Inmate0");
  // Longer than the 1.5 s fall, so a hit that had started would have listed the worker by now.
  Run(2.0f);
  EXPECT_TRUE(inmate(0).prisonTrigger->enabled());
  EXPECT_TRUE(npcs().prisoners.empty());
  EXPECT_NE(guard().playerState, PLAYERSTATE::LEADING_PRISONERS);
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 0u);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Worker, NoHit,
    ::testing::Values(
        NoHitCase{
            "CarryingAStone",
            [](HitTest& test) { test.stack().stoneStack.emplace_back(&test.Object("/Stone")); }},
        NoHitCase{"ReadyToWork", [](HitTest& test) { test.inmate(0).readyToWork = true; }},
        NoHitCase{"Working", [](HitTest& test) { test.inmate(0).state = AiState::Working; }},
        NoHitCase{"AlreadyHit", [](HitTest& test) { test.inmate(0).gotHit = true; }}),
    [](const auto& p) { return std::string(p.param.name); });

// --- breaking up a fight ---

class FightTest : public LeadTest {
 protected:
  void SetUp() override {
    LeadTest::SetUp();
    GameObject& yard = world().CreateObject("YardGuy");
    yard.transform().SetPosition(glm::vec3(-25, 0, 25));
    yard.AddComponent<Animator>();
    yard.AddComponent<NavAgent>();
    yard.AddComponent<game::NpcPrisoner>();
    GameObject& zone = world().CreateObject("Zone", &yard);
    zone.SetTag("FightTrigger");
    zone.AddComponent<Collider>().isTrigger = true;
    // The new components get their first frames before the fight is set up, so their start-up
    // comes ahead of the values written below.
    StepFrames(world(), 2);
    fighter().canBeHit = true;
    fighter().checkTimer = false;  // fighting: the clock is spent
    fighter().timer = -3.0f;
    Get<Animator>("/YardGuy").SetBool("Fight", true);
  }
  game::NpcPrisoner& fighter() { return Get<game::NpcPrisoner>("/YardGuy"); }
};

TEST_F(FightTest, TheFirstTouchEndsTheFightAndTheInmateGoesBack1Point7SecondsLater) {
  TouchUntil("/YardGuy/Zone", [&] { return !fighter().canBeHit; });
  EXPECT_FALSE(Get<Animator>("/YardGuy").GetBool("Fight"));
  EXPECT_TRUE(Get<Animator>("/YardGuy").GetTrigger("Fall"));
  EXPECT_TRUE(Get<Animator>("/Guard").GetTrigger("Hit"));
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 1u);
  MoveGuardHome();
  // Going home first makes this a new entry into the zone rather than a continued stay.
  MoveGuardTo("/YardGuy/Zone");  // touched again while canBeHit is clear: nothing
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 1u);
  // The two moves above have already used a few frames, so 1.55 s more still ends short of 1.7 s,
  // and the next 0.15 s passes it.
  Run(1.55f);
  EXPECT_LT(fighter().timer, 0.0f) << "not yet sent back";
  Run(0.15f);
  EXPECT_GT(fighter().timer, 100.0f) << "GoToDestination re-armed the clock";
  EXPECT_TRUE(fighter().checkTimer);
}

// The two flags are opposites: a running tutorial keeps its arrow, and a hidden one loses it.
struct ArrowCase {
  const char* name;
  bool tutorialShown;
  bool arrowHidden;
};
void PrintTo(const ArrowCase& c, std::ostream* os) {
  *os << c.name;
}

class FightArrow : public FightTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(FightArrow, TheTutorialsArrowGoesOnlyWhenTheTutorialIsNotRunning) {
  GameObject& arrow = world().CreateObject("TutorialArrow");
  game::ObjectiveManager::instance->arrow = &arrow;
  Object("/Tutorial").SetActive(GetParam().tutorialShown);
  MoveGuardTo("/YardGuy/Zone");
  // 1.6 s and then 1.8 s lie on either side of the 1.7 s after which the inmate goes back, the
  // moment the arrow may change.
  Run(1.6f);
  EXPECT_TRUE(arrow.activeSelf()) << "not before the inmate goes back";
  Run(0.2f);
  EXPECT_EQ(arrow.activeSelf(), !GetParam().arrowHidden);
}

INSTANTIATE_TEST_SUITE_P(Tutorial, FightArrow,
                         ::testing::Values(ArrowCase{"Running", true, false},
                                           ArrowCase{"Hidden", false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cb::test
