// The 3D view: camera matrices and projection of world points to the window.
//
// Our axes are +X right, +Y up, +Z forward (a left-handed frame); GL's clip space wants the eye to
// look down -Z. The view matrix therefore mirrors Z after undoing the camera's transform, and the
// projection is the ordinary right-handed perspective. Window pixels have their origin at the
// bottom left, as the HUD's do.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace cb::window {

// Where a view is seen from (world values) and its vertical field of view [degrees].
struct ViewPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fieldOfView = 60.0f;
};

inline constexpr float kNearPlane = 0.1f;   // [m]
inline constexpr float kFarPlane = 500.0f;  // [m]

// World → eye space for a camera at `position` turned by `rotation` (world values; scale ignored).
glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation);
// Eye → clip space. `fieldOfView` is vertical [degrees, clamped to 1..179]; `aspect` width/height
// (a non-positive or non-finite aspect counts as 1, a minimised window must not give NaN).
glm::mat4 ProjectionMatrix(float fieldOfView, float aspect);

struct ScreenPoint {
  glm::vec2 pixel{0.0f};  // window pixels, origin bottom left
  bool inFront = false;   // false: behind the camera (or on its plane); `pixel` is meaningless
  float depth = 0.0f;     // how far in front of the camera [m]
};

// Where a world point appears in a window of `size` pixels under `viewProjection`.
// The projection and view of a pose for a window of `size` pixels.
glm::mat4 ViewProjection(const ViewPose& pose, glm::vec2 size);

ScreenPoint WorldToScreen(const glm::mat4& viewProjection, const glm::vec3& world, glm::vec2 size);

}  // namespace cb::window
