/*
 * Prepares the scene and moves inmates into work or a cell by writing the manager's, the inmate's
 * and the cell's fields directly, with no guard involved.
 */
#include "tests/game/inmates/inmates_test.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"

namespace cb::test {

void InmatesTest::SetUp() {
  // Stored before the load, so the starting scene already finds the flag.
  MarkAnnounced(0);
  Load(Scene());
  Run(0.05f);
}

game::AiController& InmatesTest::MakeInmate(glm::vec3 where) {
  GameObject& made =
      world().Instantiate(*npcs().prisonerTemplate, where, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  Run(1.0f / 60.0f);
  return *made.GetComponent<game::AiController>();
}

void InmatesTest::Dispatch(game::AiController& ai, bool coal) {
  game::NpcManager& m = npcs();
  int32_t& next = coal ? m.currentWorkCoalQueueIndex : m.currentWorkGreenGemQueueIndex;
  ++(coal ? m.currentWorkingCoal : m.currentWorkingGreenGem);
  const auto& spots = coal ? m.workQueueCoal : m.workQueueGreenGem;
  ai.currentWorkQueueIndex = next;
  ai.state = game::AiController::State::FOLLOWING;
  // Only the choice of spot wraps: with two spots, number 3 walks to spot 1 and stays 3 in
  // currentWorkQueueIndex.
  ai.navAgent->SetDestination(spots[static_cast<size_t>(next) % spots.size()]->position());
  ++next;
}

void InmatesTest::Jail(game::AiController& ai, game::CellInfo& cell) {
  cell.prisoner.emplace_back(&ai);
  ai.myCurrentCell = &cell;
  ai.gameObject().SetParent(&cell.gameObject(), true);
  ai.GoToSleep();
}

void InmatesTest::RunTo(double t) {
  const double left = t - world().timeExact();
  if (left > 0) Run(static_cast<float>(left));
}

}  // namespace cb::test
