// Which camera is the view: the shown camera of highest priority, the last shown among equals,
// followed through showing, hiding, disabling, destroying and copying cameras.
#include <gtest/gtest.h>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/scene/camera.h"

namespace cb {
namespace {

// Builds a world of cameras and checks, by object name, which one Camera::Current picks after each
// change. AddCamera puts a camera on a new object, under a parent if one is given, and ViewName
// turns the pick into text, "none" when there is no camera. The single test is one running story:
// each expectation rests on the state left by the steps before it, so they cannot be reordered.
Camera& AddCamera(World& world, const char* name, int priority, GameObject* parent = nullptr) {
  GameObject& o = world.CreateObject(name, parent);
  Camera& c = o.AddComponent<Camera>();
  c.priority = priority;
  return c;
}

const char* ViewName(const World& world) {
  const Camera* c = Camera::Current(world);
  return c != nullptr ? c->gameObject().name().c_str() : "none";
}

TEST(CameraView, FollowsTheShownCameraOfHighestPriority) {
  World world;
  EXPECT_STREQ(ViewName(world), "none") << "a world without cameras";
  GameObject& rig = world.CreateObject("Rig");
  Camera& low = AddCamera(world, "Low", 1);
  Camera& high = AddCamera(world, "High", 5, &rig);
  Camera& twin = AddCamera(world, "Twin", 5);
  EXPECT_STREQ(ViewName(world), "Twin") << "among equals, the last shown";
  high.SetEnabled(false);
  high.SetEnabled(true);
  EXPECT_STREQ(ViewName(world), "High") << "shown again, it is the last shown";
  rig.SetActive(false);
  EXPECT_STREQ(ViewName(world), "Twin") << "its object hidden";
  // Twin falls from 5 to 0, below Low's 1, and no call follows the write, so the pick must read
  // the priority afresh.
  twin.priority = 0;
  EXPECT_STREQ(ViewName(world), "Low") << "a priority changed in place";
  world.Destroy(low.gameObject());
  EXPECT_STREQ(ViewName(world), "Twin") << "destroyed: gone at once, before its removal";
  world.Step(0.02f);
  EXPECT_STREQ(ViewName(world), "Twin");
  GameObject& copy = world.Instantiate(twin.gameObject());
  copy.SetName("Copy");
  EXPECT_STREQ(ViewName(world), "Copy") << "a copy is a camera of its own, shown last";
  world.Destroy(copy);
  world.Destroy(twin.gameObject());
  world.Step(0.02f);
  EXPECT_STREQ(ViewName(world), "none");
  rig.SetActive(true);
  EXPECT_STREQ(ViewName(world), "High");
}

}  // namespace
}  // namespace cb
