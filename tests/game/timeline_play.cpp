/*
 * Runs the headless simulator once inside the test process and returns its exit status with both
 * captured streams. PlayTimeline fills in the options and ExpectAllMet judges the result.
 */
#include "tests/game/timeline_play.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/sim/sim.h"
#include "game/game_types.h"
#include "game/state/prefs.h"
#include "platform/scene/scene.h"

namespace cb::test {

Played PlayTimeline(const ScratchDir& dir, std::string_view scene, std::string_view timeline,
                    double until) {
  sim::SimOptions o;
  o.scene = GameFixturePath(std::string("scenes/") + std::string(scene));
  o.save = dir.File("save.db");
  o.timeline = GameFixturePath(std::string("timelines/") + std::string(timeline));
  o.until = until;
  o.registerTypes = [] {
    RegisterBuiltinTypes();
    game::RegisterGameTypes();
  };
  o.settingKinds = &game::SaveKindOf;
  o.crashExits = false;
  std::ostringstream out, err;
  Played p;
  p.status = sim::RunSim(o, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

void ExpectAllMet(const Played& p) {
  EXPECT_EQ(p.status, sim::kExitDone) << p.out << p.err;
  // A failed expectation is recognised by the quoted word "expect" in the output, so a dump
  // holding that text would fail too.
  EXPECT_EQ(p.out.find("\"expect\""), std::string::npos) << p.out;
}

}  // namespace cb::test
