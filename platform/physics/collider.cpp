#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"

namespace cb {

namespace {

// The object's rotation and lossy scale from its local-to-world matrix: orthonormal axes (skew
// dropped) and the length of each column.
void SplitBasis(const glm::mat4& m, glm::mat3& axes, glm::vec3& scale) {
  const glm::vec3 cx(m[0]);
  const glm::vec3 cy(m[1]);
  scale = glm::vec3(glm::length(cx), glm::length(cy), glm::length(glm::vec3(m[2])));
  const glm::vec3 x = scale.x > 0.0f ? cx / scale.x : glm::vec3(1, 0, 0);
  glm::vec3 y = cy - glm::dot(cy, x) * x;
  const float ylen = glm::length(y);
  if (ylen > 1e-12f) {
    y /= ylen;
  } else {  // a flattened Y axis: any direction square to X will do
    const glm::vec3 helper = std::abs(x.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    y = glm::normalize(glm::cross(helper, x));
  }
  axes = glm::mat3(x, y, glm::cross(x, y));
}

}  // namespace

const WorldShape& Collider::ComputeWorldShape() const {
  if (!CacheFits()) {
    cache_.world = Compute();
    cache_.bounds = cache_.world.Bounds();
    ++cache_.made;
    cache_.version = transform().version();
    cache_.shape = shape;
    cache_.center = center;
    cache_.size = size;
    cache_.radius = radius;
    cache_.height = height;
  }
  return cache_.world;
}

bool Collider::CacheFits() const {
  return cache_.version == transform().version() && cache_.shape == shape &&
         cache_.center == center && cache_.size == size && cache_.radius == radius &&
         cache_.height == height;
}

WorldShape Collider::Compute() const {
  const Transform& t = transform();
  glm::mat3 axes;
  glm::vec3 scale;
  glm::vec3 worldCenter;
  if (t.parent() == nullptr) {
    // Most colliders sit on roots: their frame is at hand, without building a matrix.
    axes = glm::mat3_cast(t.localRotation());
    scale = glm::abs(t.localScale());
    worldCenter = t.localPosition() + axes * (center * t.localScale());
  } else {
    const glm::mat4& m = t.localToWorld();
    SplitBasis(m, axes, scale);
    worldCenter = glm::vec3(m * glm::vec4(center, 1.0f));
  }
  switch (shape) {
    case ColliderShape::Sphere:
      return WorldShape::Sphere(worldCenter,
                                std::abs(radius) * std::max({scale.x, scale.y, scale.z}));
    case ColliderShape::Box:
      return WorldShape::Box(worldCenter, axes, 0.5f * glm::abs(size) * scale);
    case ColliderShape::Capsule: {
      const float r = std::abs(radius) * std::max(scale.x, scale.z);
      const float half = std::max(0.0f, 0.5f * std::abs(height) * scale.y - r);
      WorldShape s = WorldShape::Capsule(worldCenter, worldCenter, r);
      s.axes = axes;
      s.halfSegment = half;
      return s;
    }
  }
  return WorldShape::Sphere(worldCenter, 0.0f);
}

RigidBody* Collider::attachedRigidBody() const {
  if (bodyCache_.epoch == detail::g_structureEpoch) return bodyCache_.body;
  bodyCache_.epoch = detail::g_structureEpoch;
  bodyCache_.body = nullptr;
  // By type name rather than dynamic_cast: this runs for every collider every step.
  for (const GameObject* o = &gameObject(); o != nullptr && bodyCache_.body == nullptr;
       o = o->parent()) {
    for (const auto& c : o->components()) {
      if (c->TypeName() != RigidBody::kTypeName || !c->enabled()) continue;
      bodyCache_.body = static_cast<RigidBody*>(c.get());
      break;
    }
  }
  return bodyCache_.body;
}

void Collider::Start() {
  world().System<PhysicsSystem>().Register(*this);
}

void Collider::OnEnable() {
  // Before its Start a collider waits, so every component beside it has started when the first
  // event comes.
  if (started()) world().System<PhysicsSystem>().Register(*this);
}

void Collider::OnDisable() {
  if (auto* physics = world().FindSystem<PhysicsSystem>()) physics->Unregister(*this);
}

}  // namespace cb
