// The worker inmate's timed parts: lying down and sleeping in a cell, the work period with its
// stones, and walking into the cell when jailed.
#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/work_trigger.h"
#include "game/show.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/tween/preset_tween.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {
namespace {

constexpr glm::vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr glm::vec4 kYellow{1.0f, 0.92f, 0.016f, 1.0f};
constexpr glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kFullLabelSeconds = 0.3f;
constexpr float kStoneJumpPower = 1.0f;
constexpr float kStoneJumpSeconds = 0.3f;
constexpr int kTutorialCellFull = 5;

Transform* Entry(const std::vector<Ref<Transform>>& list, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<size_t>(index)].Get();
}

}  // namespace

// --- into the cell and asleep ---

void AiController::GoToSleep() {
  CellInfo* cell = myCurrentCell.Get();
  if (cell == nullptr) {
    Logf("{}: GoToSleep without a cell (myCurrentCell)", gameObject().path());
    return;
  }
  if (const Transform* into = cell->layTrigger.Get())
    Tweens::Move(gameObject(), into->position(), kIntoCellSeconds);
  else
    Logf("{}: a cell without layTrigger: the inmate is not walked in", cell->gameObject().path());
  canLay = true;
  gotHit = false;
  assignedCell = cell->cellNum;
  if (cell->prisoner.size() == CellInfo::kInmatesPerCell) CloseCell(*cell);
  Log("Going Home");
}

void AiController::CloseCell(CellInfo& cell) {
  if (GameObject* label = cell.maxText.Get()) {
    label->SetActive(true);
    Tweens::Scale(*label, glm::vec3(1.0f), kFullLabelSeconds);
  }
  cell.isFull = true;
  if (PresetTween* door = cell.FirstChildDoor()) door->Restart("Close");
  if (TutorialRunning()) AnnounceObjective(kTutorialCellFull, true);
}

void AiController::EnterLay(GameObject& zone) {
  if (!canLay) return;
  CellInfo* cell = zone.GetComponentInParent<CellInfo>();
  if (cell == nullptr) {
    Logf("{}: a Lay zone outside a cell (no CellInfo on it or its parents)", zone.path());
    return;
  }
  // Both jailings list the inmate in its cell first; another cell's lay zone is one it passes on
  // the way in (a lagging follower is carried in on a straight line), and lying down there would
  // leave it asleep in one cell while listed in another.
  if (std::none_of(cell->prisoner.begin(), cell->prisoner.end(),
                   [this](const Ref<AiController>& r) { return r.Get() == this; }))
    return;
  canLay = false;
  if (NavAgent* agent = navAgent.Get()) agent->SetEnabled(false);
  SetAnim("Laying", true);
  Show(sleepParticles, true);  // asleep in the cell as at the rest spot
  if (const Transform* place = Entry(cell->layingPos, cell->current)) {
    Tweens::Move(gameObject(), place->position(), kSnapSeconds);
    Tweens::Rotate(gameObject(), place->eulerAngles(), kSnapSeconds);
  } else {
    Logf("{}: no laying place {}", cell->gameObject().path(), cell->current);
  }
  ++cell->current;
  state = State::Resting;
  StartRoutine(*this, RestRoutine(Ref<CellInfo>(cell)));
  // A cell has two places; the one the guard checks at the door stays the second.
  if (cell->current == CellInfo::kInmatesPerCell) cell->current = 1;
}

Routine AiController::RestRoutine(Ref<CellInfo> cell) {
  SetBarFill(0.0f);
  ShowBar(true);
  if (Image* bar = fillBar.Get()) bar->color = kGreen;
  const float sleepSeconds =
      NpcManager::instance != nullptr ? NpcManager::instance->sleepTime : 0.0f;
  while (state == State::Resting) {
    // Tweens step after routines, so the fill reads 0 for a frame after its tween began.
    if (BarFill() == 0.0f && !barTween_.tween.IsActive()) {
      barTween_.tween = Tweens::Float(gameObject(), BarFill(), 1.0f, sleepSeconds,
                                      [this](float v) { SetBarFill(v); })
                            .SetEase(Ease::Linear)
                            .OnComplete([this, cell] {
                              if (CellInfo* c = cell.Get()) WakeUp(*c);
                            });
    }
    co_await NextFrame();
  }
  // Taken out before the sleep was over (the door lets out whoever lies in the cell): the sleep
  // ends here, or its end would later stand the inmate up at this cell's door, in nobody's charge,
  // whatever it was doing by then.
  if (barTween_.tween.IsActive()) {
    barTween_.tween.Kill();
    SetAnim("Laying", false);
    Show(sleepParticles, false);
    ShowBar(false);
    if (NavAgent* agent = navAgent.Get()) agent->SetEnabled(true);
  }
  SetPrisonTrigger(true);
}

void AiController::WakeUp(CellInfo& cell) {
  SetAnim("Laying", false);
  Show(sleepParticles, false);
  NavAgent* agent = navAgent.Get();
  if (agent != nullptr) agent->SetEnabled(true);
  if (GameObject* d = cell.door.Get())
    if (PresetTween* tweens = d->GetComponent<PresetTween>()) tweens->Restart("Open");
  // Both inmates of a cell wake to the same standing place.
  if (const Transform* stand = Entry(cell.readyPos, 0); stand == nullptr)
    Logf("{}: a cell without readyPos[0]: the inmate stays where it lay", cell.gameObject().path());
  else if (agent != nullptr)
    agent->SetDestination(stand->position());
  cell.canOpen = true;
  ShowBar(false);
  readyToWork = true;
  state = State::IDLE;
  Log("Calling");
}

// --- the work period ---

Routine AiController::WorkRoutine(Ref<GameObject> other) {
  SetPrisonTrigger(false);
  Log("Work Called");
  GameObject* spot = other.Get();
  const WorkTrigger* kind = spot != nullptr ? spot->GetComponent<WorkTrigger>() : nullptr;
  if (kind == nullptr)
    Logf("{}: a work spot without a WorkTrigger counts as coal", spot ? spot->path() : "?");
  if (kind == nullptr || kind->type == WorkTrigger::Type::COAL)
    isCoalWorker = true;
  else
    isGreenGemWorker = true;  // blue gem works like green gem
  SetAnim("Working", true);
  if (spot != nullptr) SnapToWorkSpot(*spot);
  SetBarFill(1.0f);
  ShowBar(true);
  if (Image* bar = fillBar.Get()) bar->color = kRed;
  Show(pickAxe, true);
  while (state == State::Working) {
    if (BarFill() == 1.0f && !barTween_.tween.IsActive()) StartDrain();
    co_await NextFrame();
  }
}

void AiController::SnapToWorkSpot(GameObject& spot) {
  Tweens::Move(gameObject(), spot.transform().position(), kSnapSeconds)
      .OnComplete([this, at = Ref<Transform>(&spot.transform())] {
        if (const Transform* t = at.Get())
          Tweens::Rotate(gameObject(), t->eulerAngles(), kSnapSeconds);
      });
}

void AiController::StartDrain() {
  const float stamina = NpcManager::instance != nullptr ? NpcManager::instance->workStamina : 0.0f;
  barTween_.tween = Tweens::Float(gameObject(), BarFill(), 0.0f, stamina,
                                  [this](float v) {
                                    SetBarFill(v);
                                    SetBarColour(v);
                                  })
                        .SetEase(Ease::Linear)
                        .OnComplete([this] { EndWork(); });
}

void AiController::SetBarColour(float fill) {
  Image* bar = fillBar.Get();
  if (bar == nullptr) return;
  if (fill >= 0.5f && fill <= 1.0f)
    bar->color = kGreen;
  else if (fill >= 0.3f && fill < 0.5f)
    bar->color = kYellow;
  else
    bar->color = kRed;
}

void AiController::EndWork() {
  NavAgent* agent = navAgent.Get();
  if (agent != nullptr) agent->isStopped = false;
  SetAnim("Working", false);
  SetAnim("Run", true);
  if (agent != nullptr) agent->ResetPath();
  assignedRestBlock = currentWorkQueueIndex;
  NpcManager* npcs = NpcManager::instance;
  if (npcs == nullptr) return;
  int32_t& next =
      isCoalWorker ? npcs->currentWorkCoalQueueIndex : npcs->currentWorkGreenGemQueueIndex;
  if (next > 0) --next;
  const auto& rests = isCoalWorker ? npcs->restCoalRestQueue : npcs->restGreenGemQueue;
  const Transform* rest = Entry(rests, assignedRestBlock);
  if (rest == nullptr) {
    Logf("{}: no rest spot {} for this kind", npcs->gameObject().path(), assignedRestBlock);
    return;
  }
  if (agent != nullptr) agent->SetDestination(rest->position());
}

// --- stones ---

void AiController::GenerateDebris() {
  if (!isCoalWorker && !isGreenGemWorker) return;
  const GameObject* original = isCoalWorker ? StoneTemplate.Get() : greenStone.Get();
  NpcManager* npcs = NpcManager::instance;
  if (original == nullptr || npcs == nullptr) return;
  const Transform* at = debrisPos.Get();
  const glm::vec3 where = at != nullptr ? at->position() : transform().position();
  if (const GameObject* fx = debrisParticles.Get())
    world().Instantiate(*fx, where, fx->transform().rotation());
  GameObject& stone = world().Instantiate(*original, where, glm::quat(1, 0, 0, 0));
  npcs->stones.emplace_back(&stone);
  const GameObject* area = workQueueArea.Get();
  const GameObject* place = area != nullptr && currentStone >= 0
                                ? area->GetChild(static_cast<size_t>(currentStone))
                                : nullptr;
  if (place == nullptr) return;  // the spot is out of places: the stone stays where it fell
  Tweens::Jump(stone, place->transform().position(), kStoneJumpPower, 1, kStoneJumpSeconds);
  ++currentStone;
}

}  // namespace cb::game
