// The prison assistant leads its dressed batch to the cells and jails it there, cell by cell.
//
// A cell takes inmates until it holds its `capacity`, counted on its prisoner list: an inmate's
// own lying down steps the cell's `current` back from 2 to 1, so `current` never shows a cell of
// two as full and cannot end the filling. After each cell the assistant goes on while anyone is
// still waiting, and walks home once nobody is: a cell visited with nobody to bring would leave
// it standing at that door for good, and an inmate left over would keep every later batch from
// completing.
#include <glm/glm.hpp>

#include "game/assistants/prison_assistant.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/state/unlock_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "platform/tween/preset_tween.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

// The cell an unlockObjects entry holds: on the entry or its parent group, else below it.
CellInfo* CellOf(const GameObject& entry) {
  if (CellInfo* cell = entry.GetComponentInParent<CellInfo>()) return cell;
  return entry.GetComponentInChildren<CellInfo>();
}

bool HasRoom(const CellInfo& cell) {
  return !cell.isFull && cell.capacity > 0 &&
         cell.prisoner.size() < static_cast<size_t>(cell.capacity);
}

// The entry is a bought, complete cell with room for another inmate.
bool Usable(const GameObject* entry) {
  if (entry == nullptr || !entry->activeInHierarchy() ||
      entry->childCount() <= PrisonAssistant::kStandChild)
    return false;
  const CellInfo* cell = CellOf(*entry);
  return cell != nullptr && HasRoom(*cell);
}

}  // namespace

Routine PrisonAssistant::LeadingPrisonersRoutine() {
  while (canLead) {
    while (state == State::LEADING && !Waiting().empty()) {
      const glm::vec3 here = transform().position();
      for (const Ref<AiController>& ai : Waiting())
        if (NavAgent* agent = ai->navAgent.Get()) agent->SetDestination(here);
      co_await NextFrame();
    }
    co_await NextFrame();
  }
}

int32_t PrisonAssistant::NextCellIndex() {
  const UnlockManager* unlocks = UnlockManager::instance;
  if (unlocks == nullptr || unlocks->unlockObjects.empty() || currentCell < 0) return -1;
  const auto count = static_cast<int32_t>(unlocks->unlockObjects.size());
  for (int32_t step = 0; step < count; ++step) {
    const int32_t index = (currentCell + step) % count;
    if (Usable(unlocks->unlockObjects[static_cast<size_t>(index)].Get())) {
      currentCell += step;
      return index;
    }
  }
  return -1;
}

Routine PrisonAssistant::MoveToPrison() {
  Log("MOVING");
  own_.target = Ref<CellInfo>();
  int32_t index = NextCellIndex();
  // No cell with room: the batch stays with the assistant until the guard empties one.
  if (index < 0)
    Logf("{}: the prison assistant finds no bought cell with room in unlockObjects; waiting",
         gameObject().path());
  while (index < 0) {
    co_await Wait(kNoCellRetrySeconds);
    if (!canLead) co_return;
    index = NextCellIndex();
  }
  const GameObject& entry = *UnlockManager::instance->unlockObjects[static_cast<size_t>(index)];
  own_.target = CellOf(entry);
  if (NavAgent* agent = navAgent.Get())
    agent->SetDestination(entry.GetChild(kStandChild)->transform().position());
  ++currentCell;
}

void PrisonAssistant::EnterPrisonDoor(GameObject& zone) {
  CellInfo* cell = zone.GetComponentInParent<CellInfo>();
  if (cell == nullptr) {
    Logf("{}: a PrisonDoor zone outside a cell (no CellInfo on it or its parents)", zone.path());
    return;
  }
  // Only the cell the batch is led to; doors on the way, or while stacking, do nothing.
  if (!canLead || own_.routine.IsRunning() || cell != own_.target.Get()) return;
  if (Waiting().empty()) {
    StartRoutine(*this, EndBatchLater());
    return;
  }
  // Filled by someone else on the way: the door stays shut and the batch goes on.
  if (!HasRoom(*cell)) {
    StartRoutine(*this, MoveToPrison());
    return;
  }
  own_.routine = StartRoutine(*this, JailRoutine(cell));
  if (auto* door = zone.GetComponentInChildren<PresetTween>())
    door->Restart("Open");
  else
    Logf("{}: no door to open (a PresetTween on the PrisonDoor zone or below it)", zone.path());
}

void PrisonAssistant::SendIntoCell(AiController& ai, CellInfo& cell) {
  ai.assignedCell = cell.cellNum;
  cell.prisoner.emplace_back(&ai);
  Waiting().pop_back();
  const auto place = static_cast<size_t>(cell.current);
  const Transform* lay =
      cell.current >= 0 && place < cell.layingPos.size() ? cell.layingPos[place].Get() : nullptr;
  NavAgent* agent = ai.navAgent.Get();
  if (lay != nullptr && agent != nullptr)
    agent->SetDestination(lay->position());
  else
    Logf("{}: no laying place {} to send an inmate to", cell.gameObject().path(), cell.current);
  ai.canLay = true;
}

// As the guard's jailing shows a cell it has filled.
void PrisonAssistant::MarkFull(CellInfo& cell) {
  cell.isFull = true;
  if (GameObject* label = cell.maxText.Get()) {
    label->SetActive(true);
    Tweens::Scale(*label, glm::vec3(1.0f), kFullLabelSeconds);
  }
}

Routine PrisonAssistant::JailRoutine(Ref<CellInfo> cell) {
  while (cell && HasRoom(*cell) && !Waiting().empty()) {
    SendIntoCell(*Waiting().back(), *cell);
    co_await Wait(kJailInterval);
  }
  CellInfo* jailed = cell.Get();
  if (jailed == nullptr) co_return;
  if (!HasRoom(*jailed)) MarkFull(*jailed);
  if (PresetTween* door = jailed->FirstChildDoor()) door->Restart("Close");
  if (jailed->current == 2) jailed->current = 1;
  if (!Waiting().empty()) {
    StartRoutine(*this, MoveToPrison());
    co_return;
  }
  StartRoutine(*this, EndBatchLater());
}

Routine PrisonAssistant::EndBatchLater() {
  own_.target = Ref<CellInfo>();
  co_await Wait(kHomeDelay);
  EndBatch();
}

void PrisonAssistant::EndBatch() {
  currentPrisoner = 0;
  newlyArrived = true;
  canLead = false;
  state = State::IDLE;
  own_.target = Ref<CellInfo>();
  MoveToStart();
}

}  // namespace cb::game
