// The view: where known world points land on the window for a few camera poses, so that our
// left-handed axes (+Z forward) come out right-way-round on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/window/view_math.h"
#include "platform/core/transform.h"

namespace cb::window {
namespace {

// Twice as wide as high: the centre is (500, 250), and the tests that pass a literal aspect of 2
// depend on this ratio.
constexpr glm::vec2 kWindow{1000, 500};

// A point behind the camera fails the test but still returns its pixel, because gtest's fatal
// ASSERT macros cannot be used in a function that returns a value.
glm::vec2 Pixel(const glm::mat4& vp, glm::vec3 p) {
  const ScreenPoint s = WorldToScreen(vp, p, kWindow);
  EXPECT_TRUE(s.inFront) << p.x << "," << p.y << "," << p.z;
  return s.pixel;
}

TEST(ViewMath, AFollowCameraLooksDownAtItsTarget) {
  // From 10 up and 10 back, a positive pitch of 45 degrees looks along (0, -1, 1), straight
  // through the origin.
  const glm::mat4 vp = ProjectionMatrix(50, kWindow.x / kWindow.y) *
                       ViewMatrix({0, 10, -10}, QuatFromEuler({45, 0, 0}));
  const glm::vec2 centre = Pixel(vp, {0, 0, 0});
  EXPECT_NEAR(centre.x, 500, 1e-2f);
  EXPECT_NEAR(centre.y, 250, 1e-2f);
  EXPECT_GT(Pixel(vp, {1, 0, 0}).x, 500) << "+X is to the right";
  EXPECT_GT(Pixel(vp, {0, 0, 1}).y, 250) << "farther away is higher up";
  EXPECT_GT(Pixel(vp, {0, 1, 0}).y, 250) << "+Y is up";
  // Seen from the camera this point lies at (0, 10, -10), exactly opposite the view direction.
  EXPECT_FALSE(WorldToScreen(vp, {0, 20, -20}, kWindow).inFront) << "behind the camera";
}

TEST(ViewMath, AYawOfNinetyLooksAlongX) {
  const glm::mat4 vp = ProjectionMatrix(60, 2) * ViewMatrix({0, 0, 0}, QuatFromEuler({0, 90, 0}));
  const glm::vec2 ahead = Pixel(vp, {5, 0, 0});
  EXPECT_NEAR(ahead.x, 500, 1e-2f);
  EXPECT_NEAR(ahead.y, 250, 1e-2f);
  EXPECT_GT(Pixel(vp, {5, 0, -1}).x, 500) << "the camera's right is now -Z";
}

TEST(ViewMath, TheFieldOfViewIsVerticalAndTheAspectWidensIt) {
  // glm::quat takes w first, so this is the identity. Half of 90 degrees has a tangent of 1, so at
  // depth 1 the view reaches 1 up and, with aspect 2, 2 sideways.
  const glm::mat4 vp = ProjectionMatrix(90, 2) * ViewMatrix({0, 0, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_NEAR(Pixel(vp, {0, 1, 1}).y, 500, 1e-2f) << "45 degrees up is the top edge";
  EXPECT_NEAR(Pixel(vp, {0, -1, 1}).y, 0, 1e-2f);
  EXPECT_NEAR(Pixel(vp, {2, 0, 1}).x, 1000, 1e-2f) << "twice as wide as high";
  // Depth is only comparable after dividing by w; the planes must map to -1 and 1.
  const glm::vec4 nearPoint = vp * glm::vec4(0, 0, kNearPlane, 1);
  const glm::vec4 farPoint = vp * glm::vec4(0, 0, kFarPlane, 1);
  EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-4f);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-4f);
}

TEST(ViewMath, ADegenerateWindowOrFieldOfViewGivesNoNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const glm::vec2 fovAspect : {glm::vec2(60, 0), glm::vec2(60, nan), glm::vec2(0, 1),
                                    glm::vec2(nan, 1), glm::vec2(500, -3)}) {
    const glm::mat4 p = ProjectionMatrix(fovAspect.x, fovAspect.y);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(std::isfinite(p[c][r])) << fovAspect.x << " " << fovAspect.y;
  }
}

}  // namespace
}  // namespace cb::window
