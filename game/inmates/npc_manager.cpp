#include "game/inmates/npc_manager.h"

#include <glm/gtc/quaternion.hpp>

#include "game/inmates/ai_controller.h"
#include "game/player/player_controller.h"
#include "game/state/feedback.h"
#include "game/state/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/tween/preset_tween.h"
#include "platform/tween/tween.h"

namespace cb::game {

void NpcManager::Awake() {
  instance = this;
}

void NpcManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void NpcManager::Start() {
  changeCameraOnce = true;
  CheckUpgrades();
}

void NpcManager::SpawnBus() {
  const GameObject* original = busTemplate.Get();
  const Transform* from = busSpawnPos.Get();
  const Transform* stop = dropPositions.empty() ? nullptr : dropPositions[0].Get();
  if (original == nullptr || from == nullptr || stop == nullptr) {
    Logf("{}: NpcManager needs busTemplate, busSpawnPos and dropPositions[0] to call a bus",
         gameObject().path());
    return;
  }
  // Only the latest bus stays parked where it drove off to: one left behind per call would pile
  // up there for the whole game. One still driving off goes when it gets there (DriveBusOff).
  if (GameObject* old = bus.Get(); old != nullptr && !Tweens::IsTweening(*old))
    world().Destroy(*old);
  GameObject& made =
      world().Instantiate(*original, from->position(), original->transform().rotation());
  bus = &made;
  PlaySound(world(), sounds::kEngine);
  // The tween dies with the bus; the manager may be gone by the time it lands.
  Tweens::Move(made, stop->position(), kBusDriveSeconds)
      .SetEase(Ease::OutQuad)
      .OnComplete([self = Ref<NpcManager>(this)] {
        if (NpcManager* m = self.Get()) m->BusArrived();
      });
}

void NpcManager::BusArrived() {
  canSpawn = true;
  PlaySound(world(), sounds::kHorn);
  GameObject* body = bus ? bus->GetChild(0) : nullptr;
  GameObject* busDoor = body != nullptr ? body->GetChild(0) : nullptr;
  if (PresetTween* tweens = busDoor != nullptr ? busDoor->GetComponent<PresetTween>() : nullptr)
    tweens->Restart("Open");
  else
    Logf("{}: the bus has no door with a PresetTween (first child of its first child)",
         bus ? bus->path() : std::string("bus"));
  StartRoutine(*this, SpawnPrisoner());
}

Routine NpcManager::SpawnPrisoner() {
  while (canSpawn) {
    // A bus that cannot let anyone out (the scene's template is missing or not an inmate) leaves
    // as if full, rather than retrying every half second for ever.
    const bool letOut = LetOutOne();
    if (letOut && static_cast<int64_t>(prisoners.size()) < spawnQuantity) {
      co_await Wait(kLetOutInterval);
      continue;
    }
    canSpawn = false;
    co_await Wait(kDepartDelay);
    DriveBusOff();
    co_await Wait(kDepartedAfter);
  }
  BusGone();
}

bool NpcManager::LetOutOne() {
  const GameObject* original = prisonerTemplate.Get();
  const Transform* door = spawnPosition.Get();
  if (original == nullptr || door == nullptr) {
    Logf("{}: NpcManager needs prisonerTemplate and spawnPosition to let inmates out",
         gameObject().path());
    return false;
  }
  if (original->GetComponent<AiController>() == nullptr) {
    Logf("{}: prisonerTemplate has no AiController", gameObject().path());
    return false;
  }
  GameObject& made = world().Instantiate(*original, door->position(), glm::quat(1, 0, 0, 0));
  AiController* ai = made.GetComponent<AiController>();
  prisoners.emplace_back(ai);
  ai->isnew = true;
  ai->giveMoney = true;
  ai->currentQueueIndex = currentQueueIndex;
  ai->assignedQueue = currentQueueIndex;
  ++currentQueueIndex;
  return true;
}

void NpcManager::DriveBusOff() {
  GameObject* b = bus.Get();
  const Transform* away = dropPositions.size() > 1 ? dropPositions[1].Get() : nullptr;
  if (b == nullptr || away == nullptr) return;
  PlaySound(world(), sounds::kEngine);
  // The callback dies with the bus, its target, so `gone` is alive whenever it runs.
  Tweens::Move(*b, away->position(), kBusDriveSeconds)
      .SetEase(Ease::OutQuad)
      .OnComplete([self = Ref<NpcManager>(this), gone = Ref<GameObject>(b)] {
        const NpcManager* m = self.Get();
        if (GameObject* o = gone.Get(); o != nullptr && (m == nullptr || m->bus.Get() != o))
          o->world().Destroy(*o);
      });
}

void NpcManager::BusGone() {
  if (PlayerController* guard = PlayerController::instance) guard->canSpawn = true;
  if (UiManager* hud = UiManager::instance)
    if (GameObject* panel = hud->pickPrisonerPanel.Get()) panel->SetActive(false);
}

}  // namespace cb::game
