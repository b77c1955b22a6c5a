// The shape of tweens on the way: eases, jump arcs, the two ways of turning, punches and shakes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

using test::StepFrames;

// Samples tweens partway, where a wrong curve or path shows even if the end value is right. The
// ease tests call the curve functions directly; the others start a tween on an object, step the
// world at 60 frames a second and compare positions, angles or callback values. Most durations are
// 0.4 s, which is 24 frames, so 12 steps mean halfway. Tests that need progress in proportion to
// time set a linear ease, because the default is OutQuad.
struct EaseCase {
  Ease ease;
  float t;
  float value;
};

TEST(Ease, CurvesAtSamplePoints) {
  // OutQuad is 1 - (1 - t)², so 0.25 gives 1 - 0.5625 = 0.4375. The back eases leave the 0 to 1
  // range on the way, while a t outside that range is clamped: 2 gives 1 and -1 gives 0.
  const EaseCase cases[] = {
      {Ease::Linear, 0.25f, 0.25f},      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::OutQuad, 0.25f, 0.4375f},   {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f}, {Ease::OutBack, 0.0f, 0.0f},
      {Ease::InBack, 1.0f, 1.0f},        {Ease::OutQuad, 2.0f, 1.0f},
      {Ease::Linear, -1.0f, 0.0f},
  };
  for (const EaseCase& c : cases)
    EXPECT_NEAR(EaseValue(c.ease, c.t), c.value, 1e-6f) << EaseName(c.ease) << " at " << c.t;
}

TEST(Ease, EveryCurveIsPinnedAtBothEndsAndNamesRoundTrip) {
  for (Ease e : {Ease::Linear, Ease::InBack, Ease::OutBack, Ease::OutQuad}) {
    EXPECT_EQ(EaseValue(e, 0.0f), 0.0f);
    EXPECT_EQ(EaseValue(e, 1.0f), 1.0f);
    EXPECT_EQ(EaseFromName(EaseName(e)), e);
  }
  EXPECT_FALSE(EaseFromName("OutQuart").has_value());
}

class TweenPath : public ::testing::Test {
 protected:
  World world;
  GameObject& target = world.CreateObject("Target");
};

TEST_F(TweenPath, DefaultEaseIsOutQuad) {
  std::vector<float> values;
  Tweens::Float(target, 0, 1, 0.4f, [&](float v) { values.push_back(v); });
  StepFrames(world, 12);
  // No ease was set: halfway, OutQuad gives 0.75 where a linear tween would give 0.5.
  EXPECT_NEAR(values.back(), 0.75f, 1e-4f);
}

TEST_F(TweenPath, JumpsRisePowerAboveTheLineAtEachHopsMiddle) {
  // Two hops share the 24 frames, 12 each. The line climbs from 0 to 2, so the hop tops lie at 0.5
  // + 3 and 1.5 + 3.
  Tweens::Jump(target, {4, 2, 0}, 3.0f, 2, 0.4f).SetEase(Ease::Linear);
  StepFrames(world, 6);  // a quarter: the top of the first hop
  EXPECT_NEAR(target.transform().position().x, 1.0f, 1e-3f);
  EXPECT_NEAR(target.transform().position().y, 0.5f + 3.0f, 1e-3f);
  StepFrames(world, 6);  // halfway: down between the hops
  EXPECT_NEAR(target.transform().position().y, 1.0f, 1e-3f);
  StepFrames(world, 6);
  EXPECT_NEAR(target.transform().position().y, 1.5f + 3.0f, 1e-3f);
}

TEST_F(TweenPath, SnappedJumpsMoveInWholeUnits) {
  Tweens::LocalJump(target, {7, 0, 0}, 1.3f, 1, 0.4f, true);
  for (int i = 0; i < 23; ++i) {
    world.Step(test::kFrame60);
    const glm::vec3 p = target.transform().localPosition();
    EXPECT_EQ(p, glm::round(p)) << "frame " << i;
  }
}

float Yaw(const GameObject& o) {
  // The heading comes from the forward vector: 0 along +z, 90 along +x, with a jump from 180 to
  // -180.
  const glm::vec3 f = o.transform().forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

TEST_F(TweenPath, ShortestRotationTurnsTheShortWayRound) {
  target.transform().SetEulerAngles({0, 350, 0});
  Tweens::Rotate(target, {0, 10, 0}, 0.4f).SetEase(Ease::Linear);
  StepFrames(world, 12);
  // From 350 to 10 the short way is 20 degrees through 0; the long way would face 180 here.
  EXPECT_NEAR(Yaw(target), 0.0f, 1e-2f);
}

TEST_F(TweenPath, RotateByAFullTurnGoesAllTheWayRound) {
  target.transform().SetEulerAngles({0, 20, 0});
  Tweens::Rotate(target, {0, 360, 0}, 0.4f, RotateMode::Beyond360).SetRelative();
  float turned = 0.0f, last = Yaw(target);
  for (int i = 0; i < 24; ++i) {
    world.Step(test::kFrame60);
    float step = Yaw(target) - last;
    // Undoes the jump at 180: going from 175 to -170 reads as -345, which is really a turn of 15.
    if (step < -180.0f) step += 360.0f;
    EXPECT_GE(step, -1e-3f) << "frame " << i;  // never back
    turned += step;
    last = Yaw(target);
  }
  EXPECT_NEAR(turned, 360.0f, 1e-2f);
}

TEST_F(TweenPath, PunchSwingsOutAndBackWithinThePunch) {
  const glm::vec3 punch(0.4f, 0.2f, 0.0f);
  Tweens::PunchScale(target, punch, 0.4f, 10, 0.5f).SetEase(Ease::Linear);
  float most = 0.0f, least = 0.0f;
  for (int i = 0; i < 24; ++i) {
    world.Step(test::kFrame60);
    const glm::vec3 off = target.transform().localScale() - glm::vec3(1);
    // The offset as a fraction of the punch, so 1 is its full reach and negative values lie on the
    // far side of the start.
    const float along = off.x / punch.x;
    EXPECT_NEAR(off.y / punch.y, along, 1e-4f) << "a punch stays on its own line";
    EXPECT_EQ(off.z, 0.0f);
    most = std::max(most, along);
    least = std::min(least, along);
  }
  EXPECT_GT(most, 0.5f);
  EXPECT_LE(most, 1.0f);
  EXPECT_LT(least, 0.0f) << "it swings back past the start";
  EXPECT_GE(least, -0.5f) << "but no further than the elasticity allows";
}

std::vector<glm::vec3> ShakePath(uint64_t seed, bool fadeOut) {
  // A new world per call makes the path depend on the arguments alone, not on earlier random
  // draws.
  World world(seed);
  GameObject& o = world.CreateObject("O");
  o.transform().SetLocalPosition({1, 1, 1});
  Tweens::ShakePosition(o, 1.0f, 0.5f, 10, 90, false, fadeOut).SetEase(Ease::Linear);
  std::vector<glm::vec3> path;
  for (int i = 0; i < 60; ++i) {
    world.Step(test::kFrame60);
    path.push_back(o.transform().localPosition() - glm::vec3(1));
  }
  return path;
}

TEST(TweenShake, StaysWithinStrengthFadesAndRepeatsWithTheSeed) {
  const std::vector<glm::vec3> a = ShakePath(7, true);
  EXPECT_EQ(a, ShakePath(7, true));
  EXPECT_NE(a, ShakePath(8, true));
  float early = 0.0f, late = 0.0f;
  for (size_t i = 0; i < a.size(); ++i) {
    const float d = glm::length(a[i]);
    EXPECT_LE(d, 0.5f + 1e-5f);
    (i < 30 ? early : late) = std::max(i < 30 ? early : late, d);
  }
  EXPECT_GT(early, 0.3f);
  EXPECT_LT(late, early) << "fading out";
  float lateSteady = 0.0f;
  const std::vector<glm::vec3> steady = ShakePath(7, false);
  // Index 59 is left out because the shake is back at its start on the last frame.
  for (size_t i = 40; i < 59; ++i) lateSteady = std::max(lateSteady, glm::length(steady[i]));
  EXPECT_GT(lateSteady, late) << "without fading it shakes as hard to the end";
}

TEST_F(TweenPath, IntTweensStepThroughWholeNumbers) {
  std::vector<int> values;
  Tweens::Int(target, 10, 0, 0.4f, [&](int v) { values.push_back(v); }).SetEase(Ease::Linear);
  StepFrames(world, 24);
  // The callback runs once a frame even when the rounded value has not changed: 24 calls for 11
  // different numbers.
  ASSERT_EQ(values.size(), 24u);
  EXPECT_EQ(values[11], 5);  // halfway
  for (size_t i = 1; i < values.size(); ++i) EXPECT_LE(values[i], values[i - 1]);
  EXPECT_EQ(values.back(), 0);
}

}  // namespace
}  // namespace cb
