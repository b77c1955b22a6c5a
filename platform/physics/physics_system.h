// PhysicsSystem: the world's physics step. Integrates rigid bodies, finds overlapping colliders and
// reports zone events. Created on first use (World::System<PhysicsSystem>()); colliders and bodies
// register themselves.
//
// Each fixed step (after every component's FixedUpdate):
//   1. Bodies move: position += velocity × step (or to their MovePosition), through their
//      constraint.
//   2. Every participating collider's world volume is computed; the broad phase (a hash grid)
//      proposes pairs, the rules below filter them, the exact shape test confirms them.
//   3. The pairs are compared with the previous step's, then events go out, exits first, then
//      enters, then stays, each group in the order of (lower collider id, higher collider id).
//      A stay goes out only when a component on one of the four objects it is delivered to (see
//      below) overrides OnTriggerStay: nobody else would hear it.
// A pair counts when at least one of the two is a trigger, at least one has a rigid body, and
// they do not belong to the same rigid body. Enter on the first step they overlap, stay on every
// later step, exit on the first step they no longer do (or no longer count).
// Both sides hear each event, the lower id first: every started, active and enabled component of
// the collider's object, then of its rigid body's object if that is another one, each with the
// other side's collider.
// A collider that is disabled, hidden or destroyed leaves at once: its contacts end without an
// exit, and events of this step not yet delivered to or about it are dropped. If it comes back
// while still overlapping, enter fires again. Handlers may move, disable, hide, destroy and
// create objects freely; leaving takes effect at once, moves and new colliders from the next step.
// Allocates nothing in the steady state: tables are reserved with headroom for the number of
// colliders and otherwise grow to the largest count seen, then are reused.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/world.h"
#include "platform/physics/broad_phase.h"
#include "platform/physics/shapes.h"

namespace cb {

class Collider;
class RigidBody;

class PhysicsSystem final : public WorldSystem {
 public:
  static constexpr SystemPhase kPhase = SystemPhase::Physics;

  explicit PhysicsSystem(World& /*world*/) {}

  void FixedStep(float dt) override;
  void OnObjectDisabled(GameObject& object) override;

  // The broad phase's cell [m], about the size of a typical zone (4 m by default); only speed
  // depends on it.
  void SetCellSize(float metres) {
    broadPhase_.SetCellSize(metres);
    standing_.SetCellSize(metres);
    standingStale_ = true;
  }

  // --- queries (computed from the colliders' current transforms) ---
  // Every participating collider that overlaps the sphere, by id; `out` is cleared first.
  void OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                     bool includeTriggers = true) const;
  // Whether the two were found overlapping (and counting) in the last step.
  bool InContact(const Collider& a, const Collider& b) const;
  size_t contactCount() const { return contacts_.size(); }
  size_t colliderCount() const { return colliders_.size(); }

 private:
  friend class Collider;
  friend class RigidBody;

  enum class EventKind : uint8_t { Exit, Enter, Stay };
  struct Contact {
    uint64_t key;  // lower id << 32 | higher id
    Collider* a;   // the lower id
    Collider* b;
  };
  struct Event {
    EventKind kind;
    uint64_t key;
    Collider* a;
    Collider* b;
    uint32_t epochA, epochB;
    GameObject* bodyA;  // the objects of their rigid bodies at the step, or nullptr
    GameObject* bodyB;
  };

  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(RigidBody& body);
  void Unregister(RigidBody& body);
  void ReserveFor(size_t colliders);

  void Integrate(float dt);
  void GatherVolumes();
  void StandStill();
  void FindCandidates();
  void IndexContacts();
  int32_t FindContact(uint64_t key) const;
  void FindOverlaps();
  void Compare();
  bool StayHeard(const Contact& c) const;
  void PushEvent(EventKind kind, const Contact& c);
  void Dispatch();
  void Deliver(const Event& e, bool sideA);
  bool Live(const Event& e) const;

  // The colliders without a rigid body stand still in their own grid, put together again only when
  // one of them moves, changes or goes, or one joins; the colliders of rigid bodies (the only ones
  // a pair needs one of) are paired among themselves each step and look themselves up in it. Two
  // colliders without a body never make a pair, so no step looks at them together.
  BroadPhase broadPhase_;  // the bodies' colliders, each step
  BroadPhase standing_;    // the others, while they stand
  bool standingStale_ = true;
  bool standingRemade_ = false;  // this step
  // Colliders whose shape, kind and body are all as they were in the last step: a pair of two of
  // them overlaps (and counts) exactly as it did, so it is not tested again, and a body's collider
  // that is one of them is not looked up among the standing ones while none of those changed.
  // Any collider joining or leaving makes every one count as changed for a step.
  bool membershipChanged_ = true;
  bool standingChanged_ = true;        // this step: a standing collider is not as it was
  std::vector<uint8_t> unchanged_;     // per collider, this step
  std::vector<uint32_t> madeSeen_;     // per collider: its shape count at the last step
  std::vector<RigidBody*> ownerSeen_;  // and its body
  std::vector<uint8_t> kindSeen_;      // and its kind
  uint32_t nextId_ = 1;
  std::vector<Collider*> colliders_;  // participating; Collider::Handle::proxy indexes it
  std::vector<RigidBody*> bodies_;    // enabled; RigidBody::Handle::slot indexes it

  // Per step, parallel to colliders_.
  std::vector<const WorldShape*> shapes_;  // each collider's own, kept until it changes
  std::vector<Aabb> bounds_;
  std::vector<RigidBody*> owners_;
  std::vector<uint8_t> kinds_;  // kTrigger | kBody, what the collider brings to a pair
  std::vector<BroadPhase::Pair> candidates_;
  std::vector<uint32_t> moving_;    // indices of the colliders with a rigid body
  std::vector<Aabb> movingBounds_;  // theirs, in that order
  std::vector<uint8_t> movingKinds_;
  std::vector<BroadPhase::Pair> movingPairs_;  // indices into moving_
  std::vector<uint32_t> standingIndex_;        // the standing grid's boxes: indices of colliders
  std::vector<Aabb> standingBounds_;           // and their bounds when they were put there
  std::vector<int32_t> standingSlot_;          // per collider: its entry in standingIndex_, or -1
  std::vector<uint8_t> standingKinds_;         // per collider: its kind when the grid was made

  // The last step's contacts are found again by key through an open-addressing table of their
  // indices, so that only the pairs that are new this step need sorting.
  std::vector<Contact> contacts_;       // overlapping at the last step, sorted by key
  std::vector<int32_t> contactTable_;   // index into contacts_, -1 empty; a power of two long
  std::vector<uint8_t> stillTouching_;  // per entry of contacts_: found again this step
  std::vector<Contact> entering_;       // new this step, sorted by key once found
  std::vector<Contact> current_;        // this step's, built sorted from the two above
  std::vector<Event> events_;           // this step's, in delivery order
};

}  // namespace cb
