#include "platform/anim/animation_system.h"

#include "platform/anim/animator.h"

namespace cb {

void AnimationSystem::Register(Animator& animator) {
  if (animator.handle_.slot >= 0) return;
  animator.handle_.slot = static_cast<int32_t>(animators_.size());
  animators_.push_back(&animator);
}

void AnimationSystem::Unregister(Animator& animator) {
  if (animator.handle_.slot < 0) return;
  animators_[static_cast<size_t>(animator.handle_.slot)] = nullptr;
  animator.handle_.slot = -1;
  ++holes_;
}

void AnimationSystem::Frame(float dt) {
  const uint64_t frame = world_.frameCount();
  // By index: an event may enable animators (appended, advanced this same frame) or disable them.
  for (size_t i = 0; i < animators_.size(); ++i) {
    Animator* a = animators_[i];
    // A destroyed object's animator hears OnDisable only at removal; it stops at once.
    if (a != nullptr && a->isActiveAndEnabled()) a->Advance(dt, frame);
  }
  if (holes_ > 0) Compact();
}

void AnimationSystem::Compact() {
  size_t kept = 0;
  for (Animator* a : animators_) {
    if (a == nullptr) continue;
    a->handle_.slot = static_cast<int32_t>(kept);
    animators_[kept++] = a;
  }
  animators_.resize(kept);
  holes_ = 0;
}

}  // namespace cb
