/*
 * Keeps a list of cameras for a world, picks the current view from it, and moves follow cameras. A
 * camera joins the list in Awake and leaves it in OnDestroy, so the list does not keep a pointer
 * to a destroyed one; being disabled only makes Current pass over it. FollowCamera jumps to its
 * goal in Start, then jumps or eases towards it in LateUpdate.
 */
#include "platform/scene/camera.h"

#include <cmath>
#include <vector>

#include "platform/core/world.h"

namespace cb {

namespace {

uint64_t g_shownCount = 0;

// The world's cameras, so that finding the view does not walk every component.
class CameraList final : public WorldSystem {
 public:
  static constexpr SystemPhase kPhase = SystemPhase::Late;
  explicit CameraList(World& /*world*/) {}
  std::vector<Camera*> cameras;
};

}  // namespace

void Camera::Awake() {
  world().System<CameraList>().cameras.push_back(this);
}

void Camera::OnEnable() {
  // Counting before storing gives the first shown camera 1, which leaves 0 for one never shown.
  shownOrder_ = ++g_shownCount;
}

void Camera::OnDestroy() {
  if (auto* list = world().FindSystem<CameraList>()) std::erase(list->cameras, this);
}

Camera* Camera::Current(const World& world) {
  Camera* best = nullptr;
  const auto* list = world.FindSystem<CameraList>();
  if (list == nullptr) return nullptr;
  for (Camera* cam : list->cameras) {
    if (!cam->isActiveAndEnabled()) continue;
    if (best == nullptr || cam->priority > best->priority ||
        (cam->priority == best->priority && cam->shownOrder_ > best->shownOrder_))
      best = cam;
  }
  return best;
}

void FollowCamera::Start() {
  Follow(0.0f, true);
}

void FollowCamera::LateUpdate() {
  Follow(world().deltaTime(), smoothTime <= 0.0f);
}

void FollowCamera::Follow(float dt, bool snap) {
  transform().SetEulerAngles(rotation);
  const Transform* t = target.Get();
  if (t == nullptr) return;
  const glm::vec3 goal = t->position() + offset;
  if (snap || dt <= 0.0f) {
    if (snap) velocity_ = glm::vec3(0.0f);
    if (snap) transform().SetPosition(goal);
    return;
  }
  // A critically damped spring: smooth, no overshoot, frame-rate independent.
  const float omega = 2.0f / smoothTime;
  // smoothTime is above 0 here, since LateUpdate snaps otherwise and a snap has already returned.
  // With smoothTime 0.5 and dt 0.02, omega is 4, x is 0.08 and decay is about 0.92.
  const float x = omega * dt;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const glm::vec3 change = transform().position() - goal;
  const glm::vec3 temp = (velocity_ + omega * change) * dt;
  velocity_ = (velocity_ - omega * temp) * decay;
  transform().SetPosition(goal + (change + temp) * decay);
}

}  // namespace cb
