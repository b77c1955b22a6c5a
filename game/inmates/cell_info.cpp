/*
 * Puts two rested inmates before a bought cell, one second after the cell starts. The delay
 * matters because RestoreInmate copies the prisonerTemplate held by NpcManager::instance, and a
 * copy that cannot be made is logged and skipped.
 */
#include "game/inmates/cell_info.h"

#include <glm/gtc/quaternion.hpp>

#include "game/inmates/ai_controller.h"
#include "game/inmates/npc_manager.h"
#include "game/state/unlockable.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/routine/routine.h"
#include "platform/scene/renderer.h"
#include "platform/tween/preset_tween.h"

namespace cb::game {
namespace {

constexpr float kRestoreDelay = 1.0f;  // seconds after start: every manager has started by then

}  // namespace

void CellInfo::Start() {
  canOpen = true;
  // The string must equal the name CheckStatus is registered under in inmates_meta.cpp; the
  // compiler does not compare them.
  Invoke(*this, "CheckStatus", kRestoreDelay);
}

// Depends on child order: the door has to stay below child 0. Null without a child or tween, and
// CloseCell then skips the closing.
PresetTween* CellInfo::FirstChildDoor() const {
  const GameObject* first = gameObject().GetChild(0);
  return first != nullptr ? first->GetComponentInChildren<PresetTween>() : nullptr;
}

void CellInfo::CheckStatus() {
  const Unlockable* flag = GetComponentInParent<Unlockable>();
  if (flag == nullptr || flag->prefValue != 1) return;
  for (int i = 0; i < kInmatesPerCell; ++i) RestoreInmate(i);
}

void CellInfo::RestoreInmate(int index) {
  const NpcManager* npcs = NpcManager::instance;
  const GameObject* original = npcs != nullptr ? npcs->prisonerTemplate.Get() : nullptr;
  const Transform* stand = static_cast<size_t>(index) < readyPos.size()
                               ? readyPos[static_cast<size_t>(index)].Get()
                               : nullptr;
  if (original == nullptr || stand == nullptr) {
    Logf("{}: cannot restore inmate {} (NpcManager's prisonerTemplate, readyPos[{}])",
         gameObject().path(), index, index);
    return;
  }
  GameObject& made = world().Instantiate(*original, stand->position(), glm::quat(1, 0, 0, 0));
  AiController* ai = made.GetComponent<AiController>();
  if (ai == nullptr) {
    Logf("{}: prisonerTemplate has no AiController", gameObject().path());
    return;
  }
  // The same readiness WakeUp leaves behind: IDLE and readyToWork. With giveMoney false, EnterGate
  // charges no second fee.
  ai->canGoToPrison = true;
  ai->isnew = false;
  ai->clothesChanged = true;
  ai->readyToWork = true;
  ai->gotHit = false;
  ai->giveMoney = false;
  ai->reached = true;
  ai->state = AiController::State::IDLE;
  if (GameObject* c = ai->cap.Get()) c->SetActive(true);
  if (Renderer* body = ai->character.Get()) body->material = ai->orange;
  // Matches what EnterLay leaves after two inmates have lain down: current goes 0, 1, 2 and is put
  // back to 1.
  current = 1;
  prisoner.emplace_back(ai);
  isFull = true;
  if (GameObject* label = maxText.Get()) label->SetActive(true);
}

}  // namespace cb::game
