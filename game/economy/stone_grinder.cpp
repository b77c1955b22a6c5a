/*
 * Makes cash notes, piles them up and pays the pile out. LoadMoney gets a landing point from
 * NextSlot, lists the note in cashObjects at once, and leaves it to the landing callback to raise
 * the two counters. CashPicked turns the count into money, passes the live notes to SendToGuard,
 * then resets counters and list. Rumble runs alongside and shares only rumbleEnds_ and rumbling_
 * with LoadMoney.
 */
#include "game/economy/stone_grinder.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "game/economy/collect_anim.h"
#include "game/player/player_controller.h"
#include "game/state/feedback.h"
#include "game/state/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/fx/particle_system.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

constexpr double kRumbleSeconds = 1.0;  // the rumble outlasts the latest note
// The end time is only looked at this often, so the sound can run on for about this long past
// rumbleEnds_.
constexpr float kRumbleCheckSeconds = 0.25f;

constexpr float kNoteJumpPower = 1.0f;
constexpr float kNoteJumpSeconds = 0.2f;
constexpr float kFlightSeconds = 0.2f;  // a collected note's turn and flight onto the guard
constexpr float kMinFlightDelay = 0.01f;
constexpr float kMaxFlightDelay = 0.3f;
constexpr int kMaxFlightPitch = 100;  // degrees, exclusive
const glm::vec3 kOnTheGuard(0.0f, 0.5f, 0.0f);

// cashValue × notes in 32 bits: it wraps like the balance it is added to.
int32_t PileValue(int32_t cashValue, int32_t notes) {
  // Multiplying as unsigned makes the wrap well defined; signed overflow would be undefined
  // behaviour.
  return static_cast<int32_t>(static_cast<uint32_t>(cashValue) * static_cast<uint32_t>(notes));
}

}  // namespace

void StoneGrinder::CashGen() {
  StartRoutine(*this, LoadMoney());
}

bool StoneGrinder::NextSlot(glm::vec3& at) const {
  if (positions.empty()) return false;
  const auto n = static_cast<int32_t>(positions.size());
  // The % operator keeps the sign of currentPos, so n is added and the remainder taken again: with
  // 4 slots, -1 gives slot 3.
  const int32_t i = ((currentPos % n) + n) % n;
  // A slot that has gone keeps the note where it was made rather than losing it.
  if (const Transform* slot = positions[static_cast<size_t>(i)].Get()) at = slot->position();
  // Integer division counts the finished rounds: with 4 slots, note 9 goes to slot 1, two layers
  // up. The max keeps a negative currentPos on the bottom layer.
  at.y += layerHeight * static_cast<float>(std::max(currentPos, 0) / n);
  return true;
}

Routine StoneGrinder::LoadMoney() {
  const GameObject* note = money.Get();
  const Transform* spawn = SpawnPos.Get();
  const glm::vec3 from = spawn != nullptr ? spawn->position() : glm::vec3(0.0f);
  glm::vec3 to = from;
  if (note == nullptr || spawn == nullptr || !NextSlot(to)) {
    Logf(
        "{}: StoneGrinder needs money, SpawnPos and at least one slot in positions; no note is "
        "made",
        gameObject().path());
    co_return;
  }
  GameObject& copy = world().Instantiate(*note, from, glm::quat(1, 0, 0, 0));
  // The note may land after this grinder has gone, so the landing holds it by handle.
  Tweens::Jump(copy, to, kNoteJumpPower, 1, kNoteJumpSeconds)
      .OnComplete([self = Ref<StoneGrinder>(this)] {
        if (StoneGrinder* grinder = self.Get()) {
          ++grinder->totalCashGenerated;
          ++grinder->currentPos;
        }
      });
  cashObjects.emplace_back(copy);
  rumbleEnds_ = world().timeExact() + kRumbleSeconds;
  // One Rumble serves overlapping notes. While it runs, a further note only moves rumbleEnds_ on,
  // so notes at 0 s and 0.6 s keep it going until 1.6 s. The end time is set before the start
  // because Rumble compares against it.
  if (!rumbling_) StartRoutine(*this, Rumble());
  co_await NextFrame();
}

Routine StoneGrinder::Rumble() {
  rumbling_ = true;
  StartLoop(world(), sounds::kGrinder);
  while (world().timeExact() < rumbleEnds_) co_await Wait(kRumbleCheckSeconds);
  StopLoop(world(), sounds::kGrinder);
  rumbling_ = false;
}

void StoneGrinder::CashPicked() {
  totalCash = PileValue(cashValue, totalCashGenerated);
  if (cashObjects.empty()) return;
  GameObject* guard =
      PlayerController::instance != nullptr ? &PlayerController::instance->gameObject() : nullptr;
  // A missing guard is only logged; the notes are still sent off and the payout goes ahead.
  if (guard == nullptr) Logf("{}: no guard to collect the cash pile", gameObject().path());
  for (const Ref<GameObject>& entry : cashObjects) {
    GameObject* note = entry.Get();
    // A note that is already gone gets no flight, but its landing still counts in the payout,
    // which goes by totalCashGenerated and not by this list.
    if (note == nullptr || note->destroyed()) continue;
    SendToGuard(*note, guard);
    if (CollectAnim* anim = CollectAnim::instance) anim->ShowAnim();
  }
  if (ParticleSystem* sparkle = collectParticles.Get()) {
    sparkle->gameObject().SetActive(true);
    sparkle->Play();
  }
  if (UiManager* ui = UiManager::instance)
    ui->Cash(totalCash);
  else
    Logf("{}: no UiManager; the cash pile's {} is lost", gameObject().path(), totalCash);
  currentPos = 0;
  totalCashGenerated = 0;
  // This drops only the handles; the notes themselves live on until their flights end.
  cashObjects.clear();
}

void StoneGrinder::SendToGuard(GameObject& note, GameObject* guard) {
  note.SetParent(guard, true);
  Random& random = world().random();
  const glm::vec3 turn(static_cast<float>(random.Range(0, kMaxFlightPitch)), 100.0f, 100.0f);
  Tweens::LocalRotate(note, turn, kFlightSeconds, RotateMode::Shortest);
  // The random delay spreads the pile out, so a note arrives roughly 0.21 to 0.5 s after
  // collection. The turn above has no delay and may finish before the flight begins.
  Tweens::LocalMove(note, kOnTheGuard, kFlightSeconds)
      .SetDelay(random.Range(kMinFlightDelay, kMaxFlightDelay))
      .OnComplete([w = &world(), made = &note] {
        made->transform().SetLocalScale(glm::vec3(0.0f));
        w->Destroy(*made);
      });
}

}  // namespace cb::game
