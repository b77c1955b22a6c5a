// The stone-collect assistant on scenes/stone_collect.yaml: nothing while not hired; hired at
// runtime or brought back by a restart, a whole round (out, stones picked up, unloaded into the
// grinder one note each, home); its zone rules; the timing of picking up and unloading; and the
// stones list staying whole while the guard takes stones too.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/assistants/stone_collect_asst.h"
#include "game/economy/stone_grinder.h"
#include "game/inmates/npc_manager.h"
#include "game/player/stack_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/tween/tween.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

using game::StoneCollectAsst;
using State = StoneCollectAsst::State;

// Both asst() and body() use this path, so the component and the object a test moves are the same
// scene node.
constexpr std::string_view kAsst = "/StoneAsstGroup/StoneAsst";

// The tolerance absorbs the rounding left by adding and subtracting stoneThreshold several times.
// The comparison is strict: a distance of exactly `within` does not count as near.
bool Near(glm::vec3 a, glm::vec3 b, float within = 1e-4f) {
  return glm::distance(a, b) < within;
}

class StoneCollectTest : public GameTest {
 protected:
  // Frames are 1/60 s here, so 0.05 s is three of them: the scene has started, and the assistant
  // is still unhired.
  void SetUp() override {
    Load("stone_collect.yaml");
    Run(0.05f);
  }

  StoneCollectAsst& asst() { return Get<StoneCollectAsst>(kAsst); }
  GameObject& body() { return Object(kAsst); }
  game::NpcManager& npcs() { return *game::NpcManager::instance; }
  game::StoneGrinder& grinder() { return Get<game::StoneGrinder>("/Grinder"); }
  game::StackController& guardStack() { return Get<game::StackController>("/Guard"); }
  NavAgent& agent() { return *asst().navAgent; }
  // Refs rather than plain pointers, because a delivered stone is destroyed and its Ref then tests
  // false, which is how the tests notice a delivery.
  std::vector<Ref<GameObject>> Stones() {
    return {&Object("/Work/Stone0"), &Object("/Work/Stone1"), &Object("/Work/Stone2")};
  }

  // One frame passes after the hire before a test looks at the assistant, so its start-up log
  // lines come out inside this call. A LogCapture that wants them has to exist beforehand.
  void Hire() {
    npcs().HireStoneCollectAsst();
    StepFrames(world(), 1);
  }
  // Hired with no stone listed: it stands at home.
  void HireIdle() {
    // The list is emptied before the hire, because an assistant that starts in its home zone with
    // stones listed sets out within 0.1 s.
    npcs().stones.clear();
    Hire();
    Run(0.1f);
  }
  // Sets the position outright, so no zone between the two places is touched. The two frames let
  // the zone at the new place notice the assistant and act, as the unloading at the grinder does
  // in the first of them.
  void Teleport(glm::vec3 at) {
    body().transform().SetPosition(at);
    StepFrames(world(), 2);
  }
  void TeleportTo(std::string_view path) { Teleport(Object(path).transform().position()); }
  // `n` stones already on the assistant, as picked up.
  std::vector<Ref<GameObject>> Carry(int n) {
    // Mimics finished pick-ups without touching NpcManager's list or playing the flight. With a
    // step of 0.5, three stones sit at heights 0, 0.5 and 1.0 and currentPosition ends at 1.5. The
    // returned order is bottom to top, so the last entry is the first to be unloaded.
    std::vector<Ref<GameObject>> stones;
    for (int i = 0; i < n; ++i) {
      GameObject& stone = world().CreateObject("Carried" + std::to_string(i), &body());
      stone.transform().SetLocalPosition(asst().currentPosition);
      // currentPosition is the slot of the next stone, so it is raised after the stone is placed.
      // Raising it first would leave a gap at the bottom of the stack.
      asst().currentPosition += asst().stoneThreshold;
      asst().stoneStack.emplace_back(&stone);
      stones.emplace_back(&stone);
    }
    return stones;
  }
  // Walking towards the object at `path` (compared on the floor).
  bool HeadingFor(std::string_view path) {
    const glm::vec3 to = Object(path).transform().position();
    const glm::vec3 dest = agent().destination();
    // A live path is required as well as a matching destination, so this turns false after
    // ResetPath() whatever destination the agent still reports.
    return agent().hasPath() &&
           glm::distance(glm::vec2(dest.x, dest.z), glm::vec2(to.x, to.z)) < 0.5f;
  }
  // Frames stepped until `done()` holds, or -1.
  template <class F>
  int FramesUntil(F done, int limit = 240) {
    // The condition is tested before the first step, so one that already holds gives 0.
    // Consecutive calls go on from the same world, so each result is the gap since the previous
    // one. The default limit of 240 is four seconds, and the -1 on running out fails the callers'
    // lower bounds.
    for (int frames = 0; frames <= limit; ++frames) {
      if (done()) return frames;
      StepFrames(world(), 1);
    }
    return -1;
  }
  // A whole round is over: every listed stone went through the grinder and it is back home.
  void ExpectRoundDone(size_t notes) {
    EXPECT_TRUE(npcs().stones.empty());
    EXPECT_TRUE(asst().stoneStack.empty());
    EXPECT_EQ(grinder().cashObjects.size(), notes) << "one note a stone";
    // The total goes up by one a note, and is compared apart from the list of notes because it
    // shows that they have landed.
    EXPECT_EQ(grinder().totalCashGenerated, static_cast<int32_t>(notes));
    EXPECT_TRUE(Near(asst().currentPosition, glm::vec3(0)));
    EXPECT_EQ(asst().state, State::DROPPING);
    // Home is at the origin. The agent stops near its goal rather than exactly on it, hence a
    // whole unit of slack.
    EXPECT_LT(glm::distance(body().transform().position(), glm::vec3(0)), 1.0f) << "home";
    EXPECT_FALSE(agent().hasPath()) << "nothing left to fetch: it stays";
  }
};

// --- hiring ---

TEST_F(StoneCollectTest, NotHiredItDoesNothing) {
  // Standing on a stone is the strictest place to try this: a hired assistant would pick that
  // stone up at once.
  const glm::vec3 onAStone = Object("/Work/Stone0").transform().position();
  body().transform().SetPosition(onAStone);
  Run(8.0f);
  EXPECT_EQ(StoneCollectAsst::instance, nullptr);
  EXPECT_EQ(npcs().stones.size(), 3u);
  for (const Ref<GameObject>& stone : Stones()) EXPECT_EQ(stone->parent(), &Object("/Work"));
  EXPECT_TRUE(grinder().cashObjects.empty());
  EXPECT_TRUE(Near(body().transform().position(), onAStone));
}

TEST_F(StoneCollectTest, HiredAtRuntimeItFetchesEveryStoneAndUnloadsIt) {
  // Taken before the hire, because the delivered stones are destroyed and can no longer be looked
  // up by path.
  std::vector<Ref<GameObject>> stones = Stones();
  LogCapture log;
  Hire();
  EXPECT_EQ(StoneCollectAsst::instance, &asst());
  Run(0.1f);
  EXPECT_TRUE(HeadingFor("/Generator")) << "stones listed while it stands in its home zone";
  // Ample time for the way out, the three pick-ups, the unloading and the way back, so that the
  // checks below see a settled scene.
  Run(16.0f);
  for (const Ref<GameObject>& stone : stones) EXPECT_FALSE(stone);
  ExpectRoundDone(3);
  EXPECT_EQ(log.Count("Stone Calling"), 3u);
  EXPECT_FALSE(asst().animator->GetBool("Carrying"));
}

TEST_F(StoneCollectTest, ARestartWithTheHireStoredBringsItBackToWork) {
  Hire();
  // Hire() is not called again: what the first hire stored has to be enough to show the assistant
  // and restore its count.
  Restart();
  Run(0.1f);
  ASSERT_TRUE(body().activeInHierarchy()) << "its group's flag shows it";
  EXPECT_EQ(npcs().stoneCollectAsstCount, 1);
  EXPECT_EQ(StoneCollectAsst::instance, &asst());
  EXPECT_TRUE(HeadingFor("/Generator"));
  Run(16.0f);
  ExpectRoundDone(3);
}

// --- picking up and unloading ---

TEST_F(StoneCollectTest, StonesPickedUpInARowSettleOneAboveTheOther) {
  std::vector<Ref<GameObject>> stones = Stones();
  Hire();
  for (size_t k = 0; k < stones.size(); ++k) {
    SCOPED_TRACE(k);
    // The stone becomes a child of the assistant at the touch, before it has flown to its place.
    // That moment is caught first, so the checks below see the state between touch and landing.
    ASSERT_GE(FramesUntil([&] { return stones[k]->parent() == &body(); }), 0);
    EXPECT_FALSE(stones[k]->GetComponent<Collider>()->enabled()) << "picked up once";
    // The next slot is reserved at the touch, so a second stone touched while the first still
    // flies gets a height of its own.
    EXPECT_TRUE(Near(asst().currentPosition, asst().stoneThreshold * static_cast<float>(k + 1)))
        << "raised at once";
    EXPECT_EQ(asst().stoneStack.size(), k) << "listed when it lands";
    // The stone in flight still counts as listed: for k = 0 the list holds 3 here and 2 after the
    // landing.
    EXPECT_EQ(npcs().stones.size(), 3u - k);
    const int landing = FramesUntil([&] { return asst().stoneStack.size() == k + 1; });
    // The flight takes about 0.2 s, which is 12 frames. The thirteenth allows for the frame in
    // which the landing is seen.
    EXPECT_GE(landing, 12);
    EXPECT_LE(landing, 13);
    EXPECT_EQ(asst().stoneStack[k].Get(), stones[k].Get());
    EXPECT_EQ(npcs().stones.size(), 2u - k);
    EXPECT_TRUE(asst().animator->GetBool("Carrying"));
  }
  for (size_t k = 0; k < stones.size(); ++k)
    EXPECT_TRUE(Near(stones[k]->transform().localPosition(), glm::vec3(0, 0.5f * k, 0))) << k;
  EXPECT_TRUE(Near(asst().currentPosition, glm::vec3(0, 1.5f, 0)));
  EXPECT_TRUE(grinder().cashObjects.empty()) << "not at the grinder yet";
}

TEST_F(StoneCollectTest, ThreeStonesGoHalfASecondApartThenItWalksHome) {
  HireIdle();
  std::vector<Ref<GameObject>> stones = Carry(3);
  LogCapture log;
  bool shaken = false;
  TeleportTo("/Grinder");  // two frames: the unloading began in the first
  EXPECT_EQ(asst().state, State::DROPPING);
  // A leaving stone is detached as soon as it sets off and destroyed only on arrival, so having no
  // parent means it is on its way.
  EXPECT_EQ(stones[2]->parent(), nullptr) << "the top one leaves first";
  EXPECT_EQ(stones[1]->parent(), &body());
  auto gone = [&](size_t k) {
    // FramesUntil calls this on every frame, so a shake would be caught at whichever frame it
    // began, not just when a stone arrives.
    shaken = shaken || Tweens::IsTweening(Object("/Grinder/Body"));
    return !stones[k];
  };
  // 0.4 s after entering, then one every 0.5 s.
  const int first = FramesUntil([&] { return gone(2); });
  // 0.4 s is 24 frames. Two of them already passed in TeleportTo, so about 22 remain, with a few
  // more allowed for the arrival.
  EXPECT_GE(first, 22);
  EXPECT_LE(first, 25);
  EXPECT_EQ(grinder().cashObjects.size(), 1u);
  EXPECT_EQ(asst().stoneStack.size(), 2u);
  // Counted from the previous stone's arrival: 30 frames are exactly the half second between two
  // stones.
  EXPECT_EQ(FramesUntil([&] { return gone(1); }), 30);
  EXPECT_EQ(FramesUntil([&] { return gone(0); }), 30);
  EXPECT_FALSE(agent().hasPath()) << "still unloading";
  const int home = FramesUntil([&] { return HeadingFor("/Home"); });
  // The way home starts about 0.1 s, or six frames, after the last stone has arrived.
  EXPECT_GE(home, 5);
  EXPECT_LE(home, 7);
  EXPECT_FALSE(shaken) << "the assistant's delivery does not shake the grinder";
  EXPECT_EQ(log.Count("Stone Calling"), 3u);
  EXPECT_FALSE(asst().animator->GetBool("Carrying")) << "refreshed while in the grinder's zone";
  // The last note is still flying when the assistant turns home. This wait lets it land before the
  // total is read.
  Run(0.3f);
  EXPECT_EQ(grinder().cashObjects.size(), 3u);
  EXPECT_EQ(grinder().totalCashGenerated, 3) << "every note landed";
  EXPECT_TRUE(Near(asst().currentPosition, glm::vec3(0)));
  EXPECT_EQ(asst().state, State::DROPPING) << "never set back";
}

TEST_F(StoneCollectTest, PassingTheGrinderAgainWhileUnloadingAddsNoDelivery) {
  HireIdle();
  Carry(3);
  LogCapture log;
  TeleportTo("/Grinder");
  // Out of the grinder's zone and back in takes a few frames, well before the first stone arrives
  // at 0.4 s, so the second entry falls in the middle of the running unloading.
  Teleport(glm::vec3(30, 0, 10));
  TeleportTo("/Grinder");
  // Three stones need 0.4 + 0.5 + 0.5 = 1.4 s, so a second, overlapping delivery would have had
  // time to show up in the counts.
  Run(2.0f);
  EXPECT_EQ(log.Count("Stone Calling"), 3u) << "each stone called once";
  EXPECT_TRUE(Near(asst().currentPosition, glm::vec3(0))) << "the top lowered once a stone";
  EXPECT_TRUE(asst().stoneStack.empty());
  EXPECT_EQ(grinder().cashObjects.size(), 3u);
}

TEST_F(StoneCollectTest, AStoneTouchedWhileUnloadingGoesInWithTheRest) {
  HireIdle();
  Carry(1);
  TeleportTo("/Grinder");
  // Leaves the first stone on its way. The late one, touched now and landing about 0.2 s later, is
  // on the stack before the next stone is due.
  Run(0.1f);
  GameObject& late = world().CreateObject("Late");  // a stone lying inside the grinder's zone
  late.SetTag("CoalStone");
  late.transform().SetPosition(Object("/Grinder").transform().position());
  late.AddComponent<Collider>().isTrigger = true;
  npcs().stones.emplace_back(&late);
  // The delivery destroys the object, so `late` must not be used after the run below. The Ref can
  // still be asked whether the stone exists.
  const Ref<GameObject> stone = &late;
  Run(1.2f);
  EXPECT_FALSE(stone) << "landed before the next pass, so it was delivered too";
  EXPECT_EQ(grinder().cashObjects.size(), 2u);
  EXPECT_TRUE(npcs().stones.empty());
  EXPECT_TRUE(asst().stoneStack.empty());
  EXPECT_TRUE(Near(asst().currentPosition, glm::vec3(0)));
  EXPECT_TRUE(HeadingFor("/Home"));
}

// --- the zone rules ---

struct ZoneCase {
  // Also the suffix of the test's name, so it must be unique and made of letters and digits, as
  // GoogleTest requires.
  const char* name;
  const char* zone;       // where it is teleported in
  bool listed;            // a stone in NpcManager's stones on entering
  bool carried;           // a stone on its stack on entering
  bool sentOnEntry;       // heading for the generator after entering
  bool listLater;         // a stone listed while it stays (its path reset first)
  bool sentWhileStaying;  // heading for the generator again while staying
};
// GoogleTest finds this by argument type when it prints a parameter. Without it a failure would
// show the struct's raw bytes.
void PrintTo(const ZoneCase& c, std::ostream* os) {
  *os << c.name;
}

class ZoneRule : public StoneCollectTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ZoneRule, SendsItOutOrLeavesItStanding) {
  const ZoneCase& c = GetParam();
  HireIdle();
  ASSERT_FALSE(agent().hasPath()) << "nothing to fetch: it stays at home";
  // No frame is stepped between listing the stone and the teleport, so the home zone, which would
  // also send the assistant out, has no chance to react to it.
  if (c.listed) npcs().stones.emplace_back(&Object("/Work/Stone0"));
  if (c.carried) Carry(1);
  TeleportTo(c.zone);
  EXPECT_EQ(HeadingFor("/Generator"), c.sentOnEntry);
  // Drops the path won on entering, so the second check can pass only if staying in the zone sends
  // the assistant out anew.
  agent().ResetPath();
  if (c.listLater) npcs().stones.emplace_back(&Object("/Work/Stone0"));
  StepFrames(world(), 2);
  EXPECT_EQ(HeadingFor("/Generator"), c.sentWhileStaying);
  EXPECT_TRUE(grinder().cashObjects.empty());
  EXPECT_EQ(asst().state, State::IDLE);
}

// Entering a check zone counts listed and carried stones alike, while staying counts listed ones
// only, hence the true then false of OnlyCarried. The grinder's zone does not send out an
// assistant with an empty stack, even with a stone listed.
INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneRule,
    ::testing::Values(ZoneCase{"NoStonesAnywhere", "/Check2", false, false, false, false, false},
                      ZoneCase{"AStoneListed", "/Check2", true, false, true, false, true},
                      ZoneCase{"OnlyCarried", "/Check2", false, true, true, false, false},
                      ZoneCase{"ListedWhileStaying", "/Check2", false, false, false, true, true},
                      ZoneCase{"GrinderEmptyHanded", "/Grinder", true, false, false, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

// --- sharing the stones with the guard ---

TEST_F(StoneCollectTest, AStoneTouchedByBothAtOnceGoesToOne) {
  HireIdle();
  // HireIdle() emptied the list, so the stones are put back for the count below to mean something.
  npcs().stones = Stones();
  const Ref<GameObject> stone = &Object("/Work/Stone0");
  const glm::vec3 at = stone->transform().position();
  Object("/Guard").transform().SetPosition(at);
  // Both bodies are moved before a frame is stepped, so they reach the stone in the same frame and
  // neither has a head start.
  body().transform().SetPosition(at);
  StepFrames(world(), 2);
  Run(0.3f);
  const size_t onGuard = guardStack().stoneStack.size();
  const size_t onAsst = asst().stoneStack.size();
  // Which of the two wins is left open. What must hold is that the stone ends up on one stack,
  // under that stack's owner, and off the list.
  EXPECT_EQ(onGuard + onAsst, 1u);
  EXPECT_EQ(stone->parent(), onGuard == 1 ? &Object("/Guard") : &body());
  EXPECT_EQ(npcs().stones.size(), 2u);
  for (const Ref<GameObject>& listed : npcs().stones) EXPECT_NE(listed.Get(), stone.Get());
}

TEST_F(StoneCollectTest, TheGuardTakesOneAndTheAssistantDeliversTheRest) {
  const Ref<GameObject> taken = &Object("/Work/Stone1");
  // The guard stands on the middle stone before the hire, so he has it before the assistant can
  // walk there.
  Object("/Guard").transform().SetPosition(taken->transform().position());
  Hire();
  Run(0.5f);
  ASSERT_EQ(guardStack().stoneStack.size(), 1u);
  EXPECT_EQ(guardStack().stoneStack[0].Get(), taken.Get());
  EXPECT_EQ(npcs().stones.size(), 2u) << "the guard's stone left the list when it landed";
  Run(16.0f);
  EXPECT_TRUE(taken) << "still on the guard";
  EXPECT_EQ(taken->parent(), &Object("/Guard"));
  // Two notes and an empty list: the guard's stone must not stay listed, or the assistant would
  // keep being sent out for it.
  ExpectRoundDone(2);
}

TEST_F(StoneCollectTest, SentOutForStoneOffItsRouteItComesBackFromTheGenerator) {
  Object("/Work").transform().SetPosition({8, 0, 12});  // listed, but nowhere on its way
  StepFrames(world(), 2);
  Hire();
  const glm::vec3 generator = Object("/Generator").transform().position();
  // Height is left out, since the body and the marker need not share a y.
  const auto distanceTo = [&](glm::vec3 p) {
    const glm::vec3 d = body().transform().position() - p;
    return glm::length(glm::vec2(d.x, d.z));
  };
  // 600 frames are ten seconds for the walk, far above the default limit, which covers shorter
  // waits.
  ASSERT_GE(FramesUntil([&] { return distanceTo(generator) < 1.0f; }, 600), 0);
  EXPECT_GE(FramesUntil([&] { return HeadingFor("/Home"); }, 120), 0)
      << "back home rather than waiting at the generator for ever";
  // Into its home zone, where the stones still listed send it out again.
  EXPECT_GE(FramesUntil([&] { return distanceTo(glm::vec3(0)) < 2.5f; }, 600), 0);
  EXPECT_EQ(npcs().stones.size(), 3u);
  EXPECT_TRUE(grinder().cashObjects.empty());
}

// --- bad scenes ---

TEST_F(StoneCollectTest, MissingReferencesAreSaidOnStartAndItStays) {
  // Cleared before the hire, because the reference is checked when the assistant starts.
  asst().generator = Ref<Transform>();
  LogCapture log;
  Hire();
  Run(1.0f);
  EXPECT_TRUE(
      log.Contains("/StoneAsstGroup/StoneAsst: a StoneCollectAsst without a generator "
                   "never sets out"));
  EXPECT_FALSE(agent().hasPath());
  EXPECT_EQ(npcs().stones.size(), 3u);
}

TEST_F(StoneCollectTest, AGrinderZoneWithoutAGrinderIsSaidAndTheStonesStay) {
  HireIdle();
  GameObject& fake = world().CreateObject("FakeGrinder");
  fake.SetTag("StoneGrinder");
  // The object has the tag and the trigger of a grinder zone but no StoneGrinder component, which
  // separates what is recognised by tag from what does the work.
  fake.transform().SetPosition(glm::vec3(-10, 0, -20));
  fake.AddComponent<Collider>().isTrigger = true;
  Carry(2);
  LogCapture log;
  StepFrames(world(), 1);
  Teleport(glm::vec3(-10, 0, -20));
  // A real delivery would have taken the first stone by 0.4 s, so two stones left after 0.6 s
  // means that none was let go.
  Run(0.6f);
  EXPECT_TRUE(
      log.Contains("/FakeGrinder: a StoneGrinder zone without a StoneGrinder (none on it or its "
                   "parents)"));
  EXPECT_EQ(asst().stoneStack.size(), 2u);
}

}  // namespace
}  // namespace cb::test
