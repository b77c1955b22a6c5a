// The prison assistant: batches brought by the bus received, dressed and jailed cell by cell; the
// arrival check that waits for the whole queue, is started again by the guard's purchase and looks
// only while the assistant is at home; the rack it takes from only when sent there, and waits at
// while it is empty; the guard's hand-over that stops once the assistant works; a hidden
// assistant; a hire that comes back at the next start; no cell with room; and the jailing that
// starts while it stays at the door it was sent to.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/assistants/prison_assistant.h"
#include "game/economy/generate_script.h"
#include "game/economy/product_script.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_manager.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/scene/renderer.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

using game::AiController;
using game::CellInfo;
using game::NpcManager;
using game::PrisonAssistant;
using AsstState = PrisonAssistant::State;

constexpr std::string_view kAssistant = "/PrisonAsstGroup/PrisonAsst";
constexpr std::array<std::string_view, 3> kCells = {"/Cells/Cell0", "/Cells/Cell1", "/Cells/Cell2"};

// scenes/prison_assistant.yaml, with the assistant hired by an earlier run unless told otherwise.
class PrisonAssistantTest : public GameTest {
 protected:
  void SetUp() override {
    if (hired_) store().SetInt("PrisonAsstGroup", 1);
    Load("prison_assistant.yaml");
    Run(0.05f);
  }
  NpcManager& npcs() { return *NpcManager::instance; }
  PrisonAssistant& assistant() { return Get<PrisonAssistant>(kAssistant); }
  CellInfo& cell(size_t i) { return Get<CellInfo>(kCells[i]); }
  glm::vec3 At(std::string_view path) { return Object(path).transform().position(); }
  float DistanceTo(std::string_view path) {
    const glm::vec3 d = assistant().transform().position() - At(path);
    return glm::length(glm::vec2(d.x, d.z));
  }
  // The guard walks through the gate for a bus of `count` inmates and back to its corner.
  void CallBus(int count) {
    npcs().spawnQuantity = count;
    npcs().canSpawn = true;
    MoveGuardTo("/Gate");
    GuardAt(glm::vec3(30.0f, 0.0f, 30.0f));
  }
  void GuardAt(glm::vec3 where) {
    Object("/Guard").transform().SetPosition(where);
    Run(0.05f);
  }
  // Sets the assistant down at `where`, as if it had walked there (its agent joins the crowd
  // where it stands), and lets a physics step see it there.
  void AssistantAt(glm::vec3 where) {
    NavAgent& agent = *assistant().navAgent;
    agent.SetEnabled(false);
    Object(kAssistant).transform().SetPosition(where);
    agent.SetEnabled(true);
    Run(0.05f);
  }
  // A bus of two whose first inmate has reached its queue spot while the second (`late`) never
  // will: its zone does not say it has arrived.
  void BusWithOneLate(AiController*& late) {
    CallBus(2);
    ASSERT_TRUE(RunUntil([&] { return npcs().prisoners.size() == 2; }, 10.0f));
    late = npcs().prisoners[1].Get();
    late->assignedQueue = 99;
    ASSERT_TRUE(RunUntil([&] { return npcs().prisoners[0]->reached; }, 20.0f));
  }
  std::vector<AiController*> Waiting() {
    std::vector<AiController*> out;
    for (const Ref<AiController>& ai : npcs().prisoners) out.push_back(ai.Get());
    return out;
  }
  // Home again, with nobody waiting.
  bool BatchDone() {
    return npcs().prisoners.empty() && !assistant().canLead && assistant().newlyArrived &&
           DistanceTo("/AsstHome") < 0.6f;
  }

  bool hired_ = true;
};

// --- whole batches ---

struct BatchCase {
  int inmates;
  std::array<size_t, 3> perCell;  // inmates each cell ends with
  int32_t cellsUsed;              // currentCell afterwards
};
void PrintTo(const BatchCase& c, std::ostream* os) {
  *os << c.inmates << " inmates";
}

class PrisonAssistantBatch : public PrisonAssistantTest,
                             public ::testing::WithParamInterface<BatchCase> {};

TEST_P(PrisonAssistantBatch, IsReceivedDressedAndJailedCellByCell) {
  const BatchCase& c = GetParam();
  EXPECT_FALSE(npcs().canPlayerCheck) << "the assistant takes the hand-over away from the guard";
  LogCapture log;
  CallBus(c.inmates);
  ASSERT_TRUE(
      RunUntil([&] { return npcs().prisoners.size() == static_cast<size_t>(c.inmates); }, 10.0f));
  const std::vector<AiController*> batch = Waiting();
  ASSERT_TRUE(RunUntil([&] { return assistant().state == AsstState::STACKING; }, 20.0f))
      << "every inmate on its queue spot sends the assistant to the rack";
  ASSERT_TRUE(RunUntil([&] { return assistant().canDrop; }, 10.0f));
  EXPECT_EQ(assistant().state, AsstState::IDLE) << "the hand-over runs in IDLE";
  EXPECT_EQ(assistant().playerStack.size(), static_cast<size_t>(c.inmates));
  ASSERT_TRUE(RunUntil([&] { return assistant().state == AsstState::LEADING; }, 20.0f));
  EXPECT_EQ(assistant().cellRefIndex, c.inmates);
  EXPECT_EQ(npcs().currentQueueIndex, 0) << "the next bus queues from spot 0 again";
  for (AiController* ai : batch) {
    EXPECT_TRUE(ai->clothesChanged);
    EXPECT_TRUE(ai->cap->activeSelf());
    EXPECT_EQ(ai->character->material.name, "Orange");
    EXPECT_FALSE(ai->canGoToPrison) << "the inmates' own fields are the guard's business";
  }
  ASSERT_TRUE(RunUntil([&] { return BatchDone(); }, 40.0f));
  ASSERT_TRUE(RunUntil(
      [&] {
        for (AiController* ai : batch)
          if (ai->state != AiController::State::Resting) return false;
        return true;
      },
      5.0f))
      << "every inmate lies down in its cell";
  for (AiController* ai : batch)
    EXPECT_FALSE(ai->prisonTrigger->enabled()) << "the guard cannot hit a sleeper out of its cell";
  for (size_t i = 0; i < kCells.size(); ++i) {
    SCOPED_TRACE(kCells[i]);
    EXPECT_EQ(cell(i).prisoner.size(), c.perCell[i]);
    const bool full = c.perCell[i] == 2;
    EXPECT_EQ(cell(i).isFull, full);
    EXPECT_EQ(cell(i).maxText->activeSelf(), full);
    EXPECT_LE(cell(i).current, 1) << "2 is stepped back to 1";
    for (const Ref<AiController>& ai : cell(i).prisoner)
      EXPECT_EQ(ai->assignedCell, cell(i).cellNum);
  }
  EXPECT_EQ(assistant().currentCell, c.cellsUsed);
  EXPECT_EQ(assistant().currentPrisoner, 0);
  EXPECT_EQ(assistant().droppedClothes, 0);
  EXPECT_EQ(assistant().state, AsstState::IDLE);
  EXPECT_TRUE(assistant().playerStack.empty());
  EXPECT_NEAR(glm::length(assistant().currentPosition), 0.0f, 1e-6f) << "every item has landed";
  EXPECT_EQ(log.Count("Reached"), 1u);
  EXPECT_EQ(log.Count("MOVING"), static_cast<size_t>(c.cellsUsed));
}

INSTANTIATE_TEST_SUITE_P(Bus, PrisonAssistantBatch,
                         ::testing::Values(BatchCase{2, {2, 0, 0}, 1}, BatchCase{3, {2, 1, 0}, 2},
                                           BatchCase{4, {2, 2, 0}, 2}),
                         [](const auto& p) { return std::to_string(p.param.inmates) + "Inmates"; });

TEST_F(PrisonAssistantTest, TheNextBatchWaitsForTheGuardsPurchaseAndGoesToTheNextCell) {
  CallBus(2);
  ASSERT_TRUE(RunUntil([&] { return npcs().prisoners.size() == 2; }, 10.0f));
  ASSERT_TRUE(RunUntil([&] { return BatchDone(); }, 60.0f));
  CallBus(2);
  ASSERT_TRUE(RunUntil(
      [&] {
        return npcs().prisoners.size() == 2 && npcs().prisoners[0]->reached &&
               npcs().prisoners[1]->reached;
      },
      20.0f));
  Run(2.0f);
  EXPECT_LT(DistanceTo("/AsstHome"), 0.6f) << "the check ended with the last batch";
  EXPECT_FALSE(npcs().prisoners[0]->clothesChanged);

  MoveGuardTo("/AreaZone/BuyZone");
  ASSERT_TRUE(RunUntil([&] { return BatchDone(); }, 60.0f));
  EXPECT_EQ(cell(0).prisoner.size(), 2u);
  EXPECT_EQ(cell(1).prisoner.size(), 2u);
  EXPECT_EQ(assistant().currentCell, 2);
  EXPECT_EQ(assistant().cellRefIndex, 4);
}

// --- the arrival check ---

TEST_F(PrisonAssistantTest, StaysHomeUntilTheLastInmateReachesItsSpot) {
  AiController* lateOne = nullptr;
  ASSERT_NO_FATAL_FAILURE(BusWithOneLate(lateOne));
  AiController& late = *lateOne;
  Run(3.0f);
  EXPECT_EQ(assistant().reachedPrisoners, 1);
  EXPECT_TRUE(assistant().newlyArrived);
  EXPECT_LT(DistanceTo("/AsstHome"), 0.1f);

  late.reached = true;
  Run(1.0f / 60.0f);
  EXPECT_FALSE(assistant().newlyArrived);
  EXPECT_EQ(assistant().reachedPrisoners, 2);
  const glm::vec3 to = assistant().navAgent->destination();
  EXPECT_NEAR(to.x, At("/Rack").x, 0.01f);
  EXPECT_NEAR(to.z, At("/Rack").z, 0.01f);
}

TEST_F(PrisonAssistantTest, WithNobodyWaitingTheCheckKeepsPollingAtHome) {
  Run(5.0f);
  EXPECT_TRUE(assistant().newlyArrived);
  EXPECT_EQ(assistant().state, AsstState::IDLE);
  EXPECT_LT(DistanceTo("/AsstHome"), 0.1f);
}

// Started again by the guard's purchase in the middle of a batch, the check waits for the batch to
// end: it only looks at arrivals while the assistant is at home, so it does not send it off to the
// rack with the batch in hand.
TEST_F(PrisonAssistantTest, ACheckStartedMidBatchWaitsForTheBatchToEnd) {
  CallBus(2);
  ASSERT_TRUE(RunUntil([&] { return assistant().canDrop; }, 40.0f));
  ASSERT_TRUE(npcs().prisoners[0]->reached && npcs().prisoners[1]->reached);
  MoveGuardTo("/AreaZone/BuyZone");
  Run(0.2f);
  EXPECT_TRUE(assistant().newlyArrived) << "the new check is still waiting";
  ASSERT_TRUE(RunUntil([&] { return BatchDone(); }, 60.0f));
  EXPECT_EQ(cell(0).prisoner.size(), 2u);
  EXPECT_EQ(assistant().cellRefIndex, 2) << "the batch was dressed once";
  Run(2.0f);
  EXPECT_LT(DistanceTo("/AsstHome"), 0.6f);
  EXPECT_TRUE(assistant().playerStack.empty()) << "nobody new arrived: no second trip to the rack";
}

// --- the rack ---

// Walking into a rack it was not sent to (at home, waiting for the batch) takes nothing; sent there
// while it already stands in the rack's zone, it starts at once, with no entry to say so.
TEST_F(PrisonAssistantTest, OnlyARackItWasSentToIsTakenFrom) {
  AiController* lateOne = nullptr;
  ASSERT_NO_FATAL_FAILURE(BusWithOneLate(lateOne));
  AiController& late = *lateOne;
  const size_t onRack = Get<game::GenerateScript>("/Rack").myObjects.size();
  AssistantAt(At("/Rack"));
  Run(1.0f);
  EXPECT_EQ(assistant().state, AsstState::IDLE);
  EXPECT_TRUE(assistant().playerStack.empty());
  EXPECT_EQ(Get<game::GenerateScript>("/Rack").myObjects.size(), onRack);

  late.reached = true;
  ASSERT_TRUE(RunUntil([&] { return assistant().state == AsstState::STACKING; }, 0.5f));
  ASSERT_TRUE(RunUntil([&] { return assistant().canDrop; }, 5.0f));
  EXPECT_EQ(assistant().playerStack.size(), 2u);
}

// An empty rack refills; the assistant waits there for it instead of giving up the batch.
TEST_F(PrisonAssistantTest, AtAnEmptyRackItWaitsForTheRefill) {
  game::GenerateScript& rack = Get<game::GenerateScript>("/Rack");
  rack.generationSpeed = 1.0f;
  CallBus(2);
  ASSERT_TRUE(RunUntil([&] { return assistant().state == AsstState::STACKING; }, 40.0f));
  ASSERT_EQ(assistant().playerStack.size(), 1u) << "the first item is taken as it arrives";
  while (game::ProductScript* item = rack.TakeTop()) world().Destroy(item->gameObject());
  Run(0.15f);
  EXPECT_EQ(assistant().state, AsstState::STACKING);
  EXPECT_EQ(assistant().playerStack.size(), 1u) << "nothing to take yet";
  EXPECT_LT(DistanceTo("/Rack"), 1.5f) << "it stays at the rack";
  ASSERT_TRUE(RunUntil([&] { return assistant().canDrop; }, 3.0f));
  EXPECT_EQ(assistant().playerStack.size(), 2u);
  ASSERT_TRUE(RunUntil([&] { return BatchDone(); }, 60.0f));
  EXPECT_EQ(cell(0).prisoner.size(), 2u);
}

// --- the guard ---

TEST_F(PrisonAssistantTest, TheGuardNoLongerHandsClothesOnceItWorks) {
  CallBus(1);
  ASSERT_TRUE(RunUntil([&] { return npcs().prisoners.size() == 1; }, 10.0f));
  AiController& inmate = *npcs().prisoners[0];
  const game::StackController& guard = *game::StackController::instance;
  MoveGuardTo("/Rack");
  EXPECT_EQ(guard.playerStack.size(), 1u) << "the guard still takes clothes";
  // Met on its way to the queue, before the assistant sets out.
  GuardAt(inmate.transform().position());
  EXPECT_FALSE(inmate.reached);
  EXPECT_FALSE(inmate.clothesChanged);
  EXPECT_EQ(guard.playerStack.size(), 1u);
  Run(0.5f);
  EXPECT_EQ(guard.droppedClothes, 0);
}

// --- not hired ---

class HiddenPrisonAssistantTest : public PrisonAssistantTest {
 protected:
  HiddenPrisonAssistantTest() { hired_ = false; }
};

TEST_F(HiddenPrisonAssistantTest, DoesNothingAndLeavesTheHandOverToTheGuard) {
  EXPECT_FALSE(Object(kAssistant).activeInHierarchy());
  EXPECT_TRUE(npcs().canPlayerCheck);
  CallBus(1);
  ASSERT_TRUE(RunUntil([&] { return npcs().prisoners.size() == 1; }, 10.0f));
  ASSERT_TRUE(RunUntil([&] { return npcs().prisoners[0]->reached; }, 20.0f));
  AiController& inmate = *npcs().prisoners[0];
  MoveGuardTo("/AreaZone/BuyZone");
  EXPECT_FALSE(assistant().newlyArrived) << "a hidden assistant is not asked";
  Run(3.0f);
  EXPECT_FALSE(inmate.clothesChanged);
  EXPECT_EQ(assistant().state, AsstState::IDLE);

  MoveGuardTo("/Rack");
  EXPECT_EQ(game::StackController::instance->playerStack.size(), 1u);
  GuardAt(inmate.transform().position());
  Run(0.5f);
  EXPECT_TRUE(inmate.clothesChanged) << "the guard hands clothes while nobody else does";
  EXPECT_TRUE(inmate.canGoToPrison);
}

TEST_F(HiddenPrisonAssistantTest, AHireWorksAtOnceAndComesBackAtTheNextStart) {
  Get<NpcManager>("/Managers").HirePrisonerAsst();
  Run(0.05f);
  EXPECT_TRUE(Object(kAssistant).activeInHierarchy());
  EXPECT_FALSE(npcs().canPlayerCheck);
  EXPECT_TRUE(assistant().newlyArrived);

  Restart();
  Run(0.05f);
  EXPECT_TRUE(Object(kAssistant).activeInHierarchy());
  EXPECT_EQ(npcs().prisonAsstCount, 1);
  EXPECT_FALSE(npcs().canPlayerCheck);
  CallBus(2);
  ASSERT_TRUE(RunUntil([&] { return npcs().prisoners.size() == 2; }, 10.0f));
  ASSERT_TRUE(RunUntil([&] { return BatchDone(); }, 60.0f));
  EXPECT_EQ(cell(0).prisoner.size(), 2u);
}

// --- cells ---

TEST_F(PrisonAssistantTest, WithNoCellFreeTheBatchWaitsUntilOneIsEmptied) {
  for (size_t i = 0; i < kCells.size(); ++i) cell(i).isFull = true;
  LogCapture log;
  CallBus(2);
  ASSERT_TRUE(RunUntil([&] { return assistant().state == AsstState::LEADING; }, 40.0f));
  Run(3.0f);
  EXPECT_EQ(log.Count(std::string(kAssistant) +
                      ": the prison assistant finds no bought cell with room in unlockObjects; "
                      "waiting"),
            1u);
  EXPECT_EQ(npcs().prisoners.size(), 2u) << "the batch stays with the assistant";
  EXPECT_EQ(assistant().currentCell, 0);

  cell(2).isFull = false;  // the guard has taken that cell's inmates out
  ASSERT_TRUE(RunUntil([&] { return BatchDone(); }, 30.0f));
  EXPECT_EQ(cell(2).prisoner.size(), 2u);
  EXPECT_EQ(assistant().currentCell, 3) << "cells 0 and 1 were passed over";
}

// Sent to the door of a cell it already stands at (the cell that frees up while it waits there),
// it gets no entry: staying in the cell's door zone starts the jailing.
TEST_F(PrisonAssistantTest, StandingAtTheDoorItIsSentToItJailsThere) {
  for (size_t i = 0; i < kCells.size(); ++i) cell(i).isFull = true;
  CallBus(2);
  ASSERT_TRUE(RunUntil([&] { return assistant().state == AsstState::LEADING; }, 40.0f));
  AssistantAt(At("/Cells/Cell1/Stand"));
  Run(1.0f);
  EXPECT_TRUE(cell(1).prisoner.empty()) << "a full cell takes nobody";

  cell(1).isFull = false;
  ASSERT_TRUE(RunUntil([&] { return BatchDone(); }, 30.0f));
  EXPECT_EQ(cell(1).prisoner.size(), 2u);
  EXPECT_EQ(assistant().currentCell, 2);
}

TEST_F(PrisonAssistantTest, ABatchTakenAwayOnTheWayEndsAtTheDoorWithTheDoorShut) {
  CallBus(2);
  ASSERT_TRUE(RunUntil([&] { return assistant().state == AsstState::LEADING; }, 40.0f));
  npcs().prisoners.clear();  // the guard has jailed them somewhere else
  const glm::vec3 door = Object("/Cells/Cell0/DoorZone/Door").transform().localPosition();
  ASSERT_TRUE(RunUntil([&] { return BatchDone(); }, 30.0f)) << "it does not wait at the door";
  EXPECT_TRUE(cell(0).prisoner.empty());
  EXPECT_EQ(Object("/Cells/Cell0/DoorZone/Door").transform().localPosition(), door);
  EXPECT_EQ(assistant().currentCell, 1);
}

}  // namespace
}  // namespace cb::test
