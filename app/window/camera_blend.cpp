/*
 * Eases the drawn view from one camera's pose to the next. Update reads the current camera afresh
 * each call, and shown_ is both its result and the start of any later blend.
 */
#include "app/window/camera_blend.h"

#include <algorithm>
#include <cmath>

#include "platform/core/transform.h"

namespace cb::window {

ViewPose PoseOf(const Camera& camera) {
  const Transform& t = camera.transform();
  return {t.position(), t.rotation(), camera.fieldOfView};
}

void CameraBlend::Reset() {
  camera_ = nullptr;
  seen_ = false;
  progress_ = 1.0f;
}

ViewPose CameraBlend::Update(Camera* current, float dt) {
  if (current == nullptr) return shown_;
  const ViewPose target = PoseOf(*current);
  if (!seen_) {
    seen_ = true;
    camera_ = current;
    shown_ = target;
    return shown_;
  }
  if (camera_.Get() != current) {
    camera_ = current;
    from_ = shown_;
    progress_ = 0.0f;
  }
  if (progress_ < 1.0f) {
    // A negative or non-finite dt holds the blend where it is; 0.1 s advances it by 0.2.
    const float step = std::isfinite(dt) && dt > 0.0f ? dt / kCameraBlendSeconds : 0.0f;
    progress_ = std::min(progress_ + step, 1.0f);
  }
  if (progress_ >= 1.0f) {
    shown_ = target;
    return shown_;
  }
  // Smooth in and out: slow at both ends.
  const float p = progress_;
  // At p = 0.25 this gives 0.156, at 0.5 exactly 0.5.
  const float e = p * p * (3.0f - 2.0f * p);
  shown_.position = glm::mix(from_.position, target.position, e);
  shown_.rotation = glm::slerp(from_.rotation, target.rotation, e);
  shown_.fieldOfView = from_.fieldOfView + (target.fieldOfView - from_.fieldOfView) * e;
  return shown_;
}

}  // namespace cb::window
