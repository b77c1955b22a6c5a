// The autopilot: a player bot that plays any level through the game's own inputs.
//
// Every frame it looks at the game's state (the managers, the inmates, the zones by their tags)
// and decides what a sensible player would do next, then steers the guard there along the
// walkable mesh with the joystick (as the runner's `walk` does) and clicks the upgrade panel's
// buttons. It plays no fixed timeline: a level it has never seen works as long as its zones carry
// the game's tags. The next move, most urgent first:
//   Fight     a yard fight while no fight assistant works: walk into the fighter
//   Gate      the bus may be called: walk into the gate
//   (first loop, until a grinder has paid out, as the tutorial asks: stones carried go to the
//   grinder, its notes are collected, a lying stone is picked up, and with workers on their way
//   to the coal faces the guard waits at the first face for its stone)
//   Wake      the followers are one hit worker: wake a companion for it if the cells have room
//   Lead      dressed or woken inmates follow: walk into the door zone of a cell with room, a cell
//             holding a lone inmate first
//   Dispatch  rested inmates follow and a work spot of their kind is free: stand in its work area
//   OpenCell  a cell whose inmate at the door is ready and a work spot is free: walk into its
//             door zone
//   Collect   notes on a grinder's pile and no stone carried: walk into the pile
//   Rack      new inmates wait undressed and the guard carries fewer clothes than they need: stand
//             at a rack until it has taken enough (or the rack is empty)
//   Dress     clothes carried: walk into the nearest undressed inmate waiting on its queue spot
//   Buy       a shown buy zone the balance pays for (the cheapest first): walk into it
//   Desk      an upgrade or a hire the balance pays for: walk onto the upgrade desk and click it
//   Grind     stones carried and none left to pick up (or a full load): stand in a grinder's zone
//             until unloaded
//   PickStone mined stones lie on the ground: walk over the nearest
//   Wake      a worker rests at its rest spot and a cell has room: walk into it (it follows)
// Buying comes before more stone is picked up: with workers mining there is always stone, and a
// purchase that waited for a quiet moment would wait for ever.
// Nothing of these is idle time. A zone entry that does nothing (the guard already stood in it)
// is walked out of and into again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "app/sim/sim.h"
#include "platform/core/ref.h"

namespace cb::sim {

enum class Task : uint8_t {
  None,
  Fight,
  Gate,
  Rack,
  Dress,
  Lead,
  Dispatch,
  Grind,
  Collect,
  Buy,
  Desk,
  OpenCell,
  Wake,
  PickStone,
};

std::string_view TaskName(Task task);

struct Decision {
  Task task = Task::None;
  Ref<GameObject> target;  // the zone, inmate or stone walked to (for Desk: the desk)
  glm::vec3 point{0.0f};   // where the guard walks: on the walkable mesh, inside the zone
  Ref<GameObject> button;  // Desk: the panel button to click
  std::string what;        // for the log and the report: what is bought, woken, led
};

// What a sensible player does next, from the world's state alone. Task::None: nothing useful.
Decision DecideNext(World& world);

struct AutopilotOptions {
  std::string reportDir;  // empty: no report
  std::string level;      // named in the report
};

std::unique_ptr<Pilot> MakeAutopilot(const AutopilotOptions& options);

}  // namespace cb::sim
