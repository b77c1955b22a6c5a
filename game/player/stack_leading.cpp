// The guard's work on inmates in person: the two following loops (whoever is FOLLOWING in one of
// the two lists walks towards the guard every frame), dressing a new inmate when its clothes land,
// waking a resting worker with a hit, and breaking up a yard fight.
#include <algorithm>

#include "game/inmates/ai_controller.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "game/show.h"
#include "game/state/feedback.h"
#include "game/tutorial/objective_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/scene/renderer.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

constexpr int kObjectiveBatchDressed = 4;
constexpr int kObjectiveHit = 10;
constexpr float kHitSeconds = 1.5f;             // the worker lies on the floor this long
constexpr float kFightSeconds = 1.7f;           // the yard inmate lies on the floor this long
constexpr float kWokenStoppingDistance = 2.0f;  // [m]

// Sends every FOLLOWING inmate of `list` towards `target`; entries of inmates that are gone are
// skipped (their owners take them off the list).
void Lead(const std::vector<Ref<AiController>>& list, glm::vec3 target) {
  for (const Ref<AiController>& entry : list) {
    AiController* ai = entry.Get();
    if (ai == nullptr || ai->state != AiController::State::FOLLOWING) continue;
    if (NavAgent* agent = ai->navAgent.Get()) agent->SetDestination(target);
  }
}

}  // namespace

Routine StackController::LeadingPrisonersRoutine() {
  for (;;) {
    // Looked up each frame rather than held: the manager may come or go while the guard lives.
    if (const NpcManager* npcs = NpcManager::instance)
      Lead(npcs->prisoners, transform().position());
    co_await NextFrame();
  }
}

Routine StackController::LeadingWorkersRoutine() {
  for (;;) {
    if (const PlayerController* guard = pc.Get())
      Lead(guard->workingPrisoners, transform().position());
    co_await NextFrame();
  }
}

void StackController::ChangePrisoner(Ref<AiController> ai) {
  AiController* inmate = ai.Get();
  if (inmate == nullptr) return;
  LightPulse(world());
  droppedClothes += 1;
  inmate->ChangeClothes();
  NpcManager* npcs = NpcManager::instance;
  if (npcs == nullptr || static_cast<size_t>(droppedClothes) != npcs->prisoners.size()) return;
  AnnounceObjective(kObjectiveBatchDressed, true);
  for (const Ref<AiController>& entry : npcs->prisoners) {
    if (AiController* dressed = entry.Get()) {
      dressed->canGoToPrison = true;
      dressed->state = AiController::State::FOLLOWING;
    }
  }
  droppedClothes = 0;
  npcs->currentQueueIndex = 0;
}

// The hit itself: the worker falls and stops where it is.
void StackController::KnockDown(AiController& ai) {
  if (Collider* own = ai.prisonTrigger.Get()) own->SetEnabled(false);
  if (NavAgent* agent = ai.navAgent.Get()) agent->ResetPath();
  if (PlayerController* guard = pc.Get())
    if (Animator* animator = guard->animator.Get()) animator->SetTrigger("Hit");
  if (Animator* animator = ai.animator.Get()) animator->SetTrigger("Fall");
  Show(ai.sleepParticles, false);
  LightPulse(world());
  PlaySound(world(), sounds::kPunch);
}

// The worker gets up in the guard's charge.
void StackController::TakeIntoCharge(AiController& ai) {
  if (Animator* animator = ai.animator.Get()) animator->SetBool("Resting", false);
  NavAgent* agent = ai.navAgent.Get();
  if (agent != nullptr) agent->SetEnabled(true);
  if (NpcManager* npcs = NpcManager::instance) {
    // Two hits within the fall would list the worker twice and count it twice at the cell door.
    const bool listed =
        std::any_of(npcs->prisoners.begin(), npcs->prisoners.end(),
                    [&](const Ref<AiController>& entry) { return entry.Get() == &ai; });
    if (!listed) npcs->prisoners.emplace_back(&ai);
    ai.gameObject().SetParent(&npcs->gameObject(), true);
  }
  if (agent != nullptr) agent->stoppingDistance = kWokenStoppingDistance;
  ai.state = AiController::State::FOLLOWING;
  SetState(PLAYERSTATE::LEADING_PRISONERS);
  ai.gotHit = true;
  // A worker wears prison clothes, whoever handed them over: one the prison assistant dressed
  // was never marked, and the guard could not jail it, so it would follow the guard for ever.
  ai.canGoToPrison = true;
  Log("Prisoner Hit");
  AnnounceObjective(kObjectiveHit, true);
}

Routine StackController::HitRoutine(Ref<AiController> ai) {
  if (!ai || ai->gotHit) co_return;
  KnockDown(*ai);
  co_await Wait(kHitSeconds);
  if (AiController* woken = ai.Get()) TakeIntoCharge(*woken);
}

Routine StackController::FightResolve(Ref<NpcPrisoner> trigger) {
  if (!trigger || !trigger->canBeHit) co_return;
  LightPulse(world());
  PlaySound(world(), sounds::kPunch);
  trigger->canBeHit = false;
  if (PlayerController* guard = pc.Get())
    if (Animator* animator = guard->animator.Get()) animator->SetTrigger("Hit");
  if (Animator* animator = trigger->gameObject().GetComponent<Animator>()) {
    animator->SetBool("Fight", false);
    animator->SetTrigger("Fall");
  }
  co_await Wait(kFightSeconds);
  if (NpcPrisoner* inmate = trigger.Get()) inmate->GoToDestination();
  if (TutorialRunning()) co_return;
  if (const ObjectiveManager* tutorial = ObjectiveManager::instance) Show(tutorial->arrow, false);
}

}  // namespace cb::game
