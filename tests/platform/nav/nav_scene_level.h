// Levels built from scene objects for the navigation component tests and benchmarks: boxes with a
// Collider and a NavSurface or NavObstacle, agents and bodies, as a scene file would make them.
#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "platform/core/world.h"
#include "platform/nav/nav.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "tests/platform/nav/nav_levels.h"

namespace cb::nav::test {

// An object at `center` turned by `yawDegrees`, with a box Collider of `size` and a C (NavSurface
// or NavObstacle).
template <class C>
GameObject& AddBox(World& world, std::string name, const Box& box) {
  GameObject& o = world.CreateObject(std::move(name));
  o.transform().SetPosition(box.center);
  o.transform().SetRotation(box.rotation);
  auto& collider = o.AddComponent<Collider>();
  collider.shape = ColliderShape::Box;
  collider.size = box.halfExtents * 2.0f;
  o.AddComponent<C>();
  return o;
}

// The level's boxes as scene objects, created as a scene load does (one batch).
inline void AddLevel(World& world, const Level& level) {
  world.BeginBatch();
  for (size_t i = 0; i < level.walkable.size(); ++i)
    AddBox<NavSurface>(world, "Floor" + std::to_string(i), level.walkable[i]);
  for (size_t i = 0; i < level.obstacles.size(); ++i)
    AddBox<NavObstacle>(world, "Obstacle" + std::to_string(i), level.obstacles[i]);
  world.EndBatch();
}

inline NavAgent& AddAgent(World& world, glm::vec3 at, const std::string& name = "Agent") {
  GameObject& o = world.CreateObject(name);
  o.transform().SetPosition(at);
  return o.AddComponent<NavAgent>();
}

}  // namespace cb::nav::test
