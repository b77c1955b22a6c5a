// The yard's fight cycle driven by the headless runner on its fixture: the timeline's
// expectations hold and two runs print the same.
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

Played PlayYard(const ScratchDir& dir) {
  sim::SimOptions o;
  o.scene = GameFixturePath("scenes/yard.yaml");
  o.save = dir.File("save.db");
  o.timeline = GameFixturePath("timelines/yard_fight.yaml");
  o.until = 137.0;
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

TEST(YardTimeline, TheFightCycleMeetsItsExpectationsAndEveryRunIsTheSame) {
  const ScratchDir first, second;
  const Played a = PlayYard(first);
  const Played b = PlayYard(second);
  ASSERT_EQ(a.status, sim::kExitDone) << a.out << a.err;
  EXPECT_EQ(a.out.find("\"expect\""), std::string::npos) << a.out;
  // The fights in the order they began; the broken-up one leaves the others in place.
  EXPECT_NE(a.out.find("\"/Managers:NpcManager.fightingPrisoners\": [\"/Loner\", \"/GymGuy\", "
                       "\"/LunchGuy\"]"),
            std::string::npos)
      << a.out;
  EXPECT_NE(a.out.find("\"/Managers:NpcManager.fightingPrisoners\": [\"/Loner\", \"/LunchGuy\"]"),
            std::string::npos)
      << a.out;
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace cb::test
