/*
 * Chooses what a figure wears and works out its pose from how its object moves. The look methods
 * store nothing and decide again on each call, so a change of the outfit's material shows at once.
 * UpdatePose compares position and time with those of the previous call, smooths the speed, and
 * poses the bones from that speed and the Animator, if there is one.
 */
#include "platform/scene/figure.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/scene/renderer.h"

namespace cb {

const Material& Figure::Pick(const std::vector<Material>& from, uint32_t salt,
                             const Material& fallback) const {
  if (from.empty()) return fallback;
  // The product scatters neighbouring slots, and its high half makes the pick: with four materials
  // and salt 0, slot 1 gives 40503 and so entry 3, while slot 2 gives 15470 and entry 2. The salts
  // let one figure's skin, hair and top land on different entries.
  const uint32_t h = (gameObject().slot() + salt) * 2654435761u;
  return from[(h >> 16) % from.size()];
}

bool Figure::Suited() const {
  const Renderer* r = outfit.Get();
  return r != nullptr && !suit.name.empty() && r->material.name == suit.name;
}

const Material& Figure::SkinNow() const {
  return Pick(skins, 0, skin);
}

const Material& Figure::HairNow() const {
  return Pick(hairs, 7, hair);
}

const Material& Figure::TopNow() const {
  const Renderer* r = outfit.Get();
  if (Suited()) return r->material;
  return Pick(tops, 13, r != nullptr ? r->material : top);
}

const Material& Figure::BottomNow() const {
  return Suited() ? outfit.Get()->material : bottom;
}

void Figure::RememberOwnChildren() {
  const auto& children = gameObject().children();
  for (size_t i = 0; i < own_.size() && i < children.size(); ++i)
    own_[i] = Ref<GameObject>(children[i]);
}

bool Figure::IsOwnChild(const GameObject& child) const {
  if (!tracked_) return true;
  for (const Ref<GameObject>& own : own_)
    if (own.Get() == &child) return true;
  return false;
}

void Figure::UpdatePose() {
  const float now = world().time();
  const glm::vec3 at = transform().position();
  float dt = 0.0f;
  // Has to come before tracked_ is set below, so that it runs on the first call only; children
  // added later then count as carried.
  if (!tracked_) RememberOwnChildren();
  if (tracked_) {
    // A clock that has not moved on gives 0, which leaves speed and sway as they were.
    dt = std::clamp(now - lastTime_, 0.0f, 1.0f / 3.0f);
    if (dt > 0.0f) {
      const glm::vec2 moved(at.x - lastPosition_.x, at.z - lastPosition_.z);
      const float measured = glm::length(moved) / dt;
      // A few frames' worth of smoothing: frame-to-frame jitter must not flicker walk and stand.
      const float k = 1.0f - std::exp(-dt * 20.0f);
      const float before = speed_;
      speed_ += (std::isfinite(measured) ? measured - speed_ : 0.0f) * k;
      // Carried things lag behind a change of pace and bob with the steps.
      const float lag = std::clamp(-(speed_ - before) / dt * 1.5f, -carrySway, carrySway);
      const float bob = std::sin(state_.stride * 12.566371f) * std::min(speed_ * 0.6f, 2.0f);
      sway_ += (lag + bob - sway_) * (1.0f - std::exp(-dt * 10.0f));
    }
  }
  tracked_ = true;
  lastTime_ = now;
  lastPosition_ = at;
  const Animator* animator = GetComponent<Animator>();
  PoseInputs in;
  in.speed = speed_;
  if (animator != nullptr) in = ReadPoseInputs(*animator, speed_);
  PoseBones(figureBuild(), EvaluatePose(in, dt, state_), bones_);
}

}  // namespace cb
