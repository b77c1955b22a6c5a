// AnimationSystem: advances every active and enabled Animator once a frame, in the animation phase,
// in the order the animators were (last) enabled. Created on first use; animators register
// themselves when enabled and leave when disabled. See animator.h for what an advance does.
// Allocates nothing in the steady state.
#pragma once

#include <vector>

#include "platform/core/world.h"

namespace cb {

class Animator;

class AnimationSystem final : public WorldSystem {
 public:
  static constexpr SystemPhase kPhase = SystemPhase::Animation;

  explicit AnimationSystem(World& world) : world_(world) {}

  void Frame(float dt) override;
  size_t animatorCount() const { return animators_.size() - holes_; }

 private:
  friend class Animator;

  void Register(Animator& animator);
  void Unregister(Animator& animator);
  void Compact();

  World& world_;
  // Leaving leaves a hole (nullptr) so that the order stays put while a frame walks the list;
  // holes are closed after the walk.
  std::vector<Animator*> animators_;
  size_t holes_ = 0;
};

}  // namespace cb
