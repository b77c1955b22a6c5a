/*
 * Ties a rigid body to the physics system: enabling registers it, disabling unregisters it, and
 * MovePosition only stores a target for the next step.
 */
#include "platform/physics/rigid_body.h"

#include "platform/core/world.h"
#include "platform/physics/physics_system.h"

namespace cb {

void RigidBody::MovePosition(const glm::vec3& worldPosition) {
  handle_.hasMove = true;
  handle_.move = worldPosition;
}

void RigidBody::OnEnable() {
  world().System<PhysicsSystem>().Register(*this);
}

void RigidBody::OnDisable() {
  if (auto* physics = world().FindSystem<PhysicsSystem>()) physics->Unregister(*this);
}

}  // namespace cb
