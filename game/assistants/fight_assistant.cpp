#include "game/assistants/fight_assistant.h"

#include <glm/glm.hpp>

#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"

namespace cb::game {
namespace {

constexpr std::string_view kFightTrigger = "FightTrigger";

NpcPrisoner* FighterOf(const Ref<GameObject>& entry) {
  GameObject* o = entry.Get();
  return o ? o->GetComponent<NpcPrisoner>() : nullptr;
}

}  // namespace

void FgihtAssistant::Start() {
  animator = GetComponent<Animator>();
  navAgent = GetComponent<NavAgent>();
  if (!animator) Logf("{}: a fight assistant without an Animator", gameObject().path());
  if (NavAgent* agent = navAgent.Get()) {
    // Negated so that a NaN from the scene counts as no speed too.
    if (!(moveSpeed > 0.0f)) {
      Logf("{}: FgihtAssistant's moveSpeed {} leaves it standing", gameObject().path(), moveSpeed);
      agent->speed = 0.0f;
    } else {
      agent->speed = moveSpeed;
    }
  } else {
    Logf("{}: a fight assistant without a NavAgent stays where it is", gameObject().path());
  }
  StartRoutine(*this, CheckPrisoners());
}

void FgihtAssistant::Update() {
  Animator* anim = animator.Get();
  const NavAgent* agent = navAgent.Get();
  if (anim && agent) anim->SetFloat("Blend", glm::length(agent->velocity()));
}

void FgihtAssistant::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag(kFightTrigger)) return;
  if (NpcPrisoner* fighter = other.gameObject().GetComponentInParent<NpcPrisoner>())
    StartRoutine(*this, FightResolve(fighter));
}

void FgihtAssistant::OnTriggerStay(Collider& other) {
  // Only a fight that began while already touching is news here; FightResolve clears canBeHit
  // at once, so the next physics step's stay starts nothing.
  if (!other.gameObject().CompareTag(kFightTrigger)) return;
  NpcPrisoner* fighter = other.gameObject().GetComponentInParent<NpcPrisoner>();
  if (fighter && fighter->canBeHit) StartRoutine(*this, FightResolve(fighter));
}

Routine FgihtAssistant::CheckPrisoners() {
  checkAgain = true;
  for (;;) {
    if (const NpcManager* npcs = NpcManager::instance) {
      // Indexed: GoToResolve only reads the list, but an index stays valid whatever it does.
      for (std::size_t i = 0; i < npcs->fightingPrisoners.size(); ++i) {
        const NpcPrisoner* fighter = FighterOf(npcs->fightingPrisoners[i]);
        if (!fighter || !fighter->canBeHit) continue;
        Log("Checking");
        if (!checkAgain) continue;
        checkAgain = false;
        StartRoutine(*this, GoToResolve());
      }
    }
    co_await Wait(kCheckSeconds);
  }
}

Routine FgihtAssistant::GoToResolve() {
  const NpcManager* npcs = NpcManager::instance;
  NavAgent* agent = navAgent.Get();
  if (npcs && agent) {
    // The latest fight whose inmate still exists: sent towards nothing, the assistant would stay
    // sent for ever.
    const GameObject* target = nullptr;
    for (auto it = npcs->fightingPrisoners.rbegin();
         it != npcs->fightingPrisoners.rend() && !target; ++it)
      target = it->Get();
    if (target && !agent->SetDestination(target->transform().position()))
      Logf("{}: no way to the fight of {}", gameObject().path(), target->path());
  }
  co_await NextFrame();
}

Routine FgihtAssistant::FightResolve(Ref<NpcPrisoner> trigger) {
  if (!trigger || !trigger->canBeHit) co_return;
  trigger->canBeHit = false;
  if (Animator* own = animator.Get()) own->SetTrigger("Hit");
  // The inmate's own reference, or its object's controller before its start has fetched it.
  Animator* theirs = trigger->animator.Get();
  if (theirs == nullptr) theirs = trigger->gameObject().GetComponent<Animator>();
  if (theirs != nullptr) {
    theirs->SetBool("Fight", false);
    theirs->SetTrigger("Fall");
  }
  co_await Wait(kFightSeconds);
  // A fighter removed meanwhile has nothing to go back to; the assistant is free all the same.
  if (NpcPrisoner* inmate = trigger.Get()) inmate->GoToDestination();
  checkAgain = true;
}

}  // namespace cb::game
