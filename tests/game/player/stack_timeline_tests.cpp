// The guard's carried stack driven by the headless runner on scenes/stack.yaml: the timeline's
// expectations hold, and two runs (the settled yaw of each item is drawn) print the same.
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

Played PlayClothes(const ScratchDir& dir) {
  sim::SimOptions o;
  o.scene = GameFixturePath("scenes/stack.yaml");
  o.save = dir.File("save.db");
  o.timeline = GameFixturePath("timelines/stack_clothes.yaml");
  o.until = 3.3;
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

TEST(StackTimeline, ClothesForABatchOfTwoMeetTheirExpectations) {
  const ScratchDir dir;
  const Played p = PlayClothes(dir);
  EXPECT_EQ(p.status, sim::kExitDone) << p.out << p.err;
  EXPECT_EQ(p.out.find("\"expect\""), std::string::npos) << p.out;
}

TEST(StackTimeline, IsTheSameEveryTime) {
  const ScratchDir first, second;
  const Played a = PlayClothes(first);
  const Played b = PlayClothes(second);
  ASSERT_EQ(a.status, sim::kExitDone) << a.out << a.err;
  EXPECT_NE(a.out.find("\"/Guard/Clothes:Transform.localRotation\""), std::string::npos) << a.out;
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace cb::test
