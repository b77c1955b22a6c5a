// Input: key names, the live feed's limits and frame rule, and scripted input on game time.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/services/input.h"
#include "platform/services/scripted_input.h"

namespace cb {
namespace {

TEST(KeyNameTest, EveryKeyRoundTripsAndOtherTextIsRejected) {
  for (size_t i = 0; i < kKeyCount; ++i) {
    const Key key = static_cast<Key>(i);
    EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
  }
  EXPECT_EQ(KeyFromName("A"), Key::A);
  EXPECT_EQ(KeyFromName("7"), Key::Digit7);
  for (const char* bad : {"", "a", "AA", "Space ", "space", "Count", "Digit7"}) {
    EXPECT_FALSE(KeyFromName(bad).has_value()) << '"' << bad << '"';
  }
}

TEST(LiveInputTest, JoystickStaysInRangeAndNanReadsAsCentred) {
  struct Case {
    float h, v, wantH, wantV;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.6f, 0.8f, 0.6f, 0.8f}, {2.0f, -3.0f, 1.0f, -1.0f}, {nan, 0.5f, 0.0f, 0.5f},
      {-inf, nan, -1.0f, 0.0f}, {-1.0f, 1.0f, -1.0f, 1.0f},
  };
  LiveInput input;
  for (const Case& c : cases) {
    input.SetJoystick(c.h, c.v);
    EXPECT_EQ(input.Horizontal(), c.wantH) << c.h << ", " << c.v;
    EXPECT_EQ(input.Vertical(), c.wantV) << c.h << ", " << c.v;
    EXPECT_EQ(input.Direction(), glm::vec2(c.wantH, c.wantV));
  }
}

TEST(LiveInputTest, KeysLastOneFrameWhileStickAndPointerStay) {
  LiveInput input;
  input.BeginFrame();
  input.SetJoystick(0.0f, 1.0f);
  input.SetPointerHeld(true);
  input.PressKey(Key::A);
  input.PressKey(Key::A);  // twice in a frame is still one press
  EXPECT_TRUE(input.KeyWentDown(Key::A));
  EXPECT_FALSE(input.KeyWentDown(Key::B));
  input.BeginFrame();
  EXPECT_FALSE(input.KeyWentDown(Key::A));
  EXPECT_TRUE(input.PointerHeld());
  EXPECT_EQ(input.Direction(), glm::vec2(0.0f, 1.0f));
}

// Plays `frames` frames of 0.02 s, adding them up as the world does (float frame times into a
// double clock, so 50 frames fall a hair short of 1.0); returns the frame numbers (from 1) on
// which key A read as went-down.
std::vector<int> FramesWithKeyA(ScriptedInput& input, int frames) {
  std::vector<int> pressed;
  double now = 0;
  for (int frame = 1; frame <= frames; ++frame) {
    now += static_cast<double>(0.02f);
    input.Advance(now);
    if (input.KeyWentDown(Key::A)) pressed.push_back(frame);
  }
  return pressed;
}

TEST(ScriptedInputTest, StepLandsOnTheFrameThatReachesItsTime) {
  ScriptedInput input;
  input.Press(1.0, Key::A).Press(0.5, Key::A);
  EXPECT_EQ(FramesWithKeyA(input, 75), (std::vector<int>{25, 50}));
  EXPECT_TRUE(input.finished());
}

TEST(ScriptedInputTest, StepsApplyByTimeThenByTheOrderAdded) {
  ScriptedInput input;
  input.Joystick(1.0, 1.0f, 0.0f).Pointer(0.5, true).Joystick(1.0, 0.0f, -1.0f);
  input.Joystick(0.25, 0.5f, 0.5f);
  input.Advance(0.3);
  EXPECT_EQ(input.Direction(), glm::vec2(0.5f, 0.5f));
  EXPECT_FALSE(input.PointerHeld());
  input.Advance(1.0);
  EXPECT_TRUE(input.PointerHeld());
  EXPECT_EQ(input.Direction(), glm::vec2(0.0f, -1.0f));
  // A step added later for a time already passed applies on the next frame.
  input.Pointer(0.0, false);
  input.Advance(1.1);
  EXPECT_FALSE(input.PointerHeld());
  EXPECT_TRUE(input.finished());
}

TEST(ScriptedInputTest, GameReadsThroughTheInterface) {
  ScriptedInput scripted;
  scripted.Joystick(0.0, 0.6f, 0.8f).Press(0.0, Key::Space);
  scripted.Advance(0.0);
  const Input& input = scripted;
  EXPECT_FLOAT_EQ(glm::length(input.Direction()), 1.0f);
  EXPECT_TRUE(input.KeyWentDown(Key::Space));
}

}  // namespace
}  // namespace cb
