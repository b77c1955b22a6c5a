// Helpers shared by the test programs: stepping a world on game time, a pinned locale, and the
// death tests' guard.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/world.h"

// For the death tests of asserts (suites named *DeathTest): where NDEBUG is defined (the asan
// preset) the asserts are compiled out and the misuse they guard is undefined, so those tests
// are skipped there rather than run.
#ifdef NDEBUG
#define CB_SKIP_WITHOUT_ASSERTS() GTEST_SKIP() << "asserts are compiled out in this build"
#else
#define CB_SKIP_WITHOUT_ASSERTS() static_cast<void>(0)
#endif

namespace cb::test {

inline constexpr float kFrame60 = 1.0f / 60.0f;

// Steps `frames` frames of `frameSeconds` each.
void StepFrames(World& world, int frames, float frameSeconds = kFrame60);
// Steps until `seconds` of game time have passed (at least one frame).
void StepSeconds(World& world, float seconds, float frameSeconds = kFrame60);

}  // namespace cb::test
