// RigidBody: makes an object move by its velocity in the physics step, and makes its colliders
// (on the object and its children) count for zone events.
//
// No forces, no gravity, no collision response: each physics step a non-kinematic body's world
// position moves by velocity × step. A kinematic body stays where the game puts it. Either kind
// can be sent somewhere with MovePosition, which takes effect in the next physics step.
// A disabled RigidBody neither moves nor counts as a body.
#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace cb {

class PhysicsSystem;
class RigidBody;

// Keeps a body's movement within bounds (the navigation module keeps the guard on the walkable
// mesh with one). Called in the physics step after the body's new position is known; returns
// the position to use. Owned elsewhere; must outlive every body that points at it.
class PositionConstraint {
 public:
  virtual glm::vec3 Constrain(const RigidBody& body, const glm::vec3& from,
                              const glm::vec3& to) = 0;

 protected:
  ~PositionConstraint() = default;
};

class RigidBody final : public ComponentT<RigidBody> {
 public:
  static constexpr std::string_view kTypeName = "RigidBody";

  glm::vec3 velocity{0.0f};  // world space [m/s]; ignored while kinematic
  bool isKinematic = false;
  // Not a scene field: set by code, and not copied (a copy's constraint would belong to the
  // original's object). nullptr: moves are not constrained.
  PositionConstraint* constraint = nullptr;

  RigidBody() = default;
  RigidBody(const RigidBody& other)
      : ComponentT<RigidBody>(other), velocity(other.velocity), isKinematic(other.isKinematic) {}

  // In the next physics step the body goes to `worldPosition` (through the constraint) instead of
  // moving by its velocity. A second call before that step replaces the first.
  void MovePosition(const glm::vec3& worldPosition);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  struct Handle {
    Handle() = default;
    Handle(const Handle&) {}  // a copy starts unregistered, with no move pending
    Handle& operator=(const Handle&) = delete;
    int32_t slot = -1;  // index among the system's bodies; -1: not registered
    bool hasMove = false;
    glm::vec3 move{0.0f};
  };
  Handle handle_;
};

}  // namespace cb
