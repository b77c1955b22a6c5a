// The window's camera blend: the first camera shows at once, a change of camera glides over half
// a second (slow at both ends) and ends exactly on the new camera, and a change during a blend
// glides on from where the view was.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "app/window/camera_blend.h"
#include "platform/scene/camera.h"
#include "tests/support/test_support.h"

namespace cb::window {
namespace {

class CameraBlendTest : public testing::Test {
 protected:
  Camera& Add(const char* name, glm::vec3 at, float fov) {
    GameObject& o = world_.CreateObject(name);
    o.transform().SetPosition(at);
    Camera& c = o.AddComponent<Camera>();
    c.fieldOfView = fov;
    return c;
  }
  World world_;
};

TEST_F(CameraBlendTest, GlidesToANewCameraOverHalfASecond) {
  Camera& main = Add("Main", {0, 10, 0}, 50.0f);
  Camera& shot = Add("Shot", {20, 10, 0}, 30.0f);
  CameraBlend blend;
  EXPECT_EQ(blend.Update(&main, 0.016f).position, glm::vec3(0, 10, 0)) << "no glide at first";
  EXPECT_FALSE(blend.blending());

  EXPECT_EQ(blend.Update(&shot, 0.0f).position, glm::vec3(0, 10, 0)) << "starts where it was";
  EXPECT_TRUE(blend.blending());
  const ViewPose early = blend.Update(&shot, 0.05f);
  EXPECT_GT(early.position.x, 0.0f);
  EXPECT_LT(early.position.x, 2.0f) << "slow at the start: " << early.position.x;
  const ViewPose half = blend.Update(&shot, 0.2f);  // 0.25 s in
  EXPECT_NEAR(half.position.x, 10.0f, 0.01f);
  EXPECT_NEAR(half.fieldOfView, 40.0f, 0.01f);
  const ViewPose end = blend.Update(&shot, 0.25f);
  EXPECT_EQ(end.position, glm::vec3(20, 10, 0));
  EXPECT_EQ(end.fieldOfView, 30.0f);
  EXPECT_FALSE(blend.blending());

  // Once there, it follows the camera as it moves.
  shot.transform().SetPosition({22, 10, 0});
  EXPECT_EQ(blend.Update(&shot, 0.016f).position, glm::vec3(22, 10, 0));
}

TEST_F(CameraBlendTest, AChangeDuringABlendGlidesOnFromTheViewShown) {
  Camera& main = Add("Main", {0, 10, 0}, 50.0f);
  Camera& shot = Add("Shot", {20, 10, 0}, 50.0f);
  CameraBlend blend;
  blend.Update(&main, 0.016f);
  blend.Update(&shot, 0.0f);
  const glm::vec3 halfway = blend.Update(&shot, 0.25f).position;
  const glm::vec3 back = blend.Update(&main, 0.0f).position;
  EXPECT_EQ(back, halfway) << "no jump when the shot is cut short";
  EXPECT_EQ(blend.Update(&main, 0.5f).position, glm::vec3(0, 10, 0));
}

TEST_F(CameraBlendTest, NoCameraKeepsTheLastViewAndADestroyedOneIsLetGo) {
  Camera& main = Add("Main", {0, 10, 0}, 50.0f);
  CameraBlend blend;
  blend.Update(&main, 0.016f);
  EXPECT_EQ(blend.Update(nullptr, 0.016f).position, glm::vec3(0, 10, 0));
  Camera& shot = Add("Shot", {20, 10, 0}, 50.0f);
  blend.Update(&shot, 0.1f);
  world_.Destroy(shot.gameObject());
  test::StepFrames(world_, 1);
  Camera& other = Add("Other", {0, 0, 0}, 50.0f);
  blend.Update(&other, 0.0f);
  EXPECT_TRUE(blend.blending()) << "a new camera in the old one's place still glides";
  blend.Reset();
  EXPECT_EQ(blend.Update(&main, 0.0f).position, glm::vec3(0, 10, 0)) << "after Reset: at once";
}

}  // namespace
}  // namespace cb::window
