#include "game/inmates/npc_prisoner.h"

#include "game/inmates/npc_manager.h"
#include "game/show.h"
#include "game/state/ui_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/fx/particle_system.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

constexpr std::string_view kGymGuy = "GymGuy";
constexpr std::string_view kLunchGuy = "LunchGuy";

}  // namespace

// --- start and the way back ---

void NpcPrisoner::Start() {
  animator = GetComponent<Animator>();
  rb = GetComponent<RigidBody>();
  navAgent = GetComponent<NavAgent>();
  if (!navAgent)
    Logf("{}: a yard inmate without a NavAgent stays where it is", gameObject().path());
  // Room in the fighting list for every yard inmate that has started, so that a fight never
  // allocates, however many fight at once.
  if (NpcManager* npcs = NpcManager::instance)
    npcs->fightingPrisoners.reserve(npcs->fightingPrisoners.capacity() + 1);
  // This order keeps the start fight-free: CheckTimer's first pass sees the timer unarmed.
  StartRoutine(*this, CheckTimer());
  GoToDestination();
  StartRoutine(*this, Countdown());
}

void NpcPrisoner::GoToDestination() {
  if (gameObject().CompareTag(kGymGuy))
    GoToExercise();
  else if (gameObject().CompareTag(kLunchGuy))
    GoToTable();
  timer = kFightInterval;
  checkTimer = true;
  LeaveFightingList();
  // The fight is over: its effects go with it.
  for (const Ref<GameObject>& punch : punchParticles) Show(punch, false);
}

void NpcPrisoner::GoToExercise() {
  canGym = true;
  SetAnim("Fight", false);
  SetAnim("Run", true);
  WalkTo(gymArea, "gymArea");
}

void NpcPrisoner::GoToTable() {
  // A lunch inmate heading back opens a new cycle of fights: the next one sounds the alert.
  if (NpcManager* npcs = NpcManager::instance) npcs->changeCameraOnce = true;
  canSit = true;
  SetAnim("Fight", false);
  SetAnim("Run", true);
  WalkTo(lunchArea, "lunchArea");
}

void NpcPrisoner::LeaveFightingList() {
  NpcManager* npcs = NpcManager::instance;
  if (npcs == nullptr) return;
  // Every entry of this inmate goes, so a fight started twice by hand leaves nothing behind.
  std::erase_if(npcs->fightingPrisoners,
                [self = &gameObject()](const Ref<GameObject>& o) { return o.Get() == self; });
}

// --- the clock ---

Routine NpcPrisoner::Countdown() {
  for (;;) {
    timer -= world().deltaTime();
    co_await NextFrame();
  }
}

Routine NpcPrisoner::CheckTimer() {
  for (;;) {
    if (timer <= 0.0f && checkTimer) HeadForFight();
    co_await NextFrame();
  }
}

void NpcPrisoner::HeadForFight() {
  canFight = true;
  checkTimer = false;
  WalkTo(fightArea, "fightArea");
  if (gameObject().CompareTag(kGymGuy)) {
    Show(barBell, false);
    Show(dummyBarBell, true);
    SetAnim("Squat", false);
  } else {
    SetAnim("Sit", false);
  }
  SetAnim("Run", true);
}

// --- zones ---

void NpcPrisoner::OnTriggerEnter(Collider& other) {
  const GameObject& zone = other.gameObject();
  if (zone.CompareTag("Exercise"))
    EnterExercise();
  else if (zone.CompareTag("Lunch"))
    EnterLunch();
  else if (zone.CompareTag("Fight"))
    EnterFight();
}

void NpcPrisoner::OnTriggerStay(Collider& other) {
  if (canFight && other.gameObject().CompareTag("Fight")) EnterFight();
}

void NpcPrisoner::EnterExercise() {
  if (!gameObject().CompareTag(kGymGuy) || !canGym) return;
  canGym = false;
  Show(barBell, true);
  Show(dummyBarBell, false);
  SetAnim("Run", false);
  SetAnim("Squat", true);
}

void NpcPrisoner::EnterLunch() {
  if (!gameObject().CompareTag(kLunchGuy) || !canSit) return;
  canSit = false;
  SetAnim("Run", false);
  if (const Transform* seat = lunchAreaPos.Get()) {
    SitDown(*seat);
  } else {
    Logf("{}: no seat (lunchAreaPos): sits where it is", gameObject().path());
    SetAnim("Sit", true);
  }
}

void NpcPrisoner::SitDown(const Transform& seat) {
  // The agent would carry on to lunchArea and pull the inmate off its seat.
  if (NavAgent* agent = navAgent.Get()) agent->ResetPath();
  Tweens::Move(gameObject(), seat.position(), kSeatSeconds);
  // The tween dies with this object, so `this` outlives its callback.
  Tweens::Rotate(gameObject(), seat.eulerAngles(), kSeatSeconds).OnComplete([this] {
    SetAnim("Sit", true);
  });
}

void NpcPrisoner::EnterFight() {
  if (!canFight) return;
  canFight = false;
  StartRoutine(*this, Fight());
}

// --- the fight ---

Routine NpcPrisoner::Fight() {
  NpcManager* npcs = NpcManager::instance;
  if (npcs == nullptr) {
    Logf("{}: a yard fight without an NpcManager", gameObject().path());
  } else if (npcs->changeCameraOnce) {
    if (UiManager* hud = UiManager::instance) hud->AlertFunc();
    npcs->changeCameraOnce = false;
    Show(npcs->fightCamera, true);
  }
  canBeHit = true;
  SetAnim("Run", false);
  SetAnim("Fight", true);
  if (npcs != nullptr) npcs->fightingPrisoners.emplace_back(&gameObject());
  co_await Wait(kFightCameraSeconds);
  // Hidden even when another fighter showed it: each fight gives the camera 2 s from its start.
  if (NpcManager* now = NpcManager::instance) Show(now->fightCamera, false);
}

void NpcPrisoner::PunchFunc() {
  for (const Ref<GameObject>& punch : punchParticles) {
    GameObject* effect = punch.Get();
    if (effect == nullptr) continue;
    // Shown already from the last punch: an emitter on it plays again for this one.
    const bool shown = effect->activeSelf();
    effect->SetActive(true);
    if (ParticleSystem* stars = effect->GetComponent<ParticleSystem>(); stars != nullptr && shown)
      stars->Play();
  }
}

// --- helpers ---

void NpcPrisoner::WalkTo(const Ref<Transform>& target, std::string_view field) {
  NavAgent* agent = navAgent.Get();
  if (agent == nullptr) return;
  if (const Transform* t = target.Get())
    agent->SetDestination(t->position());
  else
    Logf("{}: NpcPrisoner has no {}", gameObject().path(), field);
}

void NpcPrisoner::SetAnim(std::string_view name, bool value) {
  if (Animator* a = animator.Get()) a->SetBool(name, value);
}

}  // namespace cb::game
