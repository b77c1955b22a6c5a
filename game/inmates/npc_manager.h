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
// last check makes the routine carry on letting inmates out, bus or not. A scene that gives
// nothing to let out (no inmate template or spawn point) is said once and the bus leaves as if
// full. Only the newest bus (`bus`) is kept: an older one goes when it has driven off, or, parked
// there, when the next is called.
//
// Spot numbering (per stone kind; blue gem counts as green gem). Dispatch gives a worker the next
// work-queue number k and sends it to work spot k mod count; when its work ends it rests at rest
// spot k (no wrapping) and the next work-queue number is lowered by one if above 0; on arrival the
// kind's workers-out counter goes down. Rest arrays need at least the working limit's entries.
//
// Upgrades and hires: their values, counts and operations are declared here and defined in
// game/assistants/upgrades.cpp; the inmates read sleepTime and workStamina, the guard playerSpeed.
// Not for: per-inmate behaviour, the assistants' own behaviour.
// One per scene, reached through `instance` (set on creation, cleared when its object goes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {

class AiController;
struct PricedUpgrade;  // a row of the upgrade table (upgrades.cpp)
struct AssistantHire;  // a row of the hire table (upgrades.cpp)

class NpcManager : public ComponentT<NpcManager> {
 public:
  static constexpr std::string_view kTypeName = "NpcManager";
  static constexpr float kBusDriveSeconds = 1.0f;    // in and out
  static constexpr float kLetOutInterval = 0.5f;     // between two inmates [s]
  static constexpr float kDepartDelay = 1.0f;        // after the last inmate [s]
  static constexpr float kDepartedAfter = 0.5f;      // the guard may call again [s]
  static constexpr float kCameraShotSeconds = 2.5f;  // a hire's camera shot [s]
  static constexpr int32_t kMaxLevel = 3;            // of each priced upgrade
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

  // Upgrades and hires (game/assistants/upgrades.cpp). The values and counts are reloaded from
  // the settings store on start and after every purchase, so the scene's values for them are
  // overwritten; the defaults below are what an empty store gives.
  // By panel index: 0 sleep time, 1 work stamina, 2 guard speed, 3-5 the three hires.
  std::vector<Ref<Button>> upgradeButtons;
  float stoneCrushSpeed = 1.0f;  // -0.3 per upgrade; read by nothing else yet
  float sleepTime = 15.0f;       // a jailed inmate's sleep [s]
  float workStamina = 10.0f;     // one work period [s]
  // The guard's speed factor: its velocity is deflection x playerSpeed x physics step [m/s].
  float playerSpeed = 500.0f;
  Ref<GameObject> prisonAsst;        // hidden until hired
  Ref<GameObject> fightAsst;         // hidden until hired
  Ref<GameObject> stoneCollectAsst;  // hidden until hired
  int32_t stoneCrushSpeedCount = 0;  // upgrades bought, 0 to 3
  int32_t sleepTimeCount = 0;
  int32_t workStaminaCount = 0;
  int32_t playerSpeedCount = 0;
  int32_t prisonAsstCount = 0;  // 1 once hired
  int32_t fightAsstCount = 0;
  int32_t stoneCollectAsstCount = 0;
  std::vector<Ref<GameObject>> cameras;  // hire shots: 0 prison, 1 fight, 2 stone-collect assistant
  std::vector<Ref<Label>> upgradeTexts;  // level labels, panel index 0 to 2
  std::vector<Ref<Label>> buyPriceText;  // price labels, panel index 0 to 2
  std::string pricePrefix;               // written before their digits (the currency sign)
  // Entry n: the price of an upgrade's purchase n + 1 (n < 3); entry 3 is shown at the cap.
  std::vector<int32_t> buyPrice;

  // The gate's bus call (when both the guard's and this canSpawn are set).
  void SpawnBus();
  // Lets the inmates out of the bus; started by the bus's arrival only.
  Routine SpawnPrisoner();

  // Reloads every upgrade value, count and hire from the store, disables the buttons at their
  // cap, shows the capped level labels and redraws the prices.
  void CheckUpgrades();
  void UpgradePrices();  // price labels 0-2: pricePrefix and the next purchase's price in digits
  // Panel buttons 0-2: refused at level 3 or unless cashAmount > the price.
  void UpgradeSleepTime();
  void UpgradeWorkStamina();
  void UpgradePlayerSpeed();
  void UpgradestoneCrushSpeed();  // free, no panel control
  // Panel buttons 3-5: show the assistant, store its group's flag, show its camera shot.
  void HirePrisonerAsst();
  void HireFightAsst();
  void HireStoneCollectAsst();
  // Shows cameras[cameraIndex] for kCameraShotSeconds, once the upgrade panel is closed.
  Routine ActivateCamera(int32_t cameraIndex);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void BusArrived();
  bool LetOutOne();  // false when the scene gives nothing to let out (said in the log)
  void DriveBusOff();
  void BusGone();

  void BuyUpgrade(const PricedUpgrade& u);
  void HireAssistant(const AssistantHire& h);
  bool PanelComplete() const;
};

}  // namespace cb::game
