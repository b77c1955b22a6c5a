// The fight assistant in scenes/fight_assistant.yaml: the 2 s watch, being sent to the fight that
// began last, breaking up every fight its zone touches (also one that begins beside it), the hit
// that only lands once, and the hire that shows it: not hired it does nothing, hired during play
// or brought back by a restart it works. Most fights are started here by hand, the way a yard
// inmate's own fight starts them, so the tests choose when and where; Loner fights for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include <glm/glm.hpp>

#include "game/assistants/fight_assistant.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "platform/routine/routine.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

using game::FgihtAssistant;
using game::NpcManager;
using game::NpcPrisoner;

constexpr float kFrame = 1.0f / 60.0f;
constexpr std::string_view kAssistant = "/FightAsstGroup/FightAsst";

// The fixture's helpers; the hire is up to the test classes.
class FightAssistantFixture : public GameTest {
 protected:
  FgihtAssistant& assistant() { return Get<FgihtAssistant>(kAssistant); }
  NavAgent& agent() { return Get<NavAgent>(kAssistant); }
  Animator& anim(std::string_view path) { return Get<Animator>(path); }
  NpcManager& npcs() { return *NpcManager::instance; }
  NpcPrisoner& Inmate(std::string_view path) { return Get<NpcPrisoner>(path); }
  bool Listed(std::string_view path) {
    const GameObject* o = &Object(path);
    return std::ranges::any_of(npcs().fightingPrisoners,
                               [o](const Ref<GameObject>& r) { return r.Get() == o; });
  }
  // What a yard inmate's Fight does, minus the alert and the camera.
  void StartFight(std::string_view path) {
    Inmate(path).canBeHit = true;
    anim(path).SetBool("Fight", true);
    npcs().fightingPrisoners.emplace_back(&Object(path));
  }
  float DistanceTo(std::string_view path) {
    return glm::length(Object(kAssistant).transform().position() -
                       Object(path).transform().position());
  }
  // The fighter at `path` is hit within `seconds` and back at its activity 1.7 s later.
  void ExpectBrokenUp(std::string_view path, float seconds) {
    ASSERT_TRUE(RunUntil([&] { return !Inmate(path).canBeHit; }, seconds)) << path;
    EXPECT_TRUE(RunUntil([&] { return !Listed(path); }, 1.8f)) << path;
  }
};

// Hired in an earlier run: the start-up shows the assistant and its watch begins at once.
class FightAssistantTest : public FightAssistantFixture {
 protected:
  void SetUp() override {
    store().SetInt("FightAsstGroup", 1);
    Load("fight_assistant.yaml");
    Run(kFrame);
  }
};

TEST_F(FightAssistantTest, StartGivesTheAgentItsSpeedAndBeginsTheWatchFree) {
  EXPECT_TRUE(Object(kAssistant).activeInHierarchy());
  EXPECT_FLOAT_EQ(agent().speed, 5.0f);
  EXPECT_TRUE(assistant().checkAgain);
  EXPECT_EQ(assistant().animator.Get(), &anim(kAssistant));
  EXPECT_EQ(assistant().navAgent.Get(), &agent());
}

TEST_F(FightAssistantTest, NoFightsMeansNoWalkAndNoLog) {
  LogCapture log;
  const glm::vec3 home = Object(kAssistant).transform().position();
  Run(7.0f);
  EXPECT_EQ(log.Count("Checking"), 0u);
  EXPECT_TRUE(assistant().checkAgain);
  EXPECT_NEAR(glm::length(Object(kAssistant).transform().position() - home), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(anim(kAssistant).GetFloat("Blend"), 0.0f);
}

// The watch passes at 0, 2, 4 s; a fight begun at 0.5 s is seen at 2 s, not before.
TEST_F(FightAssistantTest, AFightIsTakenOnTheNextPassAndBrokenUpOnTouch) {
  Run(0.5f);
  StartFight("/Far");
  LogCapture log;
  Run(1.0f);
  EXPECT_TRUE(assistant().checkAgain) << "sent before the watch's next pass";
  Run(0.6f);
  EXPECT_FALSE(assistant().checkAgain);
  EXPECT_EQ(log.Count("Checking"), 1u);
  EXPECT_TRUE(agent().hasPath());
  EXPECT_GT(anim(kAssistant).GetFloat("Blend"), 0.0f) << "Blend follows the walk";

  ASSERT_TRUE(RunUntil([&] { return !Inmate("/Far").canBeHit; }, 10.0f)) << "never touched";
  const double hitAt = world().timeExact();
  EXPECT_LT(DistanceTo("/Far"), 2.5f);
  EXPECT_TRUE(anim(kAssistant).GetTrigger("Hit"));
  EXPECT_FALSE(anim("/Far").GetBool("Fight"));
  EXPECT_TRUE(anim("/Far").GetTrigger("Fall"));
  EXPECT_TRUE(Listed("/Far")) << "still down until 1.7 s after the hit";
  EXPECT_FALSE(assistant().checkAgain);

  ASSERT_TRUE(RunUntil([&] { return !Listed("/Far"); }, 3.0f));
  EXPECT_NEAR(world().timeExact() - hitAt, FgihtAssistant::kFightSeconds, 0.05);
  EXPECT_TRUE(assistant().checkAgain);
  EXPECT_NEAR(Inmate("/Far").timer, NpcPrisoner::kFightInterval, 0.05f) << "re-armed";
}

// Near begins first, Far last: the assistant heads for Far and breaks Near up on the way.
TEST_F(FightAssistantTest, SentToTheLastFightAndBreaksUpOthersOnTheWay) {
  StartFight("/Near");
  StartFight("/Far");
  LogCapture log;
  Run(2.1f);
  EXPECT_EQ(log.Count("Checking"), 2u) << "one line per fighter that can be hit";
  EXPECT_NEAR(glm::length(agent().destination() - glm::vec3(0, 0, 10)), 0.0f, 0.3f);
  ASSERT_TRUE(RunUntil([&] { return !Inmate("/Far").canBeHit; }, 10.0f));
  EXPECT_FALSE(Inmate("/Near").canBeHit) << "touched on the way";
  ASSERT_TRUE(RunUntil([&] { return npcs().fightingPrisoners.empty(); }, 3.0f));
  EXPECT_TRUE(assistant().checkAgain);
}

// A fight far off the path, already broken up by the guard: the assistant arrives, hits nothing
// and stays sent until it touches a fight.
TEST_F(FightAssistantTest, AFighterHitByTheGuardFirstLeavesTheAssistantSent) {
  StartFight("/Aside");
  Run(2.1f);
  ASSERT_FALSE(assistant().checkAgain) << "not sent on the pass at 2 s";
  Inmate("/Aside").canBeHit = false;  // the guard's FightResolve
  Run(6.0f);
  EXPECT_LT(DistanceTo("/Aside"), 2.5f) << "it went there all the same";
  EXPECT_FALSE(assistant().checkAgain);
  EXPECT_TRUE(Listed("/Aside")) << "only the guard's own wait sends it back";

  StartFight("/Near");
  Run(4.0f);
  EXPECT_FALSE(assistant().checkAgain) << "no new assignment while sent";
  EXPECT_TRUE(Inmate("/Near").canBeHit) << "nobody went to Near";
}

// Two touches of the same fighter within 1.7 s: one hit, one GoToDestination, one free again.
TEST_F(FightAssistantTest, AFighterTouchedTwiceIsHitOnce) {
  StartFight("/Aside");
  Ref<NpcPrisoner> fighter(&Inmate("/Aside"));
  assistant().checkAgain = false;
  StartRoutine(assistant(), assistant().FightResolve(fighter));
  EXPECT_TRUE(anim(kAssistant).GetTrigger("Hit"));
  EXPECT_FALSE(Inmate("/Aside").canBeHit);
  Run(0.5f);
  anim(kAssistant).ResetTrigger("Hit");
  StartRoutine(assistant(), assistant().FightResolve(fighter));
  EXPECT_FALSE(anim(kAssistant).GetTrigger("Hit")) << "the second touch hit again";
  Run(1.0f);
  EXPECT_TRUE(Listed("/Aside"));
  Run(0.3f);
  EXPECT_FALSE(Listed("/Aside"));
  EXPECT_TRUE(assistant().checkAgain);
}

// The fighter removed while down: the wait ends without touching it, and the assistant is free.
TEST_F(FightAssistantTest, AFighterRemovedWhileDownFreesTheAssistant) {
  StartFight("/Aside");
  assistant().checkAgain = false;
  StartRoutine(assistant(), assistant().FightResolve(Ref<NpcPrisoner>(&Inmate("/Aside"))));
  world().Destroy(Object("/Aside"));
  Run(2.0f);
  EXPECT_TRUE(assistant().checkAgain);
}

// The latest entry of the list names an inmate that is gone: the assistant is sent to the latest
// fight that still exists rather than nowhere (which would leave it sent for ever).
TEST_F(FightAssistantTest, ALatestFighterThatIsGoneSendsItToTheOneBefore) {
  StartFight("/Near");
  StartFight("/Aside");
  world().Destroy(Object("/Aside"));
  Run(2.1f);
  EXPECT_FALSE(assistant().checkAgain);
  EXPECT_NEAR(glm::length(agent().destination() - glm::vec3(0, 0, 0)), 0.0f, 0.3f);
  ExpectBrokenUp("/Near", 5.0f);
}

// Loner's own fights: the first one the assistant walks to; the second begins where Loner stood
// all along, right beside the assistant, so no zone is entered, and it must end all the same.
TEST_F(FightAssistantTest, ARealFightAndTheNextOneBesideTheAssistantAreBothBrokenUp) {
  Inmate("/Loner").timer = 0.0f;
  ASSERT_TRUE(RunUntil([&] { return Listed("/Loner"); }, 1.0f)) << "Loner did not fight";
  ExpectBrokenUp("/Loner", 12.0f);
  EXPECT_LT(DistanceTo("/Loner"), 2.5f);
  EXPECT_TRUE(assistant().checkAgain);

  Inmate("/Loner").timer = 0.0f;  // its next fight, without the 120 s wait
  ASSERT_TRUE(RunUntil([&] { return Listed("/Loner"); }, 1.0f)) << "Loner did not fight again";
  ExpectBrokenUp("/Loner", 0.1f);
  EXPECT_TRUE(assistant().checkAgain);
}

// Not hired: the assistant is hidden and never starts.
class FightAssistantHireTest : public FightAssistantFixture {
 protected:
  void SetUp() override {
    Load("fight_assistant.yaml");
    Run(kFrame);
  }
};

TEST_F(FightAssistantHireTest, NotHiredItDoesNothingHiredItWorks) {
  StartFight("/Near");
  LogCapture log;
  Run(5.0f);
  EXPECT_FALSE(Object(kAssistant).activeSelf());
  EXPECT_FALSE(assistant().checkAgain) << "the watch began while hidden";
  EXPECT_EQ(log.Count("Checking"), 0u);
  EXPECT_TRUE(Inmate("/Near").canBeHit);

  npcs().HireFightAsst();
  EXPECT_TRUE(Object(kAssistant).activeSelf());
  Run(kFrame);
  EXPECT_FLOAT_EQ(agent().speed, 5.0f);
  EXPECT_FALSE(assistant().checkAgain) << "sent on the first pass, at its start";
  EXPECT_EQ(log.Count("Checking"), 1u);
  ExpectBrokenUp("/Near", 5.0f);
  EXPECT_TRUE(assistant().checkAgain);
}

TEST_F(FightAssistantHireTest, ARestartWithTheHireStoredBringsItBackWorking) {
  npcs().HireFightAsst();
  Run(1.0f);
  Restart();
  Run(kFrame);
  ASSERT_TRUE(Object(kAssistant).activeSelf()) << "the group's flag shows it again";
  EXPECT_TRUE(assistant().checkAgain);
  StartFight("/Far");
  ExpectBrokenUp("/Far", 8.0f);
  EXPECT_TRUE(assistant().checkAgain);
}

// A speed the scene forgot or got wrong: said once, naming the object, and the assistant stands.
class FightAssistantSpeedTest : public FightAssistantFixture,
                                public ::testing::WithParamInterface<float> {};

TEST_P(FightAssistantSpeedTest, ANonPositiveSpeedIsSaidAndLeavesItStanding) {
  Load("fight_assistant.yaml");
  Run(kFrame);
  assistant().moveSpeed = GetParam();
  LogCapture log;
  npcs().HireFightAsst();
  Run(kFrame);
  EXPECT_EQ(agent().speed, 0.0f);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_NE(log.lines()[0].find(kAssistant), std::string::npos) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("moveSpeed"), std::string::npos) << log.lines()[0];
}

INSTANTIATE_TEST_SUITE_P(Speeds, FightAssistantSpeedTest,
                         ::testing::Values(0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()));

}  // namespace
}  // namespace cb::test
