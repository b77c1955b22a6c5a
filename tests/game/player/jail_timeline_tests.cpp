// A restored cell's inmates taken out and sent to work by the headless runner on the jailing
// fixture: the timeline's expectations hold and two runs print the same.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim/sim.h"
#include "game/game_types.h"
#include "platform/scene/scene.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

struct Played {
  int status = -1;
  std::string out;
  std::string err;
};

Played PlayRound(const ScratchDir& dir) {
  sim::SimOptions o;
  o.scene = GameFixturePath("scenes/jail.yaml");
  o.save = dir.File("save.db");
  o.timeline = GameFixturePath("timelines/jail_round.yaml");
  o.until = 25.0;
  o.registerTypes = [] {
    RegisterBuiltinTypes();
    game::RegisterGameTypes();
  };
  o.crashExits = false;
  std::ostringstream out, err;
  Played p;
  p.status = sim::RunSim(o, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(JailTimeline, ARestoredCellIsTakenOutAndSentToWorkTheSameEveryRun) {
  const ScratchDir first, second;
  const Played a = PlayRound(first);
  const Played b = PlayRound(second);
  ASSERT_EQ(a.status, sim::kExitDone) << a.out << a.err;
  EXPECT_EQ(a.out.find("\"expect\""), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("\"/Managers:NpcManager.stones.count\": 8"), std::string::npos) << a.out;
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace cb::test
