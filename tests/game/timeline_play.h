// Plays a timeline from tests/game/timelines on a fixture from tests/game/scenes with the headless
// runner, in-process, and keeps what it printed — for the game behaviour that spans many frames.
#pragma once

#include <string>
#include <string_view>

#include "tests/game/game_fixture.h"

namespace cb::test {

struct Played {
  int status = -1;
  std::string out;  // the JSON lines: dumps and failed expectations
  std::string err;  // the log
};

// `scene` and `timeline` are file names inside scenes/ and timelines/ (a walk steers along the
// walkable mesh); a save.db in `dir` is the
// store, so two plays in one dir are a game and its next start.
Played PlayTimeline(const ScratchDir& dir, std::string_view scene, std::string_view timeline,
                    double until);

// The run ended normally and no expectation failed.
void ExpectAllMet(const Played& p);

}  // namespace cb::test
