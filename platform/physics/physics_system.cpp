#include "platform/physics/physics_system.h"

#include <algorithm>

#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace cb {

namespace {

uint64_t PairKey(const Collider& lower, const Collider& higher) {
  return (uint64_t{lower.id()} << 32) | higher.id();
}

// Whether the pair is one that zone events are about (see the header).
bool Counts(const Collider& a, const Collider& b, const RigidBody* ra, const RigidBody* rb) {
  if (!a.isTrigger && !b.isTrigger) return false;
  if (ra == nullptr && rb == nullptr) return false;
  return ra != rb;
}

}  // namespace

// --- registration ---

void PhysicsSystem::Register(Collider& c) {
  Collider::Handle& h = c.handle_;
  if (h.proxy >= 0) return;
  if (h.id == 0) h.id = nextId_++;
  ++h.epoch;
  h.proxy = static_cast<int32_t>(colliders_.size());
  colliders_.push_back(&c);
  ReserveFor(colliders_.size());
}

void PhysicsSystem::ReserveFor(size_t colliders) {
  // Headroom from the start: a crowd setting a new record of contacts in the middle of play
  // would otherwise grow these tables there. Doubling keeps the reserving itself rare.
  const size_t contacts = 2 * colliders;
  if (contacts_.capacity() >= contacts) return;
  contacts_.reserve(2 * contacts);
  current_.reserve(2 * contacts);
  candidates_.reserve(2 * contacts);
  events_.reserve(4 * contacts);
  broadPhase_.Reserve(2 * colliders);
}

void PhysicsSystem::Unregister(Collider& c) {
  Collider::Handle& h = c.handle_;
  if (h.proxy < 0) return;
  const auto index = static_cast<size_t>(h.proxy);
  colliders_[index] = colliders_.back();
  colliders_[index]->handle_.proxy = static_cast<int32_t>(index);
  colliders_.pop_back();
  h.proxy = -1;
  // Its contacts end here, silently; coming back while overlapping is a new enter.
  std::erase_if(contacts_, [&](const Contact& k) { return k.a == &c || k.b == &c; });
}

void PhysicsSystem::Register(RigidBody& body) {
  RigidBody::Handle& h = body.handle_;
  if (h.slot >= 0) return;
  h.slot = static_cast<int32_t>(bodies_.size());
  bodies_.push_back(&body);
}

void PhysicsSystem::Unregister(RigidBody& body) {
  RigidBody::Handle& h = body.handle_;
  if (h.slot < 0) return;
  const auto index = static_cast<size_t>(h.slot);
  bodies_[index] = bodies_.back();
  bodies_[index]->handle_.slot = static_cast<int32_t>(index);
  bodies_.pop_back();
  h.slot = -1;
}

void PhysicsSystem::OnObjectDisabled(GameObject& object) {
  // A destroyed object's components hear OnDisable only at removal; it must leave now.
  for (const auto& c : object.components()) {
    if (c->TypeName() == Collider::kTypeName) Unregister(static_cast<Collider&>(*c));
    if (c->TypeName() == RigidBody::kTypeName) Unregister(static_cast<RigidBody&>(*c));
  }
}

// --- the step ---

void PhysicsSystem::FixedStep(float dt) {
  Integrate(dt);
  GatherVolumes();
  FindOverlaps();
  Compare();
  Dispatch();
}

void PhysicsSystem::Integrate(float dt) {
  for (size_t i = 0; i < bodies_.size(); ++i) {  // by index: a constraint is outside code
    RigidBody* body = bodies_[i];
    RigidBody::Handle& h = body->handle_;
    const bool moves = !body->isKinematic && body->velocity != glm::vec3(0.0f);
    if (!h.hasMove && !moves) continue;
    Transform& t = body->transform();
    const glm::vec3 from = t.position();
    glm::vec3 to = h.hasMove ? h.move : from + body->velocity * dt;
    h.hasMove = false;
    if (body->constraint != nullptr) to = body->constraint->Constrain(*body, from, to);
    t.SetPosition(to);
  }
}

void PhysicsSystem::GatherVolumes() {
  const size_t n = colliders_.size();
  shapes_.resize(n);
  bounds_.resize(n);
  owners_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const Collider& c = *colliders_[i];
    shapes_[i] = &c.ComputeWorldShape();
    bounds_[i] = c.WorldBounds();
    owners_[i] = c.attachedRigidBody();
  }
}

void PhysicsSystem::FindOverlaps() {
  broadPhase_.FindPairs(bounds_, candidates_);
  current_.clear();
  for (const BroadPhase::Pair& p : candidates_) {
    Collider* a = colliders_[p.a];
    Collider* b = colliders_[p.b];
    if (!Counts(*a, *b, owners_[p.a], owners_[p.b])) continue;
    if (!ShapesOverlap(*shapes_[p.a], *shapes_[p.b])) continue;
    if (a->id() > b->id()) std::swap(a, b);
    current_.push_back({PairKey(*a, *b), a, b});
  }
  std::sort(current_.begin(), current_.end(),
            [](const Contact& x, const Contact& y) { return x.key < y.key; });
}

void PhysicsSystem::Compare() {
  events_.clear();
  size_t i = 0;
  size_t j = 0;
  while (i < contacts_.size() || j < current_.size()) {
    if (j == current_.size() || (i < contacts_.size() && contacts_[i].key < current_[j].key)) {
      PushEvent(EventKind::Exit, contacts_[i++]);
    } else if (i == contacts_.size() || current_[j].key < contacts_[i].key) {
      PushEvent(EventKind::Enter, current_[j++]);
    } else {
      PushEvent(EventKind::Stay, current_[j++]);
      ++i;
    }
  }
  std::sort(events_.begin(), events_.end(), [](const Event& x, const Event& y) {
    return x.kind != y.kind ? x.kind < y.kind : x.key < y.key;
  });
  contacts_.swap(current_);
}

void PhysicsSystem::PushEvent(EventKind kind, const Contact& c) {
  // Both are registered here: a collider that left took its contacts with it.
  const RigidBody* ra = owners_[static_cast<size_t>(c.a->handle_.proxy)];
  const RigidBody* rb = owners_[static_cast<size_t>(c.b->handle_.proxy)];
  events_.push_back({kind, c.key, c.a, c.b, c.a->handle_.epoch, c.b->handle_.epoch,
                     ra != nullptr ? &ra->gameObject() : nullptr,
                     rb != nullptr ? &rb->gameObject() : nullptr});
}

// --- delivery ---

bool PhysicsSystem::Live(const Event& e) const {
  const Collider::Handle& a = e.a->handle_;
  const Collider::Handle& b = e.b->handle_;
  return a.proxy >= 0 && a.epoch == e.epochA && b.proxy >= 0 && b.epoch == e.epochB;
}

void PhysicsSystem::Dispatch() {
  // By index and by copy: a handler that brings colliders back may grow events_. Objects that
  // handlers destroy stay in memory until the end of the frame, so the pointers stay valid.
  for (size_t i = 0; i < events_.size(); ++i) {
    const Event e = events_[i];
    Deliver(e, true);
    Deliver(e, false);
  }
}

void PhysicsSystem::Deliver(const Event& e, bool sideA) {
  Collider& self = sideA ? *e.a : *e.b;
  Collider& other = sideA ? *e.b : *e.a;
  GameObject* bodyObject = sideA ? e.bodyA : e.bodyB;
  auto notify = [&](GameObject& object) {
    // By index: a handler may add components.
    for (size_t i = 0; i < object.components().size(); ++i) {
      if (!Live(e)) return;
      Component& c = *object.components()[i];
      if (!c.started() || !c.isActiveAndEnabled()) continue;
      switch (e.kind) {
        case EventKind::Enter:
          c.OnTriggerEnter(other);
          break;
        case EventKind::Stay:
          c.OnTriggerStay(other);
          break;
        case EventKind::Exit:
          c.OnTriggerExit(other);
          break;
      }
    }
  };
  notify(self.gameObject());
  if (bodyObject != nullptr && bodyObject != &self.gameObject()) notify(*bodyObject);
}

// --- queries ---

void PhysicsSystem::OverlapSphere(const glm::vec3& center, float radius,
                                  std::vector<Collider*>& out, bool includeTriggers) const {
  out.clear();
  const WorldShape probe = WorldShape::Sphere(center, radius);
  for (Collider* c : colliders_) {
    if (c->isTrigger && !includeTriggers) continue;
    if (ShapesOverlap(probe, c->ComputeWorldShape())) out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](Collider* x, Collider* y) { return x->id() < y->id(); });
}

bool PhysicsSystem::InContact(const Collider& a, const Collider& b) const {
  if (!a.participating() || !b.participating()) return false;
  const uint64_t key = a.id() < b.id() ? PairKey(a, b) : PairKey(b, a);
  return std::binary_search(contacts_.begin(), contacts_.end(), Contact{key, nullptr, nullptr},
                            [](const Contact& x, const Contact& y) { return x.key < y.key; });
}

}  // namespace cb
