// The guard's stone stack: picking up a mined stone by walking into it, and unloading the stones
// one by one into the grinder, which makes a cash note of each (game/stone_carry.h, shared with
// the stone carrier). What only the guard does: haptics, a punch as a stone lands, the grinder's
// shake as one arrives, and objective 10 when the unloading ends.
#include "game/economy/stone_grinder.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "game/state/feedback.h"
#include "game/stone_carry.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

constexpr int kObjectiveUnloaded = 10;
constexpr glm::vec3 kPickPunch{0.4f, 0.4f, 0.4f};
constexpr float kPunchSeconds = 0.2f;
constexpr float kShakeSeconds = 0.1f;
constexpr float kShakeStrength = 0.5f;  // [m]

}  // namespace

Routine StackController::PickStoneRoutine(Ref<GameObject> other) {
  return StoneCarry<StackController>::Pick(*this, std::move(other));
}

Routine StackController::DropStoneRoutine(Ref<StoneGrinder> grinder) {
  return StoneCarry<StackController>::Unload(*this, std::move(grinder));
}

void StackController::StoneTouched() {
  SoftPulse(world());
  PlaySound(world(), sounds::kThud);
}

void StackController::StoneLanded(GameObject& stone) {
  Tweens::PunchScale(stone, kPickPunch, kPunchSeconds, 10, 1.0f);
}

void StackController::StoneLeaving() {
  LightPulse(world());
  PlaySound(world(), sounds::kDrop);
}

void StackController::StoneArrived(StoneGrinder& grinder) {
  if (GameObject* body = grinder.shakeObject.Get())
    Tweens::ShakePosition(*body, kShakeSeconds, kShakeStrength, 10, 90.0f, false, true);
}

bool StackController::Dropping() const {
  return State() == PLAYERSTATE::DROPPING;
}

void StackController::Unloaded() {
  AnnounceObjective(kObjectiveUnloaded, true);
}

}  // namespace cb::game
