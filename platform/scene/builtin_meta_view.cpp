#include "platform/meta/meta.h"
#include "platform/scene/builtin_meta.h"
#include "platform/scene/camera.h"
#include "platform/scene/joystick.h"
#include "platform/scene/renderer.h"

namespace cb::scene {

void RegisterViewTypes() {
  meta::Enum<MeshShape>("MeshShape", {{"box", MeshShape::Box},
                                      {"sphere", MeshShape::Sphere},
                                      {"capsule", MeshShape::Capsule},
                                      {"cylinder", MeshShape::Cylinder},
                                      {"cone", MeshShape::Cone},
                                      {"plane", MeshShape::Plane}});
  meta::Type<Joystick>()
      .Field("deadZone", &Joystick::deadZone)
      .Field("snapX", &Joystick::snapX)
      .Field("snapY", &Joystick::snapY)
      .Property("input", &Joystick::input, &Joystick::SetInput)
      .Property("Horizontal", &Joystick::Horizontal)
      .Property("Vertical", &Joystick::Vertical)
      .Property("Direction", &Joystick::Direction)
      .Method<&Joystick::Recentre>("Recentre");
  meta::Type<Renderer>()
      .Field("mesh", &Renderer::mesh)
      .Field("size", &Renderer::size)
      .Field("material", &Renderer::material);
  meta::Type<Camera>()
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("priority", &Camera::priority);
  meta::Type<FollowCamera>()
      .Field("target", &FollowCamera::target)
      .Field("offset", &FollowCamera::offset)
      .Field("rotation", &FollowCamera::rotation)
      .Field("smoothTime", &FollowCamera::smoothTime);
}

}  // namespace cb::scene
