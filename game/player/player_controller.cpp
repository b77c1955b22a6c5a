/*
 * Keeps the guard's shared pointer and component references, passes trigger events to the zone
 * dispatch, and runs the cash-note and no-money routines. Those routines span many frames, so they
 * look up their zone or panel again after each wait.
 */
#include "game/player/player_controller.h"

#include <glm/gtc/quaternion.hpp>

#include "game/state/feedback.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

constexpr float kNoteInterval = 0.1f;  // seconds between cash notes
constexpr float kNoteJumpPower = 1.5f;
constexpr float kNoteFlightSeconds = 0.25f;
constexpr float kPanelInSeconds = 0.5f;
constexpr float kPanelShownSeconds = 1.0f;
constexpr float kPanelOutSeconds = 0.3f;

}  // namespace

void PlayerController::Awake() {
  instance = this;
}

void PlayerController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PlayerController::Start() {
  onlyOnce = true;
  canSpawn = true;
  rb = GetComponent<RigidBody>();
  animator = GetComponent<Animator>();
}

void PlayerController::OnTriggerEnter(Collider& other) {
  DispatchZone(other, true);
}

void PlayerController::OnTriggerExit(Collider& other) {
  DispatchZone(other, false);
}

Routine PlayerController::CashRoutine(Ref<Transform> other) {
  // The state is tested before each note, so a caller sets DROPPING before starting this; any
  // other state ends it.
  while (playerState == PLAYERSTATE::DROPPING) {
    const Transform* zone = other.Get();
    if (zone == nullptr) co_return;
    LightPulse(world());
    // The note dies with its flight; a tween's callbacks run only while its target lives.
    if (const GameObject* note = cashTemplate.Get()) {
      GameObject& copy = world().Instantiate(*note, transform().position(), glm::quat(1, 0, 0, 0));
      // A flight of 0.25 s with a note every 0.1 s keeps about three notes in the air at once.
      Tweens::Jump(copy, zone->position(), kNoteJumpPower, 1, kNoteFlightSeconds)
          .OnComplete([w = &world(), made = &copy] { w->Destroy(*made); });
    }
    co_await Wait(kNoteInterval);
  }
}

void PlayerController::ThrowCash(Ref<Transform> other) {
  StartRoutine(*this, CashRoutine(std::move(other)));
}

Routine PlayerController::NoMoneyPanel() {
  SoftPulse(world());
  // The local copy keeps the whole routine on one panel even if the field is reassigned during a
  // wait.
  const Ref<GameObject> panel = noMoneyPanel;
  if (!panel) co_return;
  panel->SetActive(true);
  Tweens::Scale(*panel, glm::vec3(1.0f), kPanelInSeconds).SetEase(Ease::OutBack);
  co_await Wait(kPanelShownSeconds);
  // The panel may have been destroyed during the wait, and tweening it would then dereference a
  // dead object.
  if (!panel) co_return;
  Tweens::Scale(*panel, glm::vec3(0.0f), kPanelOutSeconds).SetEase(Ease::InBack);
  co_await Wait(kPanelOutSeconds);
  // Hidden only after the shrink has had its full time, otherwise the closing animation would be
  // cut off.
  if (panel) panel->SetActive(false);
}

void PlayerController::CallFunc() {
  AnnounceObjective(2, false);
}

}  // namespace cb::game
