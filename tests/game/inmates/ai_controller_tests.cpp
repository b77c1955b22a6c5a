// The worker inmate: the gate fee, sleeping in a cell, the work period with its bar and its
// stones, and the zones it ignores.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/state/ui_manager.h"
#include "game/tutorial/objective_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/tween/preset_tween.h"
#include "platform/ui/ui_elements.h"
#include "tests/game/inmates/inmates_test.h"

namespace cb::test {
namespace {

using game::AiController;
using game::CellInfo;
using State = AiController::State;

constexpr glm::vec4 kGreen{0, 1, 0, 1};
constexpr glm::vec4 kYellow{1, 0.92f, 0.016f, 1};
constexpr glm::vec4 kRed{1, 0, 0, 1};

// Compares exactly, so a colour blended between two of these reads as "other" and fails the check.
const char* ColourName(const glm::vec4& c) {
  if (c == kGreen) return "green";
  if (c == kYellow) return "yellow";
  if (c == kRed) return "red";
  return "other";
}

// --- the gate ---

class GateTest : public InmatesTest {
 protected:
  // Makes an inmate short of the gate without calling a bus. The flags and queue numbers are
  // written before the next frame runs, so its first steps already see a newcomer that owes the
  // fee and has queue number 2.
  AiController& Newcomer() {
    GameObject& made =
        world().Instantiate(*npcs().prisonerTemplate, {-20, 0, -15}, glm::quat(1, 0, 0, 0));
    AiController& ai = *made.GetComponent<AiController>();
    ai.isnew = ai.giveMoney = true;
    ai.currentQueueIndex = ai.assignedQueue = 2;
    return ai;
  }
  size_t icons() { return Object("/Hud/Icons").childCount(); }
};

// The test expects 1,000 in hand at the start: one fee of 50 makes 1,050. Crossing the gate clears
// giveMoney, while the amount is checked 1.05 s later, when the fee's tween has run out.
TEST_F(GateTest, ANewcomerPaysFiftyOnceWithFiveCollectAnimations) {
  AiController& ai = Newcomer();
  ASSERT_TRUE(RunUntil([&] { return !ai.giveMoney; }, 3.0f)) << "crossed the gate";
  EXPECT_EQ(store().GetInt("PrisonerGiveCash", 0), 1);
  EXPECT_EQ(icons(), 5u);
  Run(1.05f);
  EXPECT_EQ(game::UiManager::instance->cashAmount, 1050);
  EXPECT_EQ(Get<Label>("/Hud/CashText").text, "1,050");
  EXPECT_EQ(store().GetInt("Cash", 0), 1050) << "the fee is stored when its tween ends";
  ASSERT_TRUE(RunUntil([&] { return ai.reached; }, 4.0f));

  // giveMoney is already false, so this second crossing has nothing to trigger a fee.
  ai.transform().SetPosition({-20, 0, -15});  // back through the gate
  Run(3.0f);
  EXPECT_EQ(game::UiManager::instance->cashAmount, 1050) << "a second pass pays nothing";
}

// The second newcomer is half a second behind, so its fee starts while the first is still being
// counted up. 1,000 + 50 + 50 gives 1,100; a tween that ran to a total read from the half-counted
// amount would lose part of a fee.
TEST_F(GateTest, OverlappingFeesAllCount) {
  AiController& first = Newcomer();
  Run(0.5f);
  AiController& second = Newcomer();
  ASSERT_TRUE(RunUntil([&] { return !first.giveMoney && !second.giveMoney; }, 4.0f));
  Run(1.05f);
  EXPECT_EQ(game::UiManager::instance->cashAmount, 1100) << "no fee overwrites another";
  EXPECT_EQ(store().GetInt("Cash", 0), 1100);
}

// --- sleeping in a cell ---

class SleepTest : public InmatesTest {
 protected:
  CellInfo& cellB() { return Get<CellInfo>("/CellB"); }
  // Jails an inmate in CellB and runs until it lies down; the time it did.
  double JailAndLie(AiController& ai) {
    // Lying down has to happen within 1 s; the time returned is the zero point from which the
    // sleep is measured.
    Jail(ai, cellB());
    EXPECT_TRUE(RunUntil([&] { return ai.state == State::Resting; }, 1.0f));
    return world().timeExact();
  }
};

TEST_F(SleepTest, AJailedInmateSleepsForTheSleepTimeThenStandsReady) {
  AiController& ai = MakeInmate(At("/CellB/Ready0"));
  const double lay = JailAndLie(ai);
  EXPECT_FALSE(ai.navAgent->enabled());
  EXPECT_TRUE(ai.animator->GetBool("Laying"));
  const Image& bar = *ai.fillBar;
  struct Moment {
    float after;
    float fill;
  };
  // The bar fills with time slept over a 15 s sleep: 7.5 s gives 7.5 / 15 = 0.5, and 14.9 s gives
  // about 0.993, still asleep.
  for (const Moment m : {Moment{0.5f, 0.5f / 15}, Moment{7.5f, 0.5f}, Moment{14.9f, 14.9f / 15}}) {
    SCOPED_TRACE(m.after);
    RunTo(lay + m.after);
    EXPECT_NEAR(bar.fillAmount, m.fill, 0.01f);
    EXPECT_STREQ(ColourName(bar.color), "green");
    EXPECT_TRUE(bar.gameObject().activeSelf());
    EXPECT_TRUE(ai.sleepParticles->activeSelf()) << "Zzz over the sleeper";
    EXPECT_FALSE(ai.readyToWork);
  }
  RunTo(lay + 15.1);
  EXPECT_EQ(ai.state, State::IDLE);
  EXPECT_TRUE(ai.readyToWork);
  EXPECT_FALSE(bar.gameObject().activeSelf());
  EXPECT_FALSE(ai.sleepParticles->activeSelf()) << "awake";
  EXPECT_FALSE(ai.animator->GetBool("Laying"));
  EXPECT_TRUE(cellB().canOpen);
  EXPECT_TRUE(Get<PresetTween>("/CellB/Model/Door").IsPlaying("Open"));
  Run(0.1f);
  EXPECT_TRUE(ai.prisonTrigger->enabled());
  Run(3.0f);
  EXPECT_LT(glm::distance(ai.transform().position(), At("/CellB/Ready0")), 0.8f);
}

// One inmate leaves the cell open; the second fills it, which shows the full sign, shuts the door
// and stores objective 5. Then 15.5 s from the second lying down covers both 15 s sleeps, since
// the first began earlier.
TEST_F(SleepTest, TheSecondInmateClosesTheCellAndAnnouncesObjectiveFive) {
  CellInfo& cell = cellB();
  AiController& first = MakeInmate(At("/CellB/Ready0"));
  JailAndLie(first);
  EXPECT_FALSE(cell.isFull);
  EXPECT_FALSE(cell.maxText->activeSelf());
  EXPECT_FALSE(store().HasKey("Objective 5"));
  AiController& second = MakeInmate(At("/CellB/Ready1"));
  JailAndLie(second);
  EXPECT_TRUE(cell.isFull);
  EXPECT_TRUE(cell.maxText->activeSelf());
  EXPECT_EQ(Object("/CellB/Model/Door").transform().localPosition().x, 0.0f) << "Close played";
  EXPECT_EQ(store().GetInt("Objective 5", 0), 1);
  EXPECT_EQ(game::ObjectiveManager::instance->currentObjectiveIndex, 5);
  Run(15.5f);
  EXPECT_EQ(first.state, State::IDLE);
  EXPECT_EQ(second.state, State::IDLE);
  EXPECT_EQ(first.navAgent->destination(), second.navAgent->destination())
      << "both walk to standing place 0";
}

// A cell the scene left without its lay point or its standing place is said in the log by name.
struct CellFault {
  const char* name;
  void (*spoil)(CellInfo&);
  const char* said;
};
void PrintTo(const CellFault& c, std::ostream* os) {
  *os << c.name;
}

class CellWithout : public SleepTest, public ::testing::WithParamInterface<CellFault> {};

TEST_P(CellWithout, IsSaidNamingTheCell) {
  GetParam().spoil(cellB());
  // A sleep of 1 s lets the 2 s run reach waking too, where the standing place is needed; the lay
  // point is needed earlier, on going to bed.
  npcs().sleepTime = 1.0f;
  AiController& ai = MakeInmate(At("/CellB/Ready0"));
  // Made before Jail, so that lines written during the jailing itself are caught.
  LogCapture log;
  Jail(ai, cellB());
  Run(2.0f);
  EXPECT_TRUE(log.Contains(GetParam().said)) << "nothing said naming /CellB";
}

INSTANTIATE_TEST_SUITE_P(
    Sleep, CellWithout,
    ::testing::Values(CellFault{"LayTrigger", [](CellInfo& c) { c.layTrigger = nullptr; },
                                "/CellB: a cell without layTrigger: the inmate is not walked in"},
                      CellFault{
                          "ReadyPos", [](CellInfo& c) { c.readyPos.clear(); },
                          "/CellB: a cell without readyPos[0]: the inmate stays where it lay"}),
    [](const auto& p) { return std::string(p.param.name); });

// --- working ---

class WorkTest : public InmatesTest {
 protected:
  // Dispatches a new inmate from near the coal spots and runs until it works; the time it began.
  double StartWorking(AiController& ai, bool coal) {
    // The walk to the spot has 5 s. The returned time is the start of the work period, to which
    // the bar's moments are added.
    Dispatch(ai, coal);
    EXPECT_TRUE(RunUntil([&] { return ai.state == State::Working; }, 5.0f));
    return world().timeExact();
  }
  size_t stonesTagged() {
    size_t n = 0;
    for (const Ref<GameObject>& s : npcs().stones) n += s && s->CompareTag("CoalStone");
    return n;
  }
};

// The bar during a 10 s work period, seconds after it began.
struct BarMoment {
  float after;
  const char* colour;
};
void PrintTo(const BarMoment& m, std::ostream* os) {
  *os << "t+" << m.after;
}

// The fill is 1 - t / 10: 0.52 at 4.8 s is still green and 0.48 at 5.2 s is yellow, 0.32 at 6.8 s
// is still yellow and 0.28 at 7.2 s is red. The moments straddle each colour change without
// landing on it.
TEST_F(WorkTest, TheBarDrainsOverTheStaminaGreenYellowThenRed) {
  AiController& ai = MakeInmate({-8, 0, 9});
  const double began = StartWorking(ai, true);
  EXPECT_TRUE(ai.pickAxe->activeSelf());
  EXPECT_FALSE(ai.prisonTrigger->enabled());
  constexpr BarMoment kMoments[] = {{0.5f, "green"},  {4.8f, "green"}, {5.2f, "yellow"},
                                    {6.8f, "yellow"}, {7.2f, "red"},   {9.9f, "red"}};
  for (const BarMoment& m : kMoments) {
    SCOPED_TRACE(::testing::PrintToString(m));
    RunTo(began + m.after);
    EXPECT_NEAR(ai.fillBar->fillAmount, 1.0f - m.after / 10.0f, 0.01f);
    EXPECT_STREQ(ColourName(ai.fillBar->color), m.colour);
  }
  // The period is over, but the inmate keeps the Working state while it walks to its rest spot;
  // only the animator has moved on.
  RunTo(began + 10.1);
  EXPECT_EQ(ai.fillBar->fillAmount, 0.0f);
  EXPECT_TRUE(ai.animator->GetBool("Run"));
  EXPECT_FALSE(ai.animator->GetBool("Working"));
  EXPECT_EQ(ai.state, State::Working) << "until the rest spot";
  ASSERT_TRUE(RunUntil([&] { return ai.state == State::Resting; }, 10.0f));
  EXPECT_STREQ(ColourName(ai.fillBar->color), "red");
  EXPECT_TRUE(ai.fillBar->gameObject().activeSelf()) << "the empty bar stays";
  EXPECT_FALSE(ai.pickAxe->activeSelf());
  EXPECT_TRUE(ai.sleepParticles->activeSelf());
  EXPECT_TRUE(ai.animator->GetBool("Resting"));
  EXPECT_TRUE(ai.prisonTrigger->enabled());
  EXPECT_FALSE(ai.isCoalWorker || ai.readyToWork);
}

// The events fall at 1, 3.5, 6 and 8.5 s; a fifth at 11 s would come after the period has ended.
// Each stone goes to the place with its own index.
TEST_F(WorkTest, EachClipEventMakesOneStoneOnTheSpotsNextPlace) {
  AiController& ai = MakeInmate({-8, 0, 9});
  StartWorking(ai, true);
  ASSERT_TRUE(RunUntil([&] { return ai.state == State::Resting; }, 20.0f));
  // Events 1 s into each 2.5 s loop of a 10 s period: four.
  ASSERT_EQ(npcs().stones.size(), 4u);
  EXPECT_EQ(stonesTagged(), 4u);
  EXPECT_EQ(ai.currentStone, 4);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::string place = "/CoalSpot0/Place" + std::to_string(i);
    EXPECT_LT(glm::distance(npcs().stones[i]->transform().position(), At(place)), 1e-3f);
    EXPECT_EQ(npcs().stones[i]->name(), "CoalStone");
  }
}

// Four stones are made but CoalSpot1 has room for two, so currentStone stops at 2 and stones 2 and
// 3 are left where they dropped, 0.2 m up and 0.8 m along z from the spot.
TEST_F(WorkTest, StonesBeyondTheSpotsPlacesStayWhereTheyFell) {
  npcs().currentWorkCoalQueueIndex = 1;  // CoalSpot1: two places
  AiController& ai = MakeInmate({-5, 0, 9});
  StartWorking(ai, true);
  ASSERT_TRUE(RunUntil([&] { return ai.animator->GetBool("Run"); }, 12.0f));
  ASSERT_EQ(npcs().stones.size(), 4u);
  EXPECT_EQ(ai.currentStone, 2);
  const glm::vec3 fell = At("/CoalSpot1") + glm::vec3(0, 0.2f, 0.8f);
  EXPECT_LT(glm::distance(npcs().stones[2]->transform().position(), fell), 0.05f);
  EXPECT_LT(glm::distance(npcs().stones[3]->transform().position(), fell), 0.05f);
}

// The blue spot stands second in the green list, so setting the index to 1 sends the worker there.
// Dispatch raises the index to 2 and the count to 1, and finishing lowers them to 1 and 0 again.
TEST_F(WorkTest, ABlueGemSpotWorksLikeAGreenGemSpot) {
  npcs().workStamina = 3.0f;
  npcs().currentWorkGreenGemQueueIndex = 1;  // BlueSpot
  AiController& ai = MakeInmate({16, 0, 9});
  StartWorking(ai, false);
  EXPECT_TRUE(ai.isGreenGemWorker);
  EXPECT_FALSE(ai.isCoalWorker || ai.isBlueGemWorker);
  ASSERT_TRUE(RunUntil([&] { return ai.state == State::Resting; }, 15.0f));
  ASSERT_FALSE(npcs().stones.empty());
  EXPECT_EQ(npcs().stones[0]->name(), "GreenStone");
  EXPECT_EQ(npcs().currentWorkGreenGemQueueIndex, 1);
  EXPECT_EQ(npcs().currentWorkingGreenGem, 0);
  EXPECT_LT(glm::distance(ai.transform().position(), At("/GemRest1")), 1.5f);
}

// Three workers sent one after the other to the one rest spot of scenes/rest_spot.yaml, whose zone
// is 2.5 m wide: each comes up behind those already resting there.
class SharedRestSpotTest : public WorkTest {
 protected:
  std::string_view Scene() const override { return "rest_spot.yaml"; }
};

// Each worker rests before the next is sent, so the number it gave back is handed out again and
// all three get 0, hence the same rest spot. The 1 s stamina keeps the rounds short.
TEST_F(SharedRestSpotTest, WorkersSentToAnOccupiedRestSpotStillEnterItAndRest) {
  npcs().workStamina = 1.0f;
  std::vector<AiController*> workers;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    AiController& ai = MakeInmate({0, 0, -3});
    StartWorking(ai, true);
    ASSERT_EQ(ai.currentWorkQueueIndex, 0) << "sent to the rest spot the others are on";
    ASSERT_TRUE(RunUntil([&] { return ai.state == State::Resting; }, 10.0f))
        << "stopped " << 8.0f - ai.transform().position().z << " m short of the spot";
    workers.push_back(&ai);
  }
  EXPECT_EQ(npcs().currentWorkingCoal, 0);
  for (size_t i = 0; i < workers.size(); ++i) {
    // Takes each pair once and measures on the ground plane, leaving height out: no two may stand
    // closer than 0.5 m.
    for (size_t j = i + 1; j < workers.size(); ++j) {
      const glm::vec3 a = workers[i]->transform().position(),
                      b = workers[j]->transform().position();
      EXPECT_GE(glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)), 0.5f) << i << " and " << j;
    }
  }
}

// Led past a work spot: who starts working there.
struct PassCase {
  const char* name;
  State state;
  bool gotHit;
  // Expected both for the Working state and for the spot being held in workQueueArea.
  bool works;
};
void PrintTo(const PassCase& c, std::ostream* os) {
  *os << c.name;
}

class PassingAWorkSpot : public InmatesTest, public ::testing::WithParamInterface<PassCase> {};

// State, hit flag and destination are set by hand, without Dispatch, so the outcome depends on
// what the spot makes of the state and the flag. The path from z = 11 to z = 19 runs through
// CoalSpot0.
TEST_P(PassingAWorkSpot, StartsWorkOnlyWhenFollowingAndNotHit) {
  AiController& ai = MakeInmate({-10, 0, 11});
  ai.state = GetParam().state;
  ai.gotHit = GetParam().gotHit;
  ai.navAgent->SetDestination({-10, 0, 19});  // straight through CoalSpot0
  Run(2.5f);
  EXPECT_EQ(ai.state == State::Working, GetParam().works);
  EXPECT_EQ(ai.workQueueArea.Get() == world().Find("/CoalSpot0"), GetParam().works);
}

INSTANTIATE_TEST_SUITE_P(Inmates, PassingAWorkSpot,
                         ::testing::Values(PassCase{"following", State::FOLLOWING, false, true},
                                           PassCase{"woken", State::FOLLOWING, true, false},
                                           PassCase{"idle", State::IDLE, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cb::test
