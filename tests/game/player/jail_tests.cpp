// The guard's jailing and dispatch: followers into a cell at its door, rested inmates out of it,
// and the dispatch loops that send them to the work spots within the working limits.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/log.h"
#include "platform/core/methods.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "platform/tween/preset_tween.h"
#include "tests/game/inmates/inmates_test.h"

namespace cb::test {
namespace {

using game::AiController;
using game::CellInfo;
using game::PlayerController;
using game::PLAYERSTATE;
using State = AiController::State;

// scenes/jail.yaml: the inmates' layout with door zones and the two work areas.
class JailTest : public InmatesTest {
 protected:
  void SetUp() override {
    MarkAnnounced(0);
    Load("jail.yaml");
    Run(0.05f);
  }
  PlayerController& guard() { return Get<PlayerController>("/Guard"); }
  CellInfo& cellA() { return Get<CellInfo>("/CellA"); }
  PresetTween& doorA() { return Get<PresetTween>("/CellA/Model/Door"); }
  std::vector<AiController*> Followers(int count, bool clothes) {
    std::vector<AiController*> made;
    for (int i = 0; i < count; ++i) {
      AiController& ai = MakeInmate(At("/CellA/DoorZone") + glm::vec3(-3.0f - i, 0, -2));
      ai.canGoToPrison = clothes;
      ai.state = State::FOLLOWING;
      npcs().prisoners.emplace_back(&ai);
      made.push_back(&ai);
    }
    return made;
  }
  // Inmates standing in front of the cell as a restored cell has them: `current` 1 once any is in.
  std::vector<AiController*> FillCell(CellInfo& cell, int count, bool ready) {
    std::vector<AiController*> made;
    for (int i = 0; i < count; ++i) {
      AiController& ai = MakeInmate(cell.readyPos[static_cast<size_t>(i)]->position());
      ai.readyToWork = ready;
      ai.canGoToPrison = ai.clothesChanged = true;
      cell.prisoner.emplace_back(&ai);
      made.push_back(&ai);
    }
    cell.current = count > 0 ? 1 : 0;
    cell.isFull = count == CellInfo::kInmatesPerCell;
    cell.maxText->SetActive(cell.isFull);
    cell.maxText->transform().SetLocalScale(glm::vec3(cell.isFull ? 1.0f : 0.0f));
    return made;
  }
  static std::vector<AiController*> Live(const std::vector<Ref<AiController>>& list) {
    std::vector<AiController*> out;
    for (const Ref<AiController>& r : list) out.push_back(r.Get());
    return out;
  }
};

// --- into the cell ---

TEST_F(JailTest, ThreeFollowersAndAnEmptyCellTheLastTwoGoInLastFirst) {
  const std::vector<AiController*> f = Followers(3, true);
  LogCapture log;
  MoveGuardTo("/CellA/DoorZone");
  CellInfo& cell = cellA();
  EXPECT_EQ(Live(cell.prisoner), (std::vector<AiController*>{f[2], f[1]}));
  EXPECT_EQ(Live(npcs().prisoners), (std::vector<AiController*>{f[0]}));
  for (AiController* in : {f[2], f[1]}) {
    EXPECT_EQ(in->myCurrentCell.Get(), &cell);
    EXPECT_EQ(in->gameObject().parent(), &cell.gameObject());
  }
  EXPECT_EQ(f[0]->gameObject().parent(), nullptr);
  EXPECT_FALSE(cell.canOpen) << "the first arrival opens the door";
  EXPECT_EQ(log.Count("Jail Funtion Called"), 1u);
  EXPECT_EQ(log.Count("10th Objective Called."), 2u);
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 2u);
  EXPECT_EQ(guard().playerState, PLAYERSTATE::IDLE) << "jailing leaves the state alone";

  ASSERT_TRUE(RunUntil([&] { return f[1]->state == State::Resting; }, 1.0f));
  EXPECT_EQ(f[2]->state, State::Resting);
  EXPECT_TRUE(cell.isFull);
  EXPECT_TRUE(cell.maxText->activeSelf());
  EXPECT_EQ(f[0]->state, State::FOLLOWING) << "the third keeps following";
}

TEST_F(JailTest, JailingOpensTheDoorEvenOnceCanOpenIsSpent) {
  cellA().canOpen = false;
  Followers(1, true);
  MoveGuardTo("/CellA/DoorZone");
  EXPECT_EQ(cellA().prisoner.size(), 1u);
  EXPECT_TRUE(doorA().IsPlaying("Open"));
}

TEST_F(JailTest, OneFollowerFillsACellHoldingOne) {
  CellInfo& cell = cellA();
  AiController* inside = FillCell(cell, 1, false)[0];
  AiController* follower = Followers(1, true)[0];
  MoveGuardTo("/CellA/DoorZone");
  EXPECT_EQ(Live(cell.prisoner), (std::vector<AiController*>{inside, follower}));
  EXPECT_TRUE(npcs().prisoners.empty());
  EXPECT_TRUE(cell.isFull);
  EXPECT_TRUE(cell.maxText->activeSelf());
  EXPECT_TRUE(doorA().IsPlaying("Close")) << "the second inmate in closes the door";
}

// A follower that lags far behind the guard is carried into the cell in a straight line, through
// whatever lies between: another cell's lay zone or a work spot on the way must not take it, or
// it sleeps (or works) elsewhere while listed in this cell, and the guard later takes it out of
// the cell to a life in nobody's charge.
TEST_F(JailTest, AFarFollowerCarriedInPastOtherZonesLiesDownInItsOwnCell) {
  AiController& pastCellB = MakeInmate(glm::vec3(32, 0, 3));     // CellB's lay zone on the way
  AiController& pastGemSpot = MakeInmate(glm::vec3(10, 0, 30));  // and GemSpot0 on this one
  for (AiController* ai : {&pastCellB, &pastGemSpot}) {
    ai->canGoToPrison = ai->clothesChanged = true;
    ai->state = State::FOLLOWING;
    npcs().prisoners.emplace_back(ai);
  }
  MoveGuardTo("/CellA/DoorZone");
  CellInfo& cell = cellA();
  ASSERT_EQ(cell.prisoner.size(), 2u);
  Run(0.5f);
  for (AiController* ai : {&pastCellB, &pastGemSpot}) {
    SCOPED_TRACE(ai == &pastCellB ? "past CellB" : "past GemSpot0");
    EXPECT_EQ(ai->state, State::Resting);
    EXPECT_FALSE(ai->canLay) << "lay down";
    EXPECT_FALSE(ai->isGreenGemWorker);
    const glm::vec3 at = ai->transform().position();
    EXPECT_LT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(10, 3.5)), 1.0f) << "on CellA's beds";
  }
  EXPECT_EQ(cell.current, 1) << "both lay down here";
  EXPECT_EQ(Get<CellInfo>("/CellB").current, 0);
  EXPECT_EQ(npcs().currentWorkingGreenGem, 0);
}

// The door takes out whoever lies in a cell once its inmate at the door has slept, a companion
// jailed a moment ago too. That one's sleep ends there: its end must not stand it up at this
// door later, out of the guard's charge, whatever it is doing by then.
TEST_F(JailTest, AnInmateTakenOutBeforeItSleptIsNotWokenAtTheDoorLater) {
  CellInfo& cell = cellA();
  FillCell(cell, 1, true);
  AiController* jailed = Followers(1, true)[0];
  MoveGuardTo("/CellA/DoorZone");
  ASSERT_TRUE(RunUntil([&] { return jailed->state == State::Resting; }, 1.0f));
  MoveGuardHome();
  Run(0.5f);
  cell.current = 0;  // the door looks at the inmate that has slept
  MoveGuardTo("/CellA/DoorZone");
  Run(0.5f);
  ASSERT_EQ(guard().workingPrisoners.size(), 2u) << "both taken out";
  Run(npcs().sleepTime + 1.0f);
  EXPECT_EQ(jailed->state, State::FOLLOWING);
  EXPECT_FALSE(jailed->readyToWork);
  EXPECT_TRUE(jailed->navAgent->isActiveAndEnabled()) << "it walks with the guard";
  EXPECT_EQ(guard().workingPrisoners.size(), 2u);
}

// The door's choice between jailing, taking out and nothing (the door entry's table).
struct DoorCase {
  const char* name;
  int followers;
  bool clothes;  // the followers wear prison clothes
  int inside;    // inmates in the cell, standing ready or not
  bool ready;    // those inside have slept
  int jailed;    // followers that went in
  int takenOut;  // inmates listed for work right after the entry
};
void PrintTo(const DoorCase& c, std::ostream* os) {
  *os << c.name;
}

class DoorCases : public JailTest, public ::testing::WithParamInterface<DoorCase> {};

TEST_P(DoorCases, DecideWhoMoves) {
  const DoorCase& c = GetParam();
  CellInfo& cell = cellA();
  FillCell(cell, c.inside, c.ready);
  Followers(c.followers, c.clothes);
  MoveGuardTo("/CellA/DoorZone");
  EXPECT_EQ(static_cast<int>(npcs().prisoners.size()), c.followers - c.jailed);
  EXPECT_EQ(static_cast<int>(guard().workingPrisoners.size()), c.takenOut);
  EXPECT_EQ(static_cast<int>(cell.prisoner.size()), c.inside + c.jailed - c.takenOut);
  EXPECT_EQ(guard().playerState, c.takenOut > 0 ? PLAYERSTATE::LEADING_WORKERS : PLAYERSTATE::IDLE);
}

INSTANTIATE_TEST_SUITE_P(
    Door, DoorCases,
    ::testing::Values(DoorCase{"FollowersWithoutClothes", 2, false, 0, false, 0, 0},
                      DoorCase{"FollowersAtAFullReadyCell", 2, true, 2, true, 0, 1},
                      DoorCase{"FollowersAtACellHoldingOneReady", 1, true, 1, true, 1, 0},
                      DoorCase{"NobodyFollowingTwoReady", 0, false, 2, true, 0, 1},
                      DoorCase{"NobodyFollowingTwoNotReady", 0, false, 2, false, 0, 0},
                      DoorCase{"NobodyFollowingOneReady", 0, false, 1, true, 0, 0},
                      DoorCase{"NobodyFollowingEmptyCell", 0, false, 0, false, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(JailTest, FollowersWithoutClothesOnlyOpenTheDoorAndOnlyOnce) {
  Followers(1, false);
  MoveGuardTo("/CellA/DoorZone");
  EXPECT_TRUE(doorA().IsPlaying("Open"));
  EXPECT_FALSE(cellA().canOpen);
  MoveGuardHome();
  Run(0.5f);
  MoveGuardTo("/CellA/DoorZone");
  EXPECT_FALSE(doorA().IsPlaying("Open")) << "canOpen is spent until an inmate wakes";
  EXPECT_TRUE(cellA().prisoner.empty());
}

TEST_F(JailTest, TakingReadyInmatesOutIgnoresCanOpen) {
  for (const bool canOpen : {true, false}) {
    SCOPED_TRACE(canOpen);
    CellInfo& cell = cellA();
    FillCell(cell, 2, true);
    cell.canOpen = canOpen;
    MoveGuardTo("/CellA/DoorZone");
    EXPECT_EQ(guard().workingPrisoners.size(), 1u);
    EXPECT_EQ(cell.canOpen, canOpen);
    MoveGuardHome();
    Run(0.5f);
    guard().workingPrisoners.clear();
  }
}

// objective 10 announced before -> jailing asks for objective 11 and the stack controller hides
// the guard's arrow
class AfterHitObjective : public JailTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AfterHitObjective, JailingAsksForObjectiveElevenOnlyOnceTenWasShown) {
  const bool tenShown = GetParam();
  Object("/Guard").AddComponent<game::StackController>();
  if (tenShown) MarkAnnounced(10);
  game::ObjectiveManager::instance->currentObjectiveIndex = 4;
  Followers(1, true);
  MoveGuardTo("/CellA/DoorZone");
  EXPECT_EQ(store().GetInt("Objective 11", 0), tenShown ? 1 : 0);
  EXPECT_EQ(game::ObjectiveManager::instance->currentObjectiveIndex, tenShown ? 11 : 4);
  EXPECT_EQ(Object("/Guard/Arrow").activeSelf(), !tenShown);
}

INSTANTIATE_TEST_SUITE_P(Tutorial, AfterHitObjective, ::testing::Bool());

// --- out of the cell ---

TEST_F(JailTest, AFullCellReleasesTheSecondInmateAtOnceAndTheFirstLater) {
  CellInfo& cell = cellA();
  const std::vector<AiController*> in = FillCell(cell, 2, true);
  const glm::quat facing = in[1]->transform().rotation();
  LogCapture log;
  MoveGuardTo("/CellA/DoorZone");
  EXPECT_TRUE(log.Contains("Jail Time"));
  EXPECT_EQ(Live(guard().workingPrisoners), (std::vector<AiController*>{in[1]}));
  EXPECT_EQ(Live(cell.prisoner), (std::vector<AiController*>{in[0]}));
  EXPECT_EQ(in[1]->state, State::FOLLOWING);
  EXPECT_EQ(in[0]->state, State::IDLE);
  EXPECT_FALSE(cell.isFull);
  EXPECT_EQ(guard().playerState, PLAYERSTATE::LEADING_WORKERS);
  Run(0.1f);
  EXPECT_LT(std::abs(glm::dot(in[1]->transform().rotation(), facing)), 0.99f)
      << "turning on the spot";
  EXPECT_EQ(guard().workingPrisoners.size(), 1u);

  Run(0.12f);  // 0.2 s after the first
  EXPECT_EQ(Live(guard().workingPrisoners), (std::vector<AiController*>{in[1], in[0]}));
  EXPECT_EQ(in[0]->state, State::FOLLOWING);
  EXPECT_TRUE(cell.prisoner.empty());
  EXPECT_FALSE(store().HasKey("Objective 7"));
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 2u);

  Run(0.2f);  // 0.4 s after the first
  EXPECT_FALSE(cell.maxText->activeSelf()) << "shrunk away and hidden";
  EXPECT_EQ(cell.current, 0);
  EXPECT_EQ(store().GetInt("Objective 7", 0), 1);
  EXPECT_EQ(game::ObjectiveManager::instance->currentObjectiveIndex, 7);
  Run(0.3f);
  EXPECT_NEAR(std::abs(glm::dot(in[1]->transform().rotation(), facing)), 1.0f, 1e-3f)
      << "a full turn ends facing the same way";
}

// The inmate at `current` leaves first, wherever it stands in the list (an inmate's own lying down
// moves `current`); once `current` has stepped below the list, the last one does.
struct LeavingCase {
  int32_t current;
  std::array<size_t, 2> order;  // indices into the cell's list, in leaving order
};
void PrintTo(const LeavingCase& c, std::ostream* os) {
  *os << "current " << c.current;
}

class LeavingOrder : public JailTest, public ::testing::WithParamInterface<LeavingCase> {};

TEST_P(LeavingOrder, TheInmateAtCurrentLeavesFirst) {
  const LeavingCase& c = GetParam();
  CellInfo& cell = cellA();
  const std::vector<AiController*> in = FillCell(cell, 2, true);
  cell.current = c.current;
  MoveGuardTo("/CellA/DoorZone");
  EXPECT_EQ(Live(guard().workingPrisoners), (std::vector<AiController*>{in[c.order[0]]}));
  Run(0.3f);
  EXPECT_EQ(Live(guard().workingPrisoners),
            (std::vector<AiController*>{in[c.order[0]], in[c.order[1]]}));
  EXPECT_TRUE(cell.prisoner.empty());
}

INSTANTIATE_TEST_SUITE_P(Cell, LeavingOrder,
                         ::testing::Values(LeavingCase{0, {0, 1}}, LeavingCase{1, {1, 0}}),
                         [](const auto& p) { return "Current" + std::to_string(p.param.current); });

TEST_F(JailTest, TakingInmatesOutAsksForObjectiveSevenOnlyWhileTheTutorialRuns) {
  Object("/Tutorial").SetActive(false);
  FillCell(cellA(), 2, true);
  MoveGuardTo("/CellA/DoorZone");
  Run(0.6f);
  EXPECT_EQ(guard().workingPrisoners.size(), 2u);
  EXPECT_EQ(cellA().current, 0);
  EXPECT_FALSE(store().HasKey("Objective 7"));
}

// --- to work ---

class DispatchTest : public JailTest {
 protected:
  // Inmates waiting for work near the coal spots, listed in order.
  std::vector<AiController*> Waiting(int count) {
    std::vector<AiController*> made;
    for (int i = 0; i < count; ++i) {
      AiController& ai = MakeInmate(glm::vec3(-7.0f + 1.5f * static_cast<float>(i), 0, 8));
      ai.readyToWork = true;
      ai.state = State::FOLLOWING;
      guard().workingPrisoners.emplace_back(&ai);
      made.push_back(&ai);
    }
    return made;
  }
  // Sent to `spot` with work-queue number k.
  void ExpectSent(const AiController& ai, std::string_view spot, int k) {
    EXPECT_EQ(ai.state, State::FOLLOWING);
    EXPECT_EQ(ai.currentWorkQueueIndex, k);
    EXPECT_TRUE(ai.navAgent->enabled());
    EXPECT_FLOAT_EQ(ai.navAgent->stoppingDistance, 1.0f);
    EXPECT_LT(glm::distance(ai.navAgent->destination(), At(spot)), 0.5f) << spot;
  }
};

struct KindCase {
  const char* area;
  float pause;  // between two dispatches [s]
  const char* spot0;
  const char* spot1;
  bool coal;
};
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.area;
}

class DispatchKinds : public DispatchTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  int working() {
    return GetParam().coal ? npcs().currentWorkingCoal : npcs().currentWorkingGreenGem;
  }
  int next() {
    return GetParam().coal ? npcs().currentWorkCoalQueueIndex
                           : npcs().currentWorkGreenGemQueueIndex;
  }
  int otherWorking() {
    return GetParam().coal ? npcs().currentWorkingGreenGem : npcs().currentWorkingCoal;
  }
};

TEST_P(DispatchKinds, SendTheLastWaitingWorkerFirstThenPause) {
  const KindCase& c = GetParam();
  const std::vector<AiController*> w = Waiting(2);
  MoveGuardTo(c.area);
  EXPECT_EQ(guard().playerState, PLAYERSTATE::SENDING_FOR_WORK);
  ExpectSent(*w[1], c.spot0, 0);
  EXPECT_EQ(Live(guard().workingPrisoners), (std::vector<AiController*>{w[0]}));
  EXPECT_EQ(working(), 1);
  EXPECT_EQ(next(), 1);
  Run(c.pause - 0.06f);
  EXPECT_EQ(guard().workingPrisoners.size(), 1u) << "not before the pause is over";
  Run(0.06f);
  ExpectSent(*w[0], c.spot1, 1);
  EXPECT_TRUE(guard().workingPrisoners.empty());
  EXPECT_EQ(working(), 2);
  EXPECT_EQ(next(), 2);
  EXPECT_EQ(otherWorking(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DispatchKinds,
    ::testing::Values(KindCase{"/CoalArea", 0.5f, "/CoalSpot0", "/CoalSpot1", true},
                      KindCase{"/GemArea", 0.1f, "/GemSpot0", "/BlueSpot", false}),
    [](const auto& p) { return std::string(p.param.coal ? "Coal" : "GreenGem"); });

TEST_F(DispatchTest, TheThirdWorkerWaitsForACoalWorkerToReachItsRestSpot) {
  npcs().workStamina = 2.0f;
  const std::vector<AiController*> w = Waiting(3);
  MoveGuardTo("/CoalArea");
  Run(0.6f);
  ExpectSent(*w[2], "/CoalSpot0", 0);
  ExpectSent(*w[1], "/CoalSpot1", 1);
  EXPECT_EQ(Live(guard().workingPrisoners), (std::vector<AiController*>{w[0]}));
  EXPECT_EQ(npcs().currentWorkingCoal, 2);

  ASSERT_TRUE(RunUntil([&] { return w[2]->state == State::Working; }, 10.0f)) << "at its spot";
  // The count goes down in a zone event; the polling loop sends the third one in the same frame.
  ASSERT_TRUE(RunUntil([&] { return guard().workingPrisoners.empty(); }, 20.0f));
  EXPECT_TRUE(w[1]->state == State::Resting || w[2]->state == State::Resting);
  EXPECT_EQ(w[0]->state, State::FOLLOWING);
  EXPECT_EQ(npcs().currentWorkingCoal, 2);
}

TEST_F(DispatchTest, AWorkAreaPollsEveryFrameUntilTheStateChangesThenStops) {
  MoveGuardTo("/CoalArea");
  Run(1.0f);
  const AiController* late = Waiting(1)[0];
  Run(1.0f / 60.0f);
  EXPECT_TRUE(guard().workingPrisoners.empty()) << "sent at the next poll";
  EXPECT_EQ(late->currentWorkQueueIndex, 0);

  guard().playerState = PLAYERSTATE::IDLE;
  Run(0.6f);  // the loop sees the change and ends
  guard().playerState = PLAYERSTATE::SENDING_FOR_WORK;
  Waiting(1);
  Run(1.0f);
  EXPECT_EQ(guard().workingPrisoners.size(), 1u) << "an ended loop does not come back";
  EXPECT_EQ(npcs().currentWorkingCoal, 1);
}

TEST_F(DispatchTest, DeadEntriesAreLookedPast) {
  const std::vector<AiController*> w = Waiting(2);
  world().Destroy(w[1]->gameObject());
  Run(1.0f / 60.0f);
  MoveGuardTo("/CoalArea");
  ExpectSent(*w[0], "/CoalSpot0", 0);
  EXPECT_TRUE(guard().workingPrisoners.empty());
  EXPECT_EQ(npcs().currentWorkingCoal, 1);

  const std::vector<AiController*> f = Followers(2, true);
  world().Destroy(f[1]->gameObject());
  Run(1.0f / 60.0f);
  MoveGuardTo("/CellA/DoorZone");
  EXPECT_EQ(Live(cellA().prisoner), (std::vector<AiController*>{f[0]}));
  EXPECT_TRUE(npcs().prisoners.empty());
}

TEST_F(DispatchTest, SceneFaultsAreSaidInTheLogAndMoveNobody) {
  npcs().workQueueCoal.clear();
  const AiController* w = Waiting(1)[0];
  LogCapture log;
  MoveGuardTo("/CoalArea");
  EXPECT_TRUE(
      log.Contains("/Managers: no work spot for work-queue number 0 in workQueueCoal; "
                   "nobody is sent"));
  EXPECT_EQ(guard().workingPrisoners.size(), 1u);
  EXPECT_EQ(w->state, State::FOLLOWING);
  EXPECT_EQ(npcs().currentWorkingCoal, 0);
  Run(1.0f);
  EXPECT_EQ(log.Count("/Managers: no work spot for work-queue number 0 in workQueueCoal; nobody "
                      "is sent"),
            1u)
      << "said once per entry, not every frame";

  MoveGuardHome();
  Object("/GemArea").SetTag("PrisonDoor");
  MoveGuardTo("/GemArea");
  EXPECT_TRUE(
      log.Contains("/GemArea: a PrisonDoor zone outside a cell (no CellInfo on it or its "
                   "parents)"));
}

TEST_F(DispatchTest, NavAgentObstacleStopsEveryWaitingWorkerAMetreShort) {
  const std::vector<AiController*> w = Waiting(2);
  for (AiController* ai : w) ai->navAgent->stoppingDistance = 2.0f;
  ASSERT_TRUE(CallMethod(guard(), "NavAgentObstacle"));
  for (const AiController* ai : w) EXPECT_FLOAT_EQ(ai->navAgent->stoppingDistance, 1.0f);
}

}  // namespace
}  // namespace cb::test
