// NpcManager: the one owner of the inmates' shared state: the bus that brings new inmates, the
// queue in front of the prison, the numbering of work and rest spots for the two stone kinds with
// their working limits, and the shared lists (prisoners, fightingPrisoners, stones) through which
// the guard, the inmates and the assistants find each other. Other components read and write
// these fields directly; each list entry is removed by whoever ends its condition, and lists may
// hold dead entries.
//
// The bus. SpawnBus (the guard's gate call) makes a bus from busTemplate at busSpawnPos and drives
// it to dropPositions[0] in 1 s; on arrival canSpawn is set, the bus door (first child of the
// bus's first child) plays "Open" and SpawnPrisoner lets an inmate out every 0.5 s while the whole
// prisoners list is shorter than spawnQuantity (the first inmate always comes). Then canSpawn is
// cleared, the bus drives to dropPositions[1] 1 s later and, 0.5 s after that, the guard may call
// a bus again and the pick-prisoner panel is hidden. A purchase that sets canSpawn before that
// last check makes the routine carry on letting inmates out, bus or not.
// Old bus copies are left where they stopped; `bus` is the newest.
//
// Spot numbering (per stone kind; blue gem counts as green gem). Dispatch gives a worker the next
// work-queue number k and sends it to work spot k mod count; when its work ends it rests at rest
// spot k (no wrapping) and the next work-queue number is lowered by one if above 0; on arrival the
// kind's workers-out counter goes down. Rest arrays need at least the working limit's entries.
//
// Not for: the upgrade operations and hires (their fields sleepTime, workStamina and playerSpeed
// live here with their start values, read by the inmates and the guard), per-inmate behaviour.
// One per scene, reached through `instance` (set on creation, cleared when its object goes).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace cb::game {

class AiController;

class NpcManager : public ComponentT<NpcManager> {
 public:
  static constexpr std::string_view kTypeName = "NpcManager";
  static constexpr float kBusDriveSeconds = 1.0f;  // in and out
  static constexpr float kLetOutInterval = 0.5f;   // between two inmates [s]
  static constexpr float kDepartDelay = 1.0f;      // after the last inmate [s]
  static constexpr float kDepartedAfter = 0.5f;    // the guard may call again [s]
  static inline NpcManager* instance = nullptr;

  Ref<GameObject> prisonerTemplate;            // a worker inmate (root carries an AiController)
  Ref<GameObject> busTemplate;                 // first child's first child is the door ("Open")
  Ref<GameObject> fightCamera;                 // shown when a yard fight starts
  Ref<Transform> spawnPosition;                // where new inmates appear (the bus door)
  Ref<Transform> busSpawnPos;                  // where the bus appears
  std::vector<Ref<Transform>> dropPositions;   // [0] the bus stop, [1] where it drives off to
  std::vector<Ref<Transform>> queuePositions;  // the waiting spots, in queue order
  int32_t currentQueueIndex = 0;               // queue number of the next new inmate
  bool canSpawn = false;      // a bus may be called / the bus has inmates to let out
  int32_t spawnQuantity = 0;  // wanted length of `prisoners` for the current bus
  std::vector<Ref<Transform>> workQueueCoal;      // coal work spots, in dispatch order
  std::vector<Ref<Transform>> workQueueGreenGem;  // green-gem work spots, in dispatch order
  std::vector<Ref<Transform>> restCoalRestQueue;  // rest spots after coal work
  std::vector<Ref<Transform>> restGreenGemQueue;  // rest spots after green-gem work
  int32_t currentWorkCoalQueueIndex = 0;          // work-queue number of the next coal worker
  int32_t currentWorkGreenGemQueueIndex = 0;      // the same for green gem
  int32_t currentWorkingCoal = 0;            // coal workers sent out, not yet at their rest spot
  int32_t currentWorkingGreenGem = 0;        // the same for green gem
  int32_t workingLimitCoal = 0;              // most coal workers out at once
  int32_t workingLimitGreenGem = 0;          // most green-gem workers out at once
  std::vector<Ref<AiController>> prisoners;  // outside a cell and in the guard's charge
  std::vector<Ref<GameObject>> fightingPrisoners;  // yard inmates fighting now
  std::vector<Ref<GameObject>> stones;             // mined stones not yet picked up
  Ref<GameObject> bus;                             // the newest bus
  bool canPlayerCheck = false;                     // the guard may hand clothes to new inmates
  bool changeCameraOnce = false;  // the next yard fight shows the alert and the fight camera

  // Upgrade values (their operations belong to the upgrade panel); start values before any upgrade.
  float sleepTime = 15.0f;    // a jailed inmate's sleep [s]
  float workStamina = 10.0f;  // one work period [s]
  // The guard's speed factor: its velocity is deflection x playerSpeed x physics step [m/s].
  float playerSpeed = 500.0f;

  // The gate's bus call (when both the guard's and this canSpawn are set).
  void SpawnBus();
  // Lets the inmates out of the bus; started by the bus's arrival only.
  Routine SpawnPrisoner();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void BusArrived();
  void LetOutOne();
  void DriveBusOff();
  void BusGone();
};

}  // namespace cb::game
