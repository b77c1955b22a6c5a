// The stone-collect assistant: its life, its zones, its walks, and its stone stack (picking a
// stone up, unloading the stack into the grinder).
#include "game/assistants/stone_collect_asst.h"

#include <algorithm>
#include <string>
#include <utility>

#include "game/economy/stone_grinder.h"
#include "game/inmates/npc_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"

namespace cb::game {
void StoneCollectAsst::Awake() {
  instance = this;
}

void StoneCollectAsst::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void StoneCollectAsst::Start() {
  animator = GetComponent<Animator>();
  navAgent = GetComponent<NavAgent>();
  if (NavAgent* agent = navAgent.Get()) agent->speed = moveSpeed;
  const std::string path = gameObject().path();
  if (!navAgent) Logf("{}: a StoneCollectAsst without a NavAgent stays where it is", path);
  if (!animator) Logf("{}: a StoneCollectAsst without an Animator shows no walk", path);
  if (!generator) Logf("{}: a StoneCollectAsst without a generator never sets out", path);
  if (!startpos) Logf("{}: a StoneCollectAsst without a startpos never walks home", path);
}

void StoneCollectAsst::Update() {
  const NavAgent* agent = navAgent.Get();
  if (Animator* a = animator.Get())
    a->SetFloat("Blend", agent != nullptr ? glm::length(agent->velocity()) : 0.0f);
  // Sent out for stone that was no longer on its way (the guard took it, or it lies in the other
  // mine), it would wait at `generator` for ever: none of its zones sends it back from there.
  // Arrived with no delivery running, it walks home, past the grinder, so what it carries goes in.
  if (agent != nullptr && !agent->hasPath() && !delivery_.IsRunning() && AtGenerator()) GoToStart();
}

bool StoneCollectAsst::AtGenerator() const {
  const Transform* to = generator.Get();
  const NavAgent* agent = navAgent.Get();
  if (to == nullptr || agent == nullptr) return false;
  const glm::vec3 d = to->position() - transform().position();
  return glm::length(glm::vec2(d.x, d.z)) <= agent->stoppingDistance + kArrivedSlack;
}

void StoneCollectAsst::GoToGenerator() {
  WalkTo(generator);
}

void StoneCollectAsst::GoToStart() {
  WalkTo(startpos);
}

void StoneCollectAsst::WalkTo(const Ref<Transform>& where) {
  NavAgent* agent = navAgent.Get();
  const Transform* to = where.Get();
  // A missing one was said on start; the stay rule calls this every physics step.
  if (agent != nullptr && to != nullptr) agent->SetDestination(to->position());
}

void StoneCollectAsst::CheckAnimation() {
  if (Animator* a = animator.Get()) a->SetBool("Carrying", !stoneStack.empty());
}

bool StoneCollectAsst::StonesListed() {
  const NpcManager* npcs = NpcManager::instance;
  if (npcs == nullptr) return false;
  return std::any_of(npcs->stones.begin(), npcs->stones.end(),
                     [](const Ref<GameObject>& stone) { return !!stone; });
}

// --- zones ---

void StoneCollectAsst::OnTriggerEnter(Collider& other) {
  const std::string_view tag = other.gameObject().tag();
  if (tag == "StoneGrinder" && !stoneStack.empty()) {
    EnterGrinder(other);
  } else if (tag == "CoalStone") {
    other.SetEnabled(false);
    StartRoutine(*this, PickStoneRoutine(&other.gameObject()));
  } else if (tag == "CheckStone" && (StonesListed() || !stoneStack.empty())) {
    GoToGenerator();
  }
}

void StoneCollectAsst::OnTriggerStay(Collider& other) {
  const std::string_view tag = other.gameObject().tag();
  if (tag == "Generator" || tag == "StoneGrinder") CheckAnimation();
  if (tag == "CheckStone" && StonesListed()) GoToGenerator();
}

void StoneCollectAsst::EnterGrinder(Collider& zone) {
  state = State::DROPPING;
  // A second delivery would take the stone already on its way and lower the top twice for it.
  if (delivery_.IsRunning()) return;
  StoneGrinder* grinder = zone.gameObject().GetComponentInParent<StoneGrinder>();
  if (grinder == nullptr) {
    Logf("{}: a StoneGrinder zone without a StoneGrinder (none on it or its parents)",
         zone.gameObject().path());
    return;
  }
  delivery_ = StartRoutine(*this, DropStoneRoutine(grinder));
}

// --- the stone stack (game/stone_carry.h) ---

Routine StoneCollectAsst::PickStoneRoutine(Ref<GameObject> other) {
  return StoneCarry<StoneCollectAsst>::Pick(*this, std::move(other));
}

Routine StoneCollectAsst::DropStoneRoutine(Ref<StoneGrinder> grinder) {
  // A grinder gone meanwhile ends the delivery where it is, like an empty stack: it walks home.
  return StoneCarry<StoneCollectAsst>::Unload(*this, std::move(grinder));
}

}  // namespace cb::game
