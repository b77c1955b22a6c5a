/*
 * Turns a camera pose into matrices and carries world points through them to window pixels.
 * WorldToScreen takes the finished product, so one ViewProjection serves many points.
 */
#include "app/window/view_math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace cb::window {

glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation) {
  const glm::mat4 cameraToWorld =
      glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
  const glm::mat4 mirrorZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
  // The mirror comes last, in the camera's own space: a point 5 m ahead goes from z = 5 to -5.
  return mirrorZ * glm::inverse(cameraToWorld);
}

glm::mat4 ProjectionMatrix(float fieldOfView, float aspect) {
  // Tested for finiteness first, since std::clamp lets NaN through.
  const float fov = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
  const float a = std::isfinite(aspect) && aspect > 0.0f ? aspect : 1.0f;
  return glm::perspective(glm::radians(fov), a, kNearPlane, kFarPlane);
}

glm::mat4 ViewProjection(const ViewPose& pose, glm::vec2 size) {
  // A height of 0 gives an infinite or NaN aspect, which ProjectionMatrix replaces by 1.
  return ProjectionMatrix(pose.fieldOfView, size.x / size.y) *
         ViewMatrix(pose.position, pose.rotation);
}

ScreenPoint WorldToScreen(const glm::mat4& viewProjection, const glm::vec3& world, glm::vec2 size) {
  const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
  ScreenPoint p;
  // Checked before the division by w, which is the distance ahead of the camera.
  p.inFront = clip.w > 1e-6f;
  p.depth = clip.w;
  if (!p.inFront) return p;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  p.pixel = (ndc * 0.5f + 0.5f) * size;
  return p;
}

}  // namespace cb::window
