// The runner's walk: steers an object along the walkable mesh with the joystick, the way a player
// would, for scenario timelines (and later the autopilot).
//
// Every frame it finds the straight path over the mesh from where the object stands to the
// target and pushes the stick fully towards the next corner (h along world +X, v along +Z, as the
// guard's controller reads it). It has arrived when the object stands within kArrivalRadius of the
// target (or within about half of its last frame's step, for fast movers), measured horizontally.
// Something must move the object by the stick (the guard's controller); a NavBody keeps it off
// the walls on the way.
// It fails, with a reason naming the object, when the scene has no mesh, the object or the target
// is off the mesh (no walkable point within kOffMeshRadius horizontally), the target cannot be
// reached, or the object comes no nearer for kStallSeconds of game time.
#pragma once

#include <memory>

#include "app/sim/sim.h"

namespace cb::sim {

inline constexpr float kArrivalRadius = 0.25f;  // [Units: m]
inline constexpr float kOffMeshRadius = 1.0f;   // [Units: m]
inline constexpr float kStallSeconds = 3.0f;    // [Units: s of game time]

std::unique_ptr<WalkDriver> MakeNavWalkDriver();

}  // namespace cb::sim
