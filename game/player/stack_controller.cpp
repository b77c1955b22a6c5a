// The stack controller's life, its per-frame animation flag and the zones it reacts to: a table
// from tag to handler, then one small handler per tag.
#include "game/player/stack_controller.h"

#include <array>

#include "game/economy/generate_script.h"
#include "game/economy/stone_grinder.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "game/player/player_controller.h"
#include "game/state/prefs.h"
#include "game/tutorial/objective_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"

namespace cb::game {
namespace {

constexpr int kObjectiveStone = 8;
constexpr int kObjectiveHit = 10;  // once announced, the guard's arrow may go
constexpr std::string_view kCanShowTutorialKey = "canShowTutorial";

// The component of type T on `zone`'s object or its nearest parent; said in the log when the
// scene forgot it.
template <class T>
T* ZoneComponent(const Collider& zone, std::string_view what) {
  GameObject& object = zone.gameObject();
  T* found = object.GetComponentInParent<T>();
  if (found == nullptr)
    Logf("{}: a {} zone without {} (no {} on it or its parents)", object.path(), object.tag(), what,
         T::kTypeName);
  return found;
}

}  // namespace

void StackController::Awake() {
  instance = this;
}

// A newer controller may have set itself in Awake before this one is destroyed; the test keeps
// that newer pointer from being cleared.
void StackController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// pc is found before the two following loops start. Both loop without end, so they must be started
// just once.
void StackController::Start() {
  pc = GetComponent<PlayerController>();
  if (!pc) Logf("{}: a StackController without a PlayerController beside it", gameObject().path());
  StartRoutine(*this, LeadingPrisonersRoutine());
  StartRoutine(*this, LeadingWorkersRoutine());
}

void StackController::Update() {
  CheckAnimation();
}

void StackController::CheckAnimation() {
  const PlayerController* guard = pc.Get();
  Animator* animator = guard != nullptr ? guard->animator.Get() : nullptr;
  if (animator != nullptr)
    animator->SetBool("Carrying", !playerStack.empty() || !stoneStack.empty());
}

void StackController::TurnOffPanel() {
  const ObjectiveManager* tutorial = ObjectiveManager::instance;
  // Index 10 needs at least eleven texts. The text itself is the key of the saved flag, so an
  // edited text starts again from the default 0.
  if (tutorial == nullptr || tutorial->objectiveTexts.size() <= kObjectiveHit) return;
  if (Prefs(*this).GetInt(tutorial->objectiveTexts[kObjectiveHit], 0) != 1) return;
  const PlayerController* guard = pc.Get();
  if (GameObject* arrow = guard != nullptr ? guard->arrow.Get() : nullptr) arrow->SetActive(false);
}

// Without a PlayerController this reads IDLE and SetState does nothing, so a take at a rack cannot
// begin: StackingRoutine's loop does not find STACKING.
PLAYERSTATE StackController::State() const {
  const PlayerController* guard = pc.Get();
  return guard != nullptr ? guard->playerState : PLAYERSTATE::IDLE;
}

void StackController::SetState(PLAYERSTATE state) {
  if (PlayerController* guard = pc.Get()) guard->playerState = state;
}

// --- zones ---

const StackController::ZoneRoute* StackController::RouteFor(std::string_view tag) {
  // The array size must equal the number of rows: a spare row would hold an empty tag and a null
  // handler, and OnTriggerEnter calls the handler without a test. Tags must stay distinct from
  // those in PlayerController's table, since both components receive the zone events.
  static constexpr std::array<ZoneRoute, 7> kRoutes{{
      {"PrisonerTrigger", &StackController::EnterPrisoner},
      {"FightTrigger", &StackController::EnterFight},
      {"Generator", &StackController::EnterGenerator},
      {"StoneGrinder", &StackController::EnterStoneGrinder},
      {"StoneMoney", &StackController::EnterStoneMoney},
      {"CoalStone", &StackController::EnterCoalStone},
      {"Trash", &StackController::EnterTrash},
  }};
  for (const ZoneRoute& route : kRoutes)
    if (route.tag == tag) return &route;
  return nullptr;
}

void StackController::OnTriggerEnter(Collider& other) {
  if (const ZoneRoute* route = RouteFor(other.gameObject().tag())) (this->*route->onEnter)(other);
}

void StackController::OnTriggerExit(Collider& other) {
  const std::string_view tag = other.gameObject().tag();
  // IDLE is what stops a running take, at the loop's next check. The trash routine does not look
  // at the state and carries on until the stack is empty.
  if (tag == "Generator" || tag == "Trash") SetState(PLAYERSTATE::IDLE);
}

void StackController::EnterPrisoner(Collider& zone) {
  AiController* ai = ZoneComponent<AiController>(zone, "an inmate");
  if (ai == nullptr) return;
  const NpcManager* npcs = NpcManager::instance;
  // Dead entries go first, so the emptiness test below counts items that can be thrown.
  DropDeadGoods();
  if (npcs != nullptr && npcs->canPlayerCheck && !playerStack.empty() && !ai->clothesChanged) {
    // Marked at the touch rather than at the landing 0.3 s later, so a second touch in between
    // cannot throw a second item at the same inmate.
    ai->clothesChanged = true;
    if (Collider* own = ai->prisonTrigger.Get()) own->SetEnabled(false);
    StartRoutine(*this, DroppingRoutine(ai));
  }
  if (!ai->readyToWork && ai->state == AiController::State::Resting && stoneStack.empty())
    StartRoutine(*this, HitRoutine(ai));
}

void StackController::EnterFight(Collider& zone) {
  if (NpcPrisoner* inmate = ZoneComponent<NpcPrisoner>(zone, "a yard inmate"))
    StartRoutine(*this, FightResolve(inmate));
}

void StackController::EnterGenerator(Collider& zone) {
  // Taking items would overwrite LEADING_PRISONERS, so the rack is ignored while inmates are being
  // led.
  if (State() == PLAYERSTATE::LEADING_PRISONERS) return;
  GenerateScript* rack = zone.gameObject().GetComponent<GenerateScript>();
  if (rack == nullptr) {
    Logf("{}: a Generator zone without a GenerateScript", zone.gameObject().path());
    return;
  }
  // Must precede the routine, which ends at once if it does not find STACKING.
  SetState(PLAYERSTATE::STACKING);
  StartRoutine(*this, StackingRoutine(rack));
}

void StackController::EnterStoneGrinder(Collider& zone) {
  if (stoneStack.empty()) return;
  StoneGrinder* grinder = ZoneComponent<StoneGrinder>(zone, "a grinder");
  if (grinder == nullptr) return;
  SetState(PLAYERSTATE::DROPPING);
  StartRoutine(*this, DropStoneRoutine(grinder));
  // Asked on arrival, so the arrow goes now only if the objective was announced earlier, for
  // example by a hit.
  TurnOffPanel();
}

void StackController::EnterStoneMoney(Collider& zone) {
  if (StoneGrinder* grinder = ZoneComponent<StoneGrinder>(zone, "a grinder")) grinder->CashPicked();
}

void StackController::EnterCoalStone(Collider& zone) {
  // Switched off before the routine starts, so the same stone cannot be touched again and picked
  // up twice.
  zone.SetEnabled(false);
  StartRoutine(*this, PickStoneRoutine(&zone.gameObject()));
  if (!TutorialRunning()) return;
  SavePrefInt(*this, kCanShowTutorialKey, 1);
  AnnounceObjective(kObjectiveStone, true);
}

void StackController::EnterTrash(Collider& zone) {
  if (State() == PLAYERSTATE::LEADING_PRISONERS) return;
  SetState(PLAYERSTATE::TRASHING);
  StartRoutine(*this, TrashRoutine(&zone.transform()));
}

}  // namespace cb::game
