#include "platform/physics/physics_system.h"

#include <algorithm>
#include <cstring>

#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace cb {

namespace {

uint64_t PairKey(const Collider& lower, const Collider& higher) {
  return (uint64_t{lower.id()} << 32) | higher.id();
}

// What a collider brings to a pair: a pair counts only with both between its two sides.
constexpr uint8_t kTrigger = 1;
constexpr uint8_t kBody = 2;

uint32_t HashKey(uint64_t key) {
  key *= 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(key >> 32);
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
  standingStale_ = true;
  membershipChanged_ = true;
  ReserveFor(colliders_.size());
}

void PhysicsSystem::ReserveFor(size_t colliders) {
  // Headroom from the start: a crowd setting a new record of contacts in the middle of play
  // would otherwise grow these tables there. Doubling keeps the reserving itself rare.
  const size_t contacts = 4 * colliders;
  if (contacts_.capacity() >= contacts) return;
  contacts_.reserve(2 * contacts);
  current_.reserve(2 * contacts);
  entering_.reserve(2 * contacts);
  stillTouching_.reserve(2 * contacts);
  contactTable_.reserve(8 * contacts);
  candidates_.reserve(2 * contacts);
  events_.reserve(4 * contacts);
  broadPhase_.Reserve(2 * colliders);
  standing_.Reserve(2 * colliders);
  moving_.reserve(2 * colliders);
  movingBounds_.reserve(2 * colliders);
  movingKinds_.reserve(2 * colliders);
  movingPairs_.reserve(2 * contacts);
  standingIndex_.reserve(2 * colliders);
  standingBounds_.reserve(2 * colliders);
  standingSlot_.reserve(2 * colliders);
  standingKinds_.reserve(2 * colliders);
  unchanged_.reserve(2 * colliders);
  madeSeen_.reserve(2 * colliders);
  ownerSeen_.reserve(2 * colliders);
  kindSeen_.reserve(2 * colliders);
}

void PhysicsSystem::Unregister(Collider& c) {
  Collider::Handle& h = c.handle_;
  if (h.proxy < 0) return;
  const auto index = static_cast<size_t>(h.proxy);
  colliders_[index] = colliders_.back();
  colliders_[index]->handle_.proxy = static_cast<int32_t>(index);
  colliders_.pop_back();
  h.proxy = -1;
  standingStale_ = true;
  membershipChanged_ = true;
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
  kinds_.resize(n);
  unchanged_.resize(n);
  if (membershipChanged_) {  // indices moved: nothing is known as it was
    madeSeen_.assign(n, 0);
    ownerSeen_.assign(n, nullptr);
    kindSeen_.assign(n, 0);
  }
  standingChanged_ = membershipChanged_;
  for (size_t i = 0; i < n; ++i) {
    const Collider& c = *colliders_[i];
    shapes_[i] = &c.ComputeWorldShape();
    bounds_[i] = c.cache_.bounds;  // kept beside the shape just made or found
    owners_[i] = c.attachedRigidBody();
    kinds_[i] =
        static_cast<uint8_t>((c.isTrigger ? kTrigger : 0) | (owners_[i] != nullptr ? kBody : 0));
    const bool same = !membershipChanged_ && madeSeen_[i] == c.cache_.made &&
                      ownerSeen_[i] == owners_[i] && kindSeen_[i] == kinds_[i];
    unchanged_[i] = same ? 1 : 0;
    if (!same && owners_[i] == nullptr) standingChanged_ = true;
    madeSeen_[i] = c.cache_.made;
    ownerSeen_[i] = owners_[i];
    kindSeen_[i] = kinds_[i];
  }
  membershipChanged_ = false;
}

void PhysicsSystem::IndexContacts() {
  size_t size = 16;
  while (size < 2 * contacts_.size()) size *= 2;
  contactTable_.assign(size, -1);
  const uint32_t mask = static_cast<uint32_t>(size - 1);
  for (size_t i = 0; i < contacts_.size(); ++i) {
    uint32_t h = HashKey(contacts_[i].key) & mask;
    while (contactTable_[h] >= 0) h = (h + 1) & mask;
    contactTable_[h] = static_cast<int32_t>(i);
  }
  stillTouching_.assign(contacts_.size(), 0);
}

int32_t PhysicsSystem::FindContact(uint64_t key) const {
  const uint32_t mask = static_cast<uint32_t>(contactTable_.size() - 1);
  for (uint32_t h = HashKey(key) & mask;; h = (h + 1) & mask) {
    const int32_t i = contactTable_[h];
    if (i < 0 || contacts_[static_cast<size_t>(i)].key == key) return i;
  }
}

void PhysicsSystem::StandStill() {
  // The grid of the colliders without a body stands while every one of them keeps its bounds and
  // kind (bit for bit) and the set stays the same.
  const size_t n = colliders_.size();
  if (!standingStale_) {
    for (size_t i = 0; i < n && !standingStale_; ++i) {
      const int32_t slot = standingSlot_[i];
      const bool stands = owners_[i] == nullptr;
      if (stands != (slot >= 0)) {
        standingStale_ = true;
      } else if (stands && (kinds_[i] != standingKinds_[i] ||
                            std::memcmp(&bounds_[i], &standingBounds_[static_cast<size_t>(slot)],
                                        sizeof(Aabb)) != 0)) {
        standingStale_ = true;
      }
    }
  }
  standingRemade_ = standingStale_;
  if (!standingStale_) return;
  standingStale_ = false;
  standingIndex_.clear();
  standingBounds_.clear();
  standingSlot_.assign(n, -1);
  standingKinds_.assign(kinds_.begin(), kinds_.end());
  for (uint32_t i = 0; i < n; ++i) {
    if (owners_[i] != nullptr) continue;
    standingSlot_[i] = static_cast<int32_t>(standingIndex_.size());
    standingIndex_.push_back(i);
    standingBounds_.push_back(bounds_[i]);
  }
  standing_.Stand(standingBounds_);
}

void PhysicsSystem::FindCandidates() {
  // Every pair needs a body's collider: pairs among those, then each of them against the ones
  // standing still.
  StandStill();
  moving_.clear();
  movingBounds_.clear();
  movingKinds_.clear();
  bool anyTrigger = false;
  for (uint32_t i = 0; i < colliders_.size(); ++i) {
    if (owners_[i] == nullptr) continue;
    moving_.push_back(i);
    movingBounds_.push_back(bounds_[i]);
    movingKinds_.push_back(kinds_[i]);
    anyTrigger = anyTrigger || (kinds_[i] & kTrigger) != 0;
  }
  // Bodies pair among themselves only through a trigger of one of them.
  movingPairs_.clear();
  if (anyTrigger)
    broadPhase_.FindPairs(movingBounds_, movingKinds_, kTrigger | kBody, movingPairs_);
  candidates_.clear();
  for (const BroadPhase::Pair& p : movingPairs_)
    candidates_.push_back({moving_[p.a], moving_[p.b]});
  // While the standing ones are as they were, a body's collider that is too meets the same ones.
  const bool standingAsItWas = !standingRemade_ && !standingChanged_;
  for (const uint32_t m : moving_) {
    if (standingAsItWas && unchanged_[m]) continue;
    standing_.ForEachStanding(bounds_[m], [&](uint32_t s) {
      const uint32_t other = standingIndex_[s];
      // The body's side brings kBody: the pair needs a trigger on one side.
      if (((kinds_[m] | kinds_[other]) & kTrigger) == 0) return;
      candidates_.push_back({std::min(m, other), std::max(m, other)});
    });
  }
}

void PhysicsSystem::FindOverlaps() {
  FindCandidates();
  IndexContacts();
  entering_.clear();
  for (const BroadPhase::Pair& p : candidates_) {
    if (unchanged_[p.a] && unchanged_[p.b]) continue;  // as it was: see below
    Collider* a = colliders_[p.a];
    Collider* b = colliders_[p.b];
    if (!Counts(*a, *b, owners_[p.a], owners_[p.b])) continue;
    if (!ShapesOverlap(*shapes_[p.a], *shapes_[p.b])) continue;
    if (a->id() > b->id()) std::swap(a, b);
    const uint64_t key = PairKey(*a, *b);
    if (const int32_t known = FindContact(key); known >= 0) {
      stillTouching_[static_cast<size_t>(known)] = 1;
    } else {
      entering_.push_back({key, a, b});
    }
  }
  // A contact of two colliders that are as they were still overlaps and counts, found or not.
  for (size_t i = 0; i < contacts_.size(); ++i) {
    const Contact& k = contacts_[i];
    if (unchanged_[static_cast<size_t>(k.a->handle_.proxy)] &&
        unchanged_[static_cast<size_t>(k.b->handle_.proxy)])
      stillTouching_[i] = 1;
  }
  std::sort(entering_.begin(), entering_.end(),
            [](const Contact& x, const Contact& y) { return x.key < y.key; });
}

void PhysicsSystem::Compare() {
  // Exits and stays come out of the last step's contacts in key order, enters out of their own
  // sorted list; the step's contacts are the two merged.
  events_.clear();
  current_.clear();
  for (size_t i = 0; i < contacts_.size(); ++i)
    if (!stillTouching_[i]) PushEvent(EventKind::Exit, contacts_[i]);
  for (const Contact& c : entering_) PushEvent(EventKind::Enter, c);
  size_t j = 0;
  for (size_t i = 0; i < contacts_.size(); ++i) {
    if (!stillTouching_[i]) continue;
    const Contact& c = contacts_[i];
    while (j < entering_.size() && entering_[j].key < c.key) current_.push_back(entering_[j++]);
    current_.push_back(c);
    if (StayHeard(c)) PushEvent(EventKind::Stay, c);
  }
  while (j < entering_.size()) current_.push_back(entering_[j++]);
  contacts_.swap(current_);
}

bool PhysicsSystem::StayHeard(const Contact& c) const {
  auto heard = [&](const Collider& side) {
    if (side.gameObject().hooks() & kHookTriggerStay) return true;
    const RigidBody* body = owners_[static_cast<size_t>(side.handle_.proxy)];
    return body != nullptr && (body->gameObject().hooks() & kHookTriggerStay) != 0;
  };
  return heard(*c.a) || heard(*c.b);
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
  const uint8_t hook = e.kind == EventKind::Enter  ? kHookTriggerEnter
                       : e.kind == EventKind::Stay ? kHookTriggerStay
                                                   : kHookTriggerExit;
  auto notify = [&](GameObject& object) {
    if (!(object.hooks() & hook)) return;
    // By index: a handler may add components.
    for (size_t i = 0; i < object.components().size(); ++i) {
      if (!Live(e)) return;
      Component& c = *object.components()[i];
      if (!(c.hooks() & hook) || !c.started() || !c.isActiveAndEnabled()) continue;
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
