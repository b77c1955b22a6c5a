// The guard's carried stack driven by the headless runner on scenes/stack.yaml: the timeline's
// expectations hold, and two runs (the settled yaw of each item is drawn) print the same.
#include <gtest/gtest.h>

#include <string>

#include "app/sim/sim.h"
#include "tests/game/timeline_play.h"

namespace cb::test {
namespace {

Played PlayClothes(const ScratchDir& dir) {
  return PlayTimeline(dir, "stack.yaml", "stack_clothes.yaml", 3.3);
}

TEST(StackTimeline, ClothesForABatchOfTwoMeetTheirExpectations) {
  const ScratchDir dir;
  ExpectAllMet(PlayClothes(dir));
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
