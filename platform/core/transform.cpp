/*
 * Converts between Euler angles and quaternions, and derives an object's world placement from its
 * local values and its chain of parents. Reads of the matrix and the world rotation recurse up to
 * the first ancestor whose cached value is fresh, then store results on the way back. The two
 * caches have separate stale flags, so reading one leaves the other stale. World setters convert
 * into the parent's space and store through Assign, which starts the stale marking.
 */
#include "platform/core/transform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/object.h"

namespace cb {

namespace {

float Wrap360(float degrees) {
  // fmod keeps the sign: -450 gives -90, which becomes 270.
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // fmod of a value just below 0 can round back up to 360.
  return d >= 360.0f ? 0.0f : d;
}

}  // namespace

glm::quat QuatFromEuler(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

glm::vec3 EulerFromQuat(const glm::quat& q) {
  // M = Ry * Rx * Rz; glm matrices are column-major, so m[col][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // This element is -sin(pitch); rounding can push it just past 1, where asin would return NaN.
  const float sinX = glm::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y;
  float z;
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: yaw and roll share an axis, keep it all in yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    // At pitch 90 the matrix holds only yaw minus roll: yaw 30 with roll 10 reads back as yaw 20,
    // roll 0.
    z = 0.0f;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = forward / len;
  glm::vec3 r = glm::cross(up, f);
  // The cross product vanishes when up is parallel to forward, so world Z stands in, then a fixed
  // X if forward lies along Z too.
  if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(0, 0, 1), f);
  if (glm::length(r) < 1e-6f) r = glm::vec3(1, 0, 0);
  r = glm::normalize(r);
  const glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Transform* Transform::parent() const {
  GameObject* p = owner_->parent();
  return p != nullptr ? &p->transform() : nullptr;
}

const glm::mat4& Transform::localToWorld() const {
  if (!worldStale_) return world_;
  const glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) *
                      glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.0f), localScale_);
  if (const Transform* p = parent()) {
    world_ = p->localToWorld() * m;
  } else {
    world_ = m;
  }
  worldStale_ = false;
  return world_;
}

void Transform::MarkStale() const {
  worldStale_ = true;
  rotationStale_ = true;
  for (const GameObject* child : owner_->children()) {
    Transform& t = const_cast<GameObject*>(child)->transform();
    // Both flags must be set to skip: a child whose matrix alone was read again still needs
    // marking.
    if (t.worldStale_ && t.rotationStale_) continue;
    ++t.version_;
    t.MarkStale();
  }
}

void Transform::ParentChanged() {
  // MarkStale moves only the versions of descendants, so this object's own is moved here.
  ++version_;
  MarkStale();
}

glm::vec3 Transform::position() const {
  if (const Transform* p = parent()) return p->TransformPoint(localPosition_);
  return localPosition_;
}

void Transform::SetPosition(const glm::vec3& p) {
  if (const Transform* par = parent()) {
    Assign(localPosition_, par->InverseTransformPoint(p));
  } else {
    Assign(localPosition_, p);
  }
}

glm::quat Transform::rotation() const {
  if (!rotationStale_) return worldRotation_;
  if (const Transform* p = parent()) {
    worldRotation_ = p->rotation() * localRotation_;
  } else {
    worldRotation_ = localRotation_;
  }
  rotationStale_ = false;
  return worldRotation_;
}

void Transform::SetRotation(const glm::quat& q) {
  if (const Transform* p = parent()) {
    // World rotation is parent * local, so the parent's inverse goes on the left.
    Assign(localRotation_, glm::normalize(glm::inverse(p->rotation()) * q));
  } else {
    Assign(localRotation_, glm::normalize(q));
  }
}

// Multiplies axis by axis and ignores rotations between the levels.
glm::vec3 Transform::lossyScale() const {
  if (const Transform* p = parent()) return p->lossyScale() * localScale_;
  return localScale_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(localToWorld()) * glm::vec4(world, 1.0f));
}

void Transform::LookAt(const glm::vec3& worldPoint, const glm::vec3& up) {
  const glm::vec3 d = worldPoint - position();
  // A target at the object's own position keeps the current rotation; LookRotation would return
  // identity.
  if (glm::length(d) < 1e-6f) return;
  SetRotation(LookRotation(d, up));
}

}  // namespace cb
