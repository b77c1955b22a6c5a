// The guard's stone stack: picking up a mined stone by walking into it, and unloading the stones
// one by one into the grinder, which makes a cash note of each.
#include <algorithm>

#include "game/economy/stone_grinder.h"
#include "game/inmates/npc_manager.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "game/state/feedback.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

constexpr int kObjectiveUnloaded = 10;
constexpr float kPickSeconds = 0.2f;  // a stone's hop onto the pile
constexpr float kPickPower = 1.0f;    // [m]
constexpr glm::vec3 kPickPunch{0.4f, 0.4f, 0.4f};
constexpr float kPunchSeconds = 0.2f;
constexpr float kMouthSeconds = 0.1f;  // from the guard to the grinder's mouth
constexpr float kMouthPower = 1.0f;    // [m]
constexpr float kIntoSeconds = 0.1f;   // from the mouth into the grinder
constexpr float kNextStoneSeconds = 0.15f;
constexpr float kShakeSeconds = 0.1f;
constexpr float kShakeStrength = 0.5f;  // [m]

void Erase(std::vector<Ref<GameObject>>& list, const GameObject& stone) {
  std::erase_if(list, [&](const Ref<GameObject>& entry) { return entry.Get() == &stone; });
}

}  // namespace

Routine StackController::PickStoneRoutine(Ref<GameObject> other) {
  GameObject* stone = other.Get();
  if (stone == nullptr) co_return;
  SoftPulse(world());
  PlaySound(world(), sounds::kThud);
  Tweens::Kill(*stone);
  stone->SetParent(&gameObject(), true);
  // The callback dies with the stone, the tween's target; the guard may go first.
  Tweens::LocalJump(*stone, currentPosition, kPickPower, 1, kPickSeconds)
      .OnComplete([self = Ref<StackController>(this), stone] {
        Tweens::PunchScale(*stone, kPickPunch, kPunchSeconds, 10, 1.0f);
        if (NpcManager* npcs = NpcManager::instance) Erase(npcs->stones, *stone);
        StackController* stack = self.Get();
        if (stack == nullptr) return;
        stack->stoneStack.emplace_back(stone);
        stack->CheckAnimation();
      });
  currentPosition += stoneThreshold;  // at once: a stone touched meanwhile takes the next slot
  co_await NextFrame();
}

bool StackController::UnloadingGoesOn() {
  std::erase_if(stoneStack, [](const Ref<GameObject>& stone) { return !stone; });
  return State() == PLAYERSTATE::DROPPING && !stoneStack.empty();
}

Routine StackController::DropStoneRoutine(Ref<StoneGrinder> grinder) {
  if (grinder && (!grinder->startPos || !grinder->endPos)) {
    Logf("{}: a StoneGrinder without startPos or endPos takes no stone",
         grinder->gameObject().path());
    co_return;
  }
  while (grinder && grinder->startPos && UnloadingGoesOn()) {
    LightPulse(world());
    PlaySound(world(), sounds::kDrop);
    Ref<GameObject> stone = stoneStack.back();
    Log("Stone Calling");
    stone->SetParent(nullptr, true);
    Tweens::Jump(*stone, grinder->startPos->position(), kMouthPower, 1, kMouthSeconds);
    co_await Wait(kMouthSeconds);
    if (stone && grinder && grinder->endPos) SendIntoGrinder(*stone, *grinder);
    currentPosition -= stoneThreshold;
    co_await Wait(kNextStoneSeconds);
  }
  AnnounceObjective(kObjectiveUnloaded, true);
}

// The stone's last move; a stone destroyed meanwhile (its tween with it) makes no note.
void StackController::SendIntoGrinder(GameObject& stone, StoneGrinder& grinder) {
  Tweens::Move(stone, grinder.endPos->position(), kIntoSeconds)
      .OnComplete(
          [self = Ref<StackController>(this), machine = Ref<StoneGrinder>(&grinder), &stone] {
            StoneGrinder* into = machine.Get();
            if (into != nullptr)
              if (GameObject* body = into->shakeObject.Get())
                Tweens::ShakePosition(*body, kShakeSeconds, kShakeStrength, 10, 90.0f, false, true);
            stone.world().Destroy(stone);
            if (StackController* stack = self.Get()) Erase(stack->stoneStack, stone);
            if (into != nullptr) into->CashGen();
          });
}

}  // namespace cb::game
