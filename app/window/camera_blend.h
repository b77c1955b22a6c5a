// The view the window draws: the current camera's (Camera::Current decides which, as ever), eased
// over about half a second whenever the current camera changes, so objective and hire shots glide
// in and back out instead of cutting. The blend starts from the pose shown at that moment (a blend
// that is cut short by another change glides on from where it was), follows the new camera while
// it moves, and ends on it exactly. Plain logic; allocates nothing.
#pragma once

#include "app/window/view_math.h"
#include "platform/core/ref.h"
#include "platform/scene/camera.h"

namespace cb::window {

inline constexpr float kCameraBlendSeconds = 0.5f;

// The pose of a camera as it stands.
ViewPose PoseOf(const Camera& camera);

class CameraBlend {
 public:
  // The pose to draw after `dt` more seconds with `current` the view (nullptr: none, keeps the last
  // pose). The first camera ever seen is shown at once.
  ViewPose Update(Camera* current, float dt);
  bool blending() const { return progress_ < 1.0f; }
  // Forgets everything (a new world): the next camera is shown at once.
  void Reset();

 private:
  Ref<Camera> camera_;
  bool seen_ = false;
  ViewPose from_, shown_;
  float progress_ = 1.0f;  // 0..1 through the blend
};

}  // namespace cb::window
