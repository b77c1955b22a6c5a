// The guard's goods stack: taking clothes from a rack, throwing the top item onto a new inmate and
// throwing everything away at the trash bin.
#include <algorithm>

#include "game/economy/generate_script.h"
#include "game/economy/product_script.h"
#include "game/inmates/ai_controller.h"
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

constexpr int kObjectiveClothesTaken = 3;

// Without a manager the count is 0, which makes the limit in StackingRoutine 0 and lets nothing be
// taken.
size_t InmatesInCharge() {
  const NpcManager* npcs = NpcManager::instance;
  return npcs != nullptr ? npcs->prisoners.size() : 0;
}

}  // namespace

// Callers dereference back() without a test, so this must run after a wait and before such a use.
void StackController::DropDeadGoods() {
  std::erase_if(playerStack, [](const Ref<ProductScript>& item) { return !item; });
}

void StackController::AddProduct(Ref<ProductScript> prod) {
  ProductScript* item = prod.Get();
  if (item == nullptr) return;
  SoftPulse(world());
  PlaySound(world(), sounds::kPickup);
  playerStack.emplace_back(item);
  item->gameObject().SetParent(&gameObject(), true);
  // Raised before placing: from 0 with a step of 0.2, the first item slides to 0.2 and the second
  // to 0.4. A dead prod returns earlier and leaves the top alone.
  currentPosition += threshold;
  item->MoveToDestination(currentPosition);
}

bool StackController::TakeDone(const GenerateScript& gen) const {
  return gen.myObjects.empty() || playerStack.size() == InmatesInCharge();
}

Routine StackController::StackingRoutine(Ref<GenerateScript> gen) {
  while (State() == PLAYERSTATE::STACKING) {
    DropDeadGoods();
    if (playerStack.size() >= InmatesInCharge()) {
      Log("Not Available");
      // Waiting a frame keeps the loop from spinning; taking resumes once an item is handed over
      // or an inmate joins.
      co_await NextFrame();
      continue;
    }
    GenerateScript* rack = gen.Get();
    ProductScript* item = rack != nullptr ? rack->TakeTop() : nullptr;
    if (item == nullptr) co_return;  // the state stays STACKING until the guard leaves
    AddProduct(item);
    co_await Wait(stackingSpeed);
    // Checked after the pause, when the rack may be gone. With three inmates the third item gives
    // 3 == 3, and taking the rack's last item ends the take too.
    if (gen && TakeDone(*gen)) {
      AnnounceObjective(kObjectiveClothesTaken, true);
      SetState(PLAYERSTATE::IDLE);
    }
    co_await NextFrame();
  }
}

Routine StackController::DroppingRoutine(Ref<AiController> ai) {
  DropDeadGoods();
  AiController* inmate = ai.Get();
  if (playerStack.empty() || inmate == nullptr) co_return;
  ProductScript* item = playerStack.back().Get();
  ThrowOnto(*item, *inmate);
  playerStack.pop_back();  // at once: the item lowers the top only when it lands
  co_await NextFrame();
}

void StackController::ThrowOnto(ProductScript& item, AiController& ai) {
  GameObject& thrown = item.gameObject();
  thrown.SetParent(nullptr, true);
  // The callback dies with the item, the tween's target; the guard and the inmate may go first.
  Tweens::Jump(thrown, ai.transform().position(), kHandOverPower, 1, kHandOverSeconds)
      .OnComplete([self = Ref<StackController>(this), dressed = Ref<AiController>(&ai), &thrown] {
        LightPulse(thrown.world());
        PlaySound(thrown.world(), sounds::kDrop);
        // Counted for each item that lands, even if the guard or the inmate has gone meanwhile.
        if (NpcManager* npcs = NpcManager::instance) npcs->spawnQuantity -= 1;
        thrown.world().Destroy(thrown);
        StackController* stack = self.Get();
        if (stack == nullptr) return;
        // Undoes the one step AddProduct made. With three items the top is at 0.6; after a throw
        // two are listed, and the top stays at 0.6 until the landing brings it to 0.4.
        stack->currentPosition -= stack->threshold;
        if (dressed) stack->ChangePrisoner(dressed);
      });
}

Routine StackController::TrashRoutine(Ref<Transform> /*trashbin*/) {
  for (;;) {
    DropDeadGoods();
    if (playerStack.empty()) {
      SetState(PLAYERSTATE::IDLE);
      co_return;
    }
    // The reference comes from back(), so the item is detached and destroyed before pop_back.
    // Three items go at about 0, 0.1 and 0.2 s, and IDLE follows at 0.3 s, when the next pass
    // finds the stack empty.
    GameObject& item = playerStack.back()->gameObject();
    item.SetParent(nullptr, true);
    currentPosition -= threshold;
    world().Destroy(item);
    playerStack.pop_back();
    co_await Wait(kTrashInterval);
  }
}

}  // namespace cb::game
