// Stones and a hit driven by the headless runner on scenes/stack.yaml: the timeline's expectations
// hold.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim/sim.h"
#include "game/game_types.h"
#include "platform/scene/scene.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

TEST(StackCarryTimeline, StonesToCashAndAHitMeetTheirExpectations) {
  const ScratchDir dir;
  sim::SimOptions o;
  o.scene = GameFixturePath("scenes/stack.yaml");
  o.save = dir.File("save.db");
  o.timeline = GameFixturePath("timelines/stack_stones.yaml");
  o.until = 3.7;
  o.registerTypes = [] {
    RegisterBuiltinTypes();
    game::RegisterGameTypes();
  };
  o.crashExits = false;
  std::ostringstream out, err;
  EXPECT_EQ(sim::RunSim(o, out, err), sim::kExitDone) << out.str() << err.str();
  EXPECT_EQ(out.str().find("\"expect\""), std::string::npos) << out.str();
}

}  // namespace
}  // namespace cb::test
