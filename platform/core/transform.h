// Position, rotation and scale of a scene object, local to its parent, with world values derived.
//
// Axes: +X right, +Y up, +Z forward. A yaw of +90 degrees turns +Z towards +X, a pitch of +90
// turns +Z towards -Y, a roll of +90 turns +X towards +Y. Euler angles are in degrees and apply
// roll (Z) first, then pitch (X), then yaw (Y); read back they lie in [0, 360).
// The local-to-world matrix and the world rotation are cached: a change of the local values (or of
// the parent) marks the object and everything below it stale, and the next read rebuilds the stale
// chain from the top, with the same arithmetic as building it afresh. version() counts those
// changes, so that anything derived from the world placement (a collider's world shape) can tell it
// is stale.
#pragma once

#include <cstdint>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace cb {

class GameObject;

// Euler degrees <-> quaternion, in the order described above.
glm::quat QuatFromEuler(const glm::vec3& degrees);
glm::vec3 EulerFromQuat(const glm::quat& q);
// The rotation whose forward (+Z) looks along `forward`, with `up` as near to up as it can be.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const;

  // Local values (relative to the parent).
  const glm::vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& p) { Assign(localPosition_, p); }
  const glm::quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& q) { Assign(localRotation_, glm::normalize(q)); }
  glm::vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
  void SetLocalEulerAngles(const glm::vec3& deg) { Assign(localRotation_, QuatFromEuler(deg)); }
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& s) { Assign(localScale_, s); }

  // World values.
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& p);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& q);
  glm::vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
  void SetEulerAngles(const glm::vec3& deg) { SetRotation(QuatFromEuler(deg)); }
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  // Local-to-world matrix and point conversions.
  const glm::mat4& localToWorld() const;
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

  // Turns the object so that its forward points at `worldPoint`.
  void LookAt(const glm::vec3& worldPoint, const glm::vec3& up = glm::vec3(0, 1, 0));

  // Moves on whenever the world placement may have changed (never 0).
  uint64_t version() const { return version_; }
  // The object moved under another parent: its world placement and its children's are stale.
  void ParentChanged();

 private:
  // Sets a local value. Writing the value it already holds, bit for bit, changes nothing and
  // leaves every kept world value (and version()) as it is: a label turned to the view every frame
  // does not make its placement stale while the view stands still.
  template <class V>
  void Assign(V& field, const V& value) {
    if (std::memcmp(&field, &value, sizeof(V)) == 0) return;
    field = value;
    Changed();
  }
  // A local value changed: this object's world placement is stale, and so are its children's
  // unless they already are (a stale object's children are always stale).
  void Changed() {
    ++version_;
    if (!worldStale_ || !rotationStale_) MarkStale();
  }
  void MarkStale() const;

  GameObject* owner_;
  mutable glm::mat4 world_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable bool worldStale_ = true;
  mutable bool rotationStale_ = true;
  uint64_t version_ = 1;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
};

}  // namespace cb
