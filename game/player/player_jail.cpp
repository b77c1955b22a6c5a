// The guard's routines that move inmates between its charge, the cells and the work spots:
// jailing followers, taking rested inmates out of a cell and dispatching them to work.
#include <glm/glm.hpp>

#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_manager.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "game/state/feedback.h"
#include "game/state/prefs.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/tween/preset_tween.h"
#include "platform/tween/tween.h"

namespace cb::game {

struct PlayerController::WorkKind {
  int32_t NpcManager::*working;                    // out now
  int32_t NpcManager::*limit;                      // most out at once
  int32_t NpcManager::*nextSpot;                   // work-queue number of the next worker
  std::vector<Ref<Transform>> NpcManager::*spots;  // the work spots, in dispatch order
  std::string_view spotsName;                      // for the log
  float pause;                                     // after each dispatch [s]
};

const PlayerController::WorkKind PlayerController::kCoalWork{&NpcManager::currentWorkingCoal,
                                                             &NpcManager::workingLimitCoal,
                                                             &NpcManager::currentWorkCoalQueueIndex,
                                                             &NpcManager::workQueueCoal,
                                                             "workQueueCoal",
                                                             0.5f};
const PlayerController::WorkKind PlayerController::kGreenGemWork{
    &NpcManager::currentWorkingGreenGem,
    &NpcManager::workingLimitGreenGem,
    &NpcManager::currentWorkGreenGemQueueIndex,
    &NpcManager::workQueueGreenGem,
    "workQueueGreenGem",
    0.1f};

namespace {

constexpr size_t kInmatesPerCell = CellInfo::kInmatesPerCell;
constexpr float kReleaseInterval = 0.2f;  // between two inmates leaving a cell [s]
constexpr float kLabelOffSeconds = 0.3f;
constexpr float kTurnSeconds = 0.5f;      // the leaving inmate's full turn
constexpr float kWorkerStopShort = 1.0f;  // a dispatched worker's stopping distance [m]
constexpr int kObjectiveHit = 10;         // shown: jailing asks for the next one
constexpr int kObjectiveJailAgain = 11;
constexpr int kObjectiveTakenOut = 7;

// Shrinks the full label away and hides it once it is gone.
void HideFullLabel(CellInfo& cell) {
  GameObject* label = cell.maxText.Get();
  if (label == nullptr) return;
  // The callback runs only while its target, the label, lives.
  Tweens::Scale(*label, glm::vec3(0.0f), kLabelOffSeconds).OnComplete([label] {
    label->SetActive(false);
  });
}

// The inmate that leaves the cell next: the one at `current`, which in a cell the guard filled is
// also the last. Where `current` points elsewhere, that inmate still is the one taken off the
// list, so nobody is listed for work while staying in the cell or dropped from both lists; where
// it points outside the list, the last one leaves.
size_t LeavingIndex(const CellInfo& cell) {
  const size_t count = cell.prisoner.size();
  const bool inside = cell.current >= 0 && static_cast<size_t>(cell.current) < count;
  return inside ? static_cast<size_t>(cell.current) : count - 1;
}

// Objective 10 (the first hit worker) has been announced on this installation.
bool HitObjectiveShown(const Component& c) {
  const ObjectiveManager* tutorial = ObjectiveManager::instance;
  if (tutorial == nullptr || tutorial->objectiveTexts.size() <= kObjectiveHit) return false;
  return Prefs(c).GetInt(tutorial->objectiveTexts[kObjectiveHit], 0) == 1;
}

}  // namespace

// --- into the cell ---

void PlayerController::JailFunc(Ref<CellInfo> cell) {
  Log("Jail Funtion Called");
  CellInfo* into = cell.Get();
  NpcManager* npcs = NpcManager::instance;
  if (into == nullptr || npcs == nullptr) return;
  if (PresetTween* door = into->FirstChildDoor())
    door->Restart("Open");
  else
    Logf("{}: no door to open (a PresetTween below the cell's first child)",
         into->gameObject().path());
  std::vector<Ref<AiController>>& followers = npcs->prisoners;
  while (into->prisoner.size() < kInmatesPerCell && !followers.empty()) {
    AiController* ai = followers.back().Get();
    followers.pop_back();
    if (ai != nullptr) LockIn(*ai, *into);
  }
}

void PlayerController::LockIn(AiController& ai, CellInfo& cell) {
  cell.prisoner.emplace_back(&ai);
  ai.myCurrentCell = &cell;
  ai.gameObject().SetParent(&cell.gameObject(), true);
  ai.GoToSleep();
  LightPulse(world());
  PlaySound(world(), sounds::kDoor);
  Log("10th Objective Called.");
  AfterJailing();
}

void PlayerController::AfterJailing() {
  if (!HitObjectiveShown(*this)) return;
  AnnounceObjective(kObjectiveJailAgain, true);
  if (StackController* stack = StackController::instance) stack->TurnOffPanel();
}

// --- out of the cell ---

Routine PlayerController::DoorRoutine(Ref<CellInfo> cell) {
  Log("Jail Time");
  while (cell && !cell->prisoner.empty()) {
    ReleaseOne(*cell);
    co_await Wait(kReleaseInterval);
  }
  CellInfo* emptied = cell.Get();
  if (emptied == nullptr) co_return;
  HideFullLabel(*emptied);
  emptied->prisoner.clear();
  emptied->current = 0;
  if (TutorialRunning()) AnnounceObjective(kObjectiveTakenOut, false);
}

void PlayerController::ReleaseOne(CellInfo& cell) {
  const size_t index = LeavingIndex(cell);
  AiController* ai = cell.prisoner[index].Get();
  if (ai != nullptr) workingPrisoners.emplace_back(ai);
  cell.isFull = false;
  LightPulse(world());
  PlaySound(world(), sounds::kDoor);
  HideFullLabel(cell);
  playerState = PLAYERSTATE::LEADING_WORKERS;
  if (ai != nullptr) {
    ai->state = AiController::State::FOLLOWING;
    Tweens::Rotate(ai->gameObject(), glm::vec3(0.0f, 360.0f, 0.0f), kTurnSeconds,
                   RotateMode::Beyond360)
        .SetRelative()
        .SetEase(Ease::OutQuad);
  }
  cell.prisoner.erase(cell.prisoner.begin() + static_cast<std::ptrdiff_t>(index));
  --cell.current;
}

// --- to work ---

Routine PlayerController::SendToWork() {
  return DispatchLoop(kCoalWork);
}

Routine PlayerController::SendToWork2() {
  return DispatchLoop(kGreenGemWork);
}

Routine PlayerController::DispatchLoop(const WorkKind& kind) {
  while (playerState == PLAYERSTATE::SENDING_FOR_WORK) {
    // After a dispatch the next one goes without looking at the state again.
    while (AiController* worker = NextWorker(kind)) {
      if (!Dispatch(*worker, kind)) co_return;
      co_await Wait(kind.pause);
    }
    co_await NextFrame();
  }
}

AiController* PlayerController::NextWorker(const WorkKind& kind) {
  const NpcManager* npcs = NpcManager::instance;
  if (npcs == nullptr || npcs->*kind.working >= npcs->*kind.limit) return nullptr;
  while (!workingPrisoners.empty()) {
    if (AiController* last = workingPrisoners.back().Get()) return last;
    workingPrisoners.pop_back();
  }
  return nullptr;
}

bool PlayerController::Dispatch(AiController& worker, const WorkKind& kind) {
  NpcManager& npcs = *NpcManager::instance;
  const std::vector<Ref<Transform>>& spots = npcs.*kind.spots;
  const int32_t k = npcs.*kind.nextSpot;
  const int32_t n = static_cast<int32_t>(spots.size());
  const Transform* spot = n > 0 ? spots[static_cast<size_t>(((k % n) + n) % n)].Get() : nullptr;
  if (spot == nullptr) {
    Logf("{}: no work spot for work-queue number {} in {}; nobody is sent",
         npcs.gameObject().path(), k, kind.spotsName);
    return false;
  }
  NavAgent* agent = worker.navAgent.Get();
  if (agent == nullptr) Logf("{}: a worker without a NavAgent", worker.gameObject().path());
  if (agent != nullptr) agent->stoppingDistance = kWorkerStopShort;
  ++(npcs.*kind.working);
  if (agent != nullptr) agent->SetEnabled(true);
  worker.state = AiController::State::FOLLOWING;
  worker.currentWorkQueueIndex = k;
  if (agent != nullptr) agent->SetDestination(spot->position());
  ++(npcs.*kind.nextSpot);
  workingPrisoners.pop_back();
  return true;
}

void PlayerController::NavAgentObstacle() {
  for (const Ref<AiController>& waiting : workingPrisoners)
    if (const AiController* ai = waiting.Get())
      if (NavAgent* agent = ai->navAgent.Get()) agent->stoppingDistance = kWorkerStopShort;
}

}  // namespace cb::game
