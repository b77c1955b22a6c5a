/*
 * Turns an object's box Collider into a checked nav box, copies the scene's settings into build
 * settings, and has each component join the NavSystem when enabled and leave it when disabled.
 */
#include "platform/nav/nav_geometry.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/world.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/collider.h"

namespace cb {

std::optional<nav::Box> NavGeometry::Box(std::string& why) const {
  const Collider* collider = GetComponent<Collider>();
  if (collider == nullptr || collider->shape != ColliderShape::Box) {
    why = "needs a box Collider on its object";
    return std::nullopt;
  }
  const WorldShape shape = collider->ComputeWorldShape();
  const nav::Box box{shape.center, shape.halfExtents, glm::quat_cast(shape.axes)};
  // On success this leaves why empty, clearing whatever the caller had in it.
  why = nav::CheckBox(box);
  if (!why.empty()) return std::nullopt;
  return box;
}

nav::BuildSettings NavSettings::BuildSettings() const {
  nav::BuildSettings b;
  b.agentRadius = agentRadius;
  b.agentHeight = agentHeight;
  b.maxClimb = maxClimb;
  b.cellSize = cellSize;
  return b;
}

void NavGeometry::OnEnable() {
  world().System<NavSystem>().Join(*this);
}

void NavGeometry::OnDisable() {
  // Looked up rather than demanded, so disabling without a NavSystem does nothing.
  if (auto* nav = world().FindSystem<NavSystem>()) nav->Leave(*this);
}

}  // namespace cb
