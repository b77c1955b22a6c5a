// The bus, the queue numbers and the work-spot numbering of NpcManager.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "game/player/player_controller.h"
#include "game/state/ui_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "tests/game/inmates/inmates_test.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

using game::AiController;
using game::PlayerController;

class BusTest : public InmatesTest {
 protected:
  // What the guard's gate does: it clears its own flag and calls the bus.
  void CallBus() {
    // Cleared here so that its turning true again shows that the bus's cycle has handed back the
    // right to call, which it does once the bus has gone.
    PlayerController::instance->canSpawn = false;
    calledAt = world().timeExact();
    npcs().SpawnBus();
  }
  double calledAt = 0.0;
};

// One moment of the bus's cycle, seconds after the call.
struct BusMoment {
  float after;
  size_t inmates;      // in prisoners
  bool canSpawn;       // the manager's
  bool guardCanSpawn;  // the gate may call again
  bool busAtStop;
};
void PrintTo(const BusMoment& m, std::ostream* os) {
  *os << "t+" << m.after;
}

// The rows bracket each event by 0.1 s at most: arrival and the first inmate at 1.0 s, the second
// at 1.5 s, departure at 2.5 s and the gate's release at 3.0 s. With two wanted, the second inmate
// clears the manager's canSpawn.
TEST_F(BusTest, LetsOutAnInmateEveryHalfSecondUpToTheWantedNumberThenLeaves) {
  constexpr BusMoment kCycle[] = {
      {0.95f, 0, false, false, false},  // driving in; canSpawn is the scene's until arrival
      {1.05f, 1, true, false, true},    // arrived: the first inmate at once
      {1.45f, 1, true, false, true},
      {1.55f, 2, false, false, true},  // the second makes two: no more
      {2.45f, 2, false, false, true},
      {2.60f, 2, false, false, false},  // driving off since t+2.5
      {2.95f, 2, false, false, false},
      {3.05f, 2, false, true, false},  // gone: the gate may call again
  };
  // True during the call and false right after it: the row at 1.05 s expects true again, so
  // arrival has to set the flag itself.
  npcs().canSpawn = true;
  CallBus();
  npcs().canSpawn = false;  // the scene's flag must not matter before the bus arrives
  for (const BusMoment& m : kCycle) {
    SCOPED_TRACE(::testing::PrintToString(m));
    RunTo(calledAt + m.after);
    EXPECT_EQ(npcs().prisoners.size(), m.inmates);
    EXPECT_EQ(npcs().canSpawn, m.canSpawn);
    EXPECT_EQ(PlayerController::instance->canSpawn, m.guardCanSpawn);
    const float fromStop = glm::distance(npcs().bus->transform().position(), At("/Road/BusStop"));
    EXPECT_EQ(fromStop < 1e-3f, m.busAtStop) << fromStop;
  }
  EXPECT_FALSE(Object("/Hud/PickPrisonerPanel").activeSelf());
  for (size_t i = 0; i < npcs().prisoners.size(); ++i) {
    const AiController& ai = *npcs().prisoners[i];
    EXPECT_EQ(ai.currentQueueIndex, static_cast<int>(i));
    EXPECT_EQ(ai.assignedQueue, static_cast<int>(i));
    EXPECT_TRUE(ai.isnew);
  }
  EXPECT_EQ(npcs().currentQueueIndex, 2);
  // Departure is at 2.5 s, so by 3.6 s the drive off has to be complete, though the gate was free
  // to call from 3.0 s.
  RunTo(calledAt + 3.6);
  EXPECT_NEAR(glm::distance(npcs().bus->transform().position(), At("/Road/BusAway")), 0.0f, 1e-3f);
  EXPECT_EQ(npcs().bus->GetChild(0)->GetChild(0)->transform().localPosition().z, 1.0f)
      << "the door opened";
}

// Counts scene roots by name, so buses that drive, stand or are parked all count.
size_t Buses(const World& world) {
  size_t buses = 0;
  for (const GameObject* root : world.roots()) buses += root->name() == "Bus";
  return buses;
}

// The second call comes 3.05 s after the first, when the first bus is still driving. At 0.6 s
// after the second call the first is 3.65 s into its cycle, past the end of its drive, and has to
// be gone. A reference reads false once its object is destroyed.
TEST_F(BusTest, OnlyTheLatestBusStaysWhereItDroveTo) {
  CallBus();
  RunTo(calledAt + 3.05);  // the gate may call again while this one still drives off
  ASSERT_TRUE(PlayerController::instance->canSpawn);
  const Ref<GameObject> first = npcs().bus;
  CallBus();
  EXPECT_EQ(Buses(world()), 2u);
  RunTo(calledAt + 0.6);
  EXPECT_FALSE(first) << "gone once it got to where it drove";
  EXPECT_EQ(Buses(world()), 1u);
  RunTo(calledAt + 4.0);  // the second has left and is parked there
  const Ref<GameObject> second = npcs().bus;
  ASSERT_TRUE(second);
  CallBus();
  StepFrames(world(), 1);
  EXPECT_FALSE(second) << "the parked one goes when the next is called";
  EXPECT_EQ(Buses(world()), 1u);
}

// The list already holds the two wanted, yet the bus lets one out on arrival before the count
// stops it, which makes 3 and no more.
TEST_F(BusTest, AFullListStillGetsOneInmate) {
  npcs().prisoners.emplace_back(&MakeInmate(At("/CellB/Ready0")));
  npcs().prisoners.emplace_back(&MakeInmate(At("/CellB/Ready1")));
  CallBus();
  RunTo(calledAt + 4.0);
  EXPECT_EQ(npcs().prisoners.size(), 3u);
  EXPECT_FALSE(npcs().canSpawn);
  EXPECT_TRUE(PlayerController::instance->canSpawn);
}

// Raising the wanted number from 2 to 4 during departure brings the third inmate at 3.0 s and the
// fourth at 3.5 s. The wait then runs as after an ordinary last inmate, 1 s and another 0.5 s, so
// the gate is released at 5.0 s.
TEST_F(BusTest, APurchaseWhileTheBusLeavesLetsMoreOutAfterItHasGone) {
  CallBus();
  RunTo(calledAt + 2.7);   // leaving
  npcs().canSpawn = true;  // what a "BuyArea" purchase does
  npcs().spawnQuantity += 2;
  RunTo(calledAt + 3.05);
  EXPECT_EQ(npcs().prisoners.size(), 3u) << "carries on at the spawn point, bus or not";
  EXPECT_FALSE(PlayerController::instance->canSpawn);
  RunTo(calledAt + 3.55);
  EXPECT_EQ(npcs().prisoners.size(), 4u);
  EXPECT_FALSE(npcs().canSpawn);
  RunTo(calledAt + 5.05);
  EXPECT_TRUE(PlayerController::instance->canSpawn);
  EXPECT_EQ(npcs().currentQueueIndex, 4);
}

TEST_F(BusTest, WithoutATemplateTheCallIsSaidAndNothingHappens) {
  npcs().busTemplate = nullptr;
  CallBus();
  Run(3.0f);
  EXPECT_EQ(npcs().bus.Get(), nullptr);
  EXPECT_TRUE(npcs().prisoners.empty());
}

// A bus that has nothing to let out says so once and leaves as if full, so the gate can call again
// and nothing piles up at the bus door.
struct NothingToLetOut {
  const char* name;
  void (*spoil)(game::NpcManager&);
};
void PrintTo(const NothingToLetOut& c, std::ostream* os) {
  *os << c.name;
}

class BusWithNothingToLetOut : public BusTest,
                               public ::testing::WithParamInterface<NothingToLetOut> {};

TEST_P(BusWithNothingToLetOut, SaysSoOnceAndLeaves) {
  GetParam().spoil(npcs());
  LogCapture log;
  CallBus();
  // Twice the usual 3 s cycle, so a message repeated on a half-second beat would be counted more
  // than once.
  Run(6.0f);
  size_t said = 0;
  // rfind from position 0 is a starts-with test; a line counts when it begins with the manager's
  // path and prisonerTemplate appears in it.
  for (const std::string& line : log.lines())
    said += line.rfind("/Managers:", 0) == 0 && line.find("prisonerTemplate") != std::string::npos;
  EXPECT_EQ(said, 1u);
  EXPECT_TRUE(npcs().prisoners.empty());
  EXPECT_FALSE(npcs().canSpawn);
  EXPECT_TRUE(PlayerController::instance->canSpawn) << "the bus has gone";
  // With the bus template in the inmate's place, a copy let out at the door would be one more root
  // named Bus.
  size_t buses = 0;
  for (const GameObject* root : world().roots()) buses += root->name() == "Bus";
  EXPECT_EQ(buses, 1u) << "no copies of a template that is not an inmate";
}

INSTANTIATE_TEST_SUITE_P(Scene, BusWithNothingToLetOut,
                         ::testing::Values(NothingToLetOut{"NoTemplate",
                                                           [](game::NpcManager& m) {
                                                             m.prisonerTemplate = nullptr;
                                                           }},
                                           NothingToLetOut{"NotAnInmate",
                                                           [](game::NpcManager& m) {
                                                             m.prisonerTemplate = m.busTemplate;
                                                           }}),
                         [](const auto& p) { return std::string(p.param.name); });

// Queue numbers wrap for the walk (five spots) but not for the zone check.
struct QueueCase {
  int number;
  const char* walksTo;
  bool reached;
};
void PrintTo(const QueueCase& c, std::ostream* os) {
  *os << "number " << c.number;
}

class QueueNumbers : public InmatesTest, public ::testing::WithParamInterface<QueueCase> {};

// With five spots, number 7 walks to 7 % 5 = 2, the same place as number 2, but the zone there
// compares the number as it stands, so 7 is not marked as reached. The inmate is made directly,
// not through MakeInmate, which would run a frame before the number is set.
TEST_P(QueueNumbers, WrapForTheWalkOnly) {
  GameObject& made = world().Instantiate(*npcs().prisonerTemplate, At("/Road/SpawnPoint"),
                                         glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  AiController& ai = *made.GetComponent<AiController>();
  ai.isnew = true;
  ai.currentQueueIndex = ai.assignedQueue = GetParam().number;
  Run(6.0f);
  EXPECT_LT(glm::distance(made.transform().position(), At(GetParam().walksTo)), 0.6f);
  EXPECT_EQ(ai.reached, GetParam().reached);
}

INSTANTIATE_TEST_SUITE_P(Inmates, QueueNumbers,
                         ::testing::Values(QueueCase{2, "/Queue2", true},
                                           QueueCase{7, "/Queue2", false},
                                           QueueCase{4, "/Queue4", true}),
                         [](const auto& p) { return "number" + std::to_string(p.param.number); });

class SpotNumbers : public InmatesTest {
 protected:
  void SetUp() override {
    InmatesTest::SetUp();
    // Set after the base SetUp, which loads the scene the manager lives in.
    npcs().workStamina = 2.0f;
  }
  // Runs until `ai` rests at its rest spot.
  bool RunUntilRested(const AiController& ai) {
    return RunUntil([&] { return ai.state == AiController::State::Resting; }, 20.0f);
  }
};

// First takes number 0 and second 1, so the next would be 2. First finishing lowers it to 1, and
// third gets 1 although second still holds it. Third's own dispatch raises it to 2 again, and the
// last two to finish bring it down to 0.
TEST_F(SpotNumbers, TheFirstToFinishGivesItsNumberToTheNextWorker) {
  AiController& first = MakeInmate({-8, 0, 9});
  AiController& second = MakeInmate({-5, 0, 9});
  AiController& third = MakeInmate({-7, 0, 8});
  Dispatch(first, true);
  ASSERT_TRUE(RunUntil([&] { return first.state == AiController::State::Working; }, 5.0f));
  Dispatch(second, true);
  ASSERT_TRUE(RunUntil([&] { return first.animator->GetBool("Run"); }, 5.0f)) << "first one done";
  EXPECT_EQ(second.state, AiController::State::Working) << "still at work";
  EXPECT_EQ(npcs().currentWorkCoalQueueIndex, 1);
  EXPECT_EQ(first.assignedRestBlock, 0);
  Dispatch(third, true);
  EXPECT_EQ(third.currentWorkQueueIndex, 1);

  ASSERT_TRUE(RunUntilRested(first));
  EXPECT_LT(glm::distance(first.transform().position(), At("/CoalRest0")), 1.5f)
      << "walked through rest spot 1 to its own";
  ASSERT_TRUE(RunUntilRested(second));
  ASSERT_TRUE(RunUntilRested(third));
  EXPECT_EQ(third.assignedRestBlock, 1);
  EXPECT_LT(glm::distance(third.transform().position(), At("/CoalRest1")), 1.5f);
  EXPECT_EQ(npcs().currentWorkingCoal, 0);
  EXPECT_EQ(npcs().currentWorkCoalQueueIndex, 0);
}

// The gem worker moves only the gem numbers, 0 to 1 and back, and the coal ones stay at 2.
TEST_F(SpotNumbers, EachKindKeepsItsOwnNumbers) {
  npcs().currentWorkCoalQueueIndex = 2;
  npcs().currentWorkingCoal = 2;
  AiController& gem = MakeInmate({10, 0, 9});
  Dispatch(gem, false);
  ASSERT_TRUE(RunUntilRested(gem));
  EXPECT_EQ(npcs().currentWorkCoalQueueIndex, 2);
  EXPECT_EQ(npcs().currentWorkingCoal, 2);
  EXPECT_EQ(npcs().currentWorkGreenGemQueueIndex, 0);
  EXPECT_EQ(npcs().currentWorkingGreenGem, 0);
  EXPECT_LT(glm::distance(gem.transform().position(), At("/GemRest0")), 1.5f);

  AiController& coal = MakeInmate({-8, 0, 9});
  // This worker is sent by hand, so nothing is counted up: its finish alone lowers the coal
  // numbers from 2 to 1. The gem index is put at 1 beforehand, where a wrong decrement would show.
  coal.currentWorkQueueIndex = 0;
  npcs().currentWorkGreenGemQueueIndex = 1;
  coal.state = AiController::State::FOLLOWING;
  coal.navAgent->SetDestination(At("/CoalSpot0"));
  ASSERT_TRUE(RunUntilRested(coal));
  EXPECT_EQ(npcs().currentWorkCoalQueueIndex, 1);
  EXPECT_EQ(npcs().currentWorkingCoal, 1);
  EXPECT_EQ(npcs().currentWorkGreenGemQueueIndex, 1);
}

}  // namespace
}  // namespace cb::test
