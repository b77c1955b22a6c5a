// Helpers shared by the test programs: stepping a world on game time, and a pinned locale.
#pragma once

#include "platform/core/world.h"

namespace cb::test {

inline constexpr float kFrame60 = 1.0f / 60.0f;

// Steps `frames` frames of `frameSeconds` each.
void StepFrames(World& world, int frames, float frameSeconds = kFrame60);
// Steps until `seconds` of game time have passed (at least one frame).
void StepSeconds(World& world, float seconds, float frameSeconds = kFrame60);

}  // namespace cb::test
