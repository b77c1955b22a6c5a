// Collider: a sphere, box or capsule attached to a scene object; a zone when it is a trigger.
//
// The shape is in the object's local space (centre, size, radius, height) and follows the object's
// world position, rotation and lossy scale: a box becomes an oriented box (a skew from rotated
// non-uniform parents is dropped), a sphere's radius grows with the largest scale axis, a capsule
// (along local Y) scales its height by Y and its radius by the larger of X and Z. Negative sizes
// count as their magnitude.
// A collider takes part in zone events from the first physics step after its Start while it is
// active and enabled (physics_system.h has the rules); it belongs to the rigid body on its own
// object or its nearest parent, if there is one.
#pragma once

#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/physics/shapes.h"

namespace cb {

class RigidBody;
class PhysicsSystem;

class Collider final : public ComponentT<Collider> {
 public:
  static constexpr std::string_view kTypeName = "Collider";

  ColliderShape shape = ColliderShape::Box;
  glm::vec3 center{0.0f};  // local [m]
  glm::vec3 size{1.0f};    // box: full size along local X, Y, Z [m]
  float radius = 0.5f;     // sphere and capsule [m]
  float height = 2.0f;     // capsule: end to end along local Y, caps included [m]
  bool isTrigger = false;

  // The volume now, in world space. Kept from the last call while neither the object's world
  // placement (Transform::version) nor the shape's fields have changed.
  const WorldShape& ComputeWorldShape() const;
  // Its bounding box, kept alongside.
  const Aabb& WorldBounds() const {
    ComputeWorldShape();
    return cache_.bounds;
  }
  // The active and enabled RigidBody on this object or its nearest parent that has one, else
  // nullptr. A disabled RigidBody counts as absent. Kept until an object's parent or components,
  // or a component's enabled flag, change anywhere.
  RigidBody* attachedRigidBody() const;
  // Taking part in zone events right now (registered with the physics system).
  bool participating() const { return handle_.proxy >= 0; }
  // The order of zone events: given at the first registration, never reused in its world.
  uint32_t id() const { return handle_.id; }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  // The system's bookkeeping; a copy (template instance) starts unregistered.
  struct Handle {
    Handle() = default;
    Handle(const Handle&) {}
    Handle& operator=(const Handle&) = delete;
    int32_t proxy = -1;  // index among the system's colliders; -1: not taking part
    uint32_t id = 0;     // 0: never registered
    uint32_t epoch = 0;  // counts registrations, so a stale event can tell it is stale
  };
  Handle handle_;

  // The last world shape and what it was computed from; a copy starts with none.
  struct ShapeCache {
    ShapeCache() = default;
    ShapeCache(const ShapeCache&) {}
    ShapeCache& operator=(const ShapeCache&) = delete;
    uint64_t version = 0;  // of the transform; 0: nothing computed yet
    uint32_t made = 0;     // counts the shapes made, so the physics step can tell one is new
    ColliderShape shape = ColliderShape::Box;
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};
    float radius = 0.0f;
    float height = 0.0f;
    WorldShape world;
    Aabb bounds;
  };
  bool CacheFits() const;
  WorldShape Compute() const;
  mutable ShapeCache cache_;
  // The body last found, and the structure epoch it was found at (0: none yet).
  struct BodyCache {
    BodyCache() = default;
    BodyCache(const BodyCache&) {}
    BodyCache& operator=(const BodyCache&) = delete;
    uint64_t epoch = 0;
    RigidBody* body = nullptr;
  };
  mutable BodyCache bodyCache_;
};

}  // namespace cb
