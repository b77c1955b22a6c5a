// Destroy(object, seconds) removes the object at the end of the first frame by which that much game
// time has passed, at any frame rate: frame times are floats, and 50 frames of 1/50 s must count
// as the second they stand for (as they do for a routine's Wait), not as a hair less.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/world.h"

namespace cb {
namespace {

struct Case {
  int fps;
  float seconds;
  int frames;  // the frame at whose end the object is gone
};

class TimedDestroy : public ::testing::TestWithParam<Case> {};

TEST_P(TimedDestroy, RemovesAtTheFirstFrameThatReachesTheTime) {
  const Case c = GetParam();
  World world;
  GameObject& doomed = world.CreateObject("Doomed");
  const Ref<GameObject> ref(doomed);
  world.Destroy(doomed, c.seconds);
  int frames = 0;
  while (ref && frames < 10 * c.frames) {
    world.Step(1.0f / static_cast<float>(c.fps));
    ++frames;
  }
  EXPECT_EQ(frames, c.frames);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, TimedDestroy,
                         ::testing::Values(Case{25, 1.0f, 25}, Case{50, 1.0f, 50},
                                           Case{50, 0.5f, 25}, Case{30, 2.0f, 60},
                                           Case{60, 0.5f, 30}, Case{144, 0.1f, 15},
                                           Case{144, 1.0f, 144}),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           return std::to_string(p.param.fps) + "fps_" +
                                  std::to_string(static_cast<int>(p.param.seconds * 1000)) + "ms";
                         });

}  // namespace
}  // namespace cb
