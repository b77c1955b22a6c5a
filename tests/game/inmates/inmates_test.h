// The inmates' tests run in scenes/inmates.yaml (see its header for the layout), or another scene
// of the same parts named by Scene(). InmatesTest loads it with objective 0 already announced and
// lets the start frame run; the helpers make inmates from the manager's template and do what the
// guard's dispatch and jailing do for them.
#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_manager.h"
#include "tests/game/game_fixture.h"

namespace cb::test {

class InmatesTest : public GameTest {
 protected:
  void SetUp() override;
  // The scene SetUp loads, from the game's test scenes.
  virtual std::string_view Scene() const { return "inmates.yaml"; }

  game::NpcManager& npcs() { return *game::NpcManager::instance; }
  glm::vec3 At(std::string_view path) { return Object(path).transform().position(); }
  // A copy of the inmate template at `where`, started (one frame).
  game::AiController& MakeInmate(glm::vec3 where);
  // The guard's dispatch: the next work-queue number k of the kind, work spot k mod count.
  void Dispatch(game::AiController& ai, bool coal);
  // The guard's jailing: into the cell's list, the cell as parent, then GoToSleep.
  void Jail(game::AiController& ai, game::CellInfo& cell);
  // Runs until game time `t` [s] (no-op when it has passed).
  void RunTo(double t);
};

}  // namespace cb::test
