// AiController: the worker inmate, who arrives by bus and lives in the cells. It walks with its
// NavAgent and goes round a fixed cycle; the guard and the prison assistant do the leading, and
// this component does what the inmate does itself when it walks into a zone:
//
//   "Gate"         while giveMoney: pays 50 (stores 1 under "<object name>GiveCash", five
//                  collect animations, a 1 s cash tween of the HUD, stored when it ends)
//   "QueueTrigger" the zone's CheckQueueId id equals assignedQueue: reached
//   "Lay"          while canLay, in a cell that lists it: lies down on the cell's laying place
//                  `current` and sleeps (RestRoutine); the sleep fill runs 0 -> 1 over NpcManager's
//                  sleepTime, then the inmate opens the door, walks to readyPos[0], readyToWork,
//                  IDLE
//   "Worktrigger"  while FOLLOWING, not gotHit and not canLay (jailed, on its way in): works there
//                  (WorkRoutine); the red bar drains 1 -> 0 over NpcManager's workStamina (green
//                  >= 0.5, yellow >= 0.3, red below), then it runs to rest spot k of its kind
//                  (k = currentWorkQueueIndex)
//   "RestTrigger"  while Working and the zone's WorkTrigger serial equals assignedRestBlock:
//                  rests there (RestArea) until the guard wakes it
// Staying in and leaving zones do nothing; a zone whose condition fails is ignored. Zone events
// reach this component through the inmate's rigid body, so the root needs a collider of its own
// besides prisonTrigger (which is switched off while working).
// The working clip calls GenerateDebris once per event: a stone of the worker's kind is made at
// debrisPos, listed in NpcManager's stones and jumps to the work spot's child number currentStone
// (a spot without that child keeps the stone at debrisPos and currentStone where it is).
// Each frame sets "Walk" from the agent's speed and allocates nothing; so do the polling loops of
// the two routines. Needs NpcManager; the HUD, the collect animation and the tutorial are used
// when present.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/meta/material.h"
#include "platform/routine/routine.h"
#include "platform/tween/tween.h"

namespace cb {
class Animator;
class Collider;
class Image;
class NavAgent;
class Renderer;
class RigidBody;
}  // namespace cb

namespace cb::game {

class CellInfo;

class AiController : public ComponentT<AiController> {
 public:
  static constexpr std::string_view kTypeName = "AiController";
  static constexpr int32_t kGateFee = 50;
  static constexpr int kGateCollectAnims = 5;
  static constexpr float kGateFeeSeconds = 1.0f;
  static constexpr float kSnapSeconds = 0.2f;       // onto a laying place or a work spot
  static constexpr float kIntoCellSeconds = 0.1f;   // onto the cell's lay zone
  static constexpr float kWalkingSpeed = 0.1f;      // "Walk" above this [m/s]
  static constexpr float kDressSpinSeconds = 0.3f;  // the full turn of ChangeClothes

  // Stored as int32. Resting covers both sleeping in a cell and resting at a rest spot; Working
  // lasts from entering a work spot until arriving at the rest spot.
  enum class State : int32_t { IDLE = 0, FOLLOWING = 1, Resting = 2, Working = 3 };

  float speed = 0.0f;                 // given to the agent on start [m/s]
  int32_t currentQueueIndex = 0;      // queue number n
  int32_t currentWorkQueueIndex = 0;  // work-queue number k, given at dispatch
  Material orange;                    // the prison clothes
  Ref<Renderer> character;            // the body; gets `orange` at the clothes change
  Ref<GameObject> cap;                // hidden until the clothes change
  Ref<GameObject> smokeParticles;     // the clothes change's puff
  Ref<GameObject> pickAxe;            // shown while working
  Ref<RigidBody> rb;                  // fetched on start
  Ref<Animator> animator;             // fetched on start
  Ref<NavAgent> navAgent;             // fetched on start
  bool clothesChanged = false;
  bool canLay = false;       // sent into a cell: lies down on entering its "Lay" zone
  bool readyToWork = false;  // has slept; may be taken out to work
  bool gotHit = false;       // woken by the guard and led to a cell: work spots are ignored
  bool giveMoney = false;    // has not yet paid at the gate
  bool reached = false;      // stands on its queue spot
  bool isnew = false;        // walks to its queue spot on start
  bool isCoalWorker = false;
  bool isGreenGemWorker = false;  // green-gem and blue-gem spots
  bool isBlueGemWorker = false;   // only ever cleared
  int32_t assignedCell = 0;       // cellNum of the last cell; read by nothing
  int32_t assignedQueue = 0;      // compared with the queue zones' ids
  int32_t assignedRestBlock = 0;  // index of its rest spot, the serial its rest zone carries
  Ref<Image> fillBar;             // over the head; fill 0..1
  State state = State::IDLE;
  Ref<GameObject> StoneTemplate;    // coal stone
  Ref<GameObject> greenStone;       // green-gem stone
  Ref<GameObject> blueStone;        // used by nothing
  float generationSpeed = 0.0f;     // used by nothing
  int32_t currentStone = 0;         // stones made so far; never reset
  Ref<GameObject> workQueueArea;    // the work spot of the current work period
  Ref<GameObject> sleepParticles;   // shown while asleep in a cell and resting at the rest spot
  Ref<GameObject> debrisParticles;  // copied at each stone
  Ref<Transform> debrisPos;         // where stones and their effect appear
  Ref<Transform> cellDest;          // used by nothing
  Ref<CellInfo> myCurrentCell;      // set by the jailing before GoToSleep
  Ref<Collider> prisonTrigger;      // the inmate's own zone ("PrisonerTrigger")
  bool canGoToPrison = false;       // may be jailed by the guard

  // Walks to queue spot (currentQueueIndex mod count).
  void UpdateQueue();
  // Into myCurrentCell's lay zone; the second inmate of a cell closes it (see the .cpp).
  void GoToSleep();
  // The sleep in `cell`, started by the "Lay" zone.
  Routine RestRoutine(Ref<CellInfo> cell);
  // The work period at work spot `other`, started by the "Worktrigger" zone.
  Routine WorkRoutine(Ref<GameObject> other);
  // Arrival at the own rest spot.
  void RestArea();
  // One stone, from the working clip's events.
  void GenerateDebris();
  // The prison clothes go on, whoever hands them over: a puff of smoke, a 0.3 s turn, the cap and
  // the orange body.
  void ChangeClothes();

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  using ZoneHandler = void (AiController::*)(GameObject& zone);
  struct ZoneRoute {
    std::string_view tag;
    ZoneHandler onEnter;
  };
  static const ZoneRoute* RouteFor(std::string_view tag);

  void EnterLay(GameObject& zone);
  void EnterWorkSpot(GameObject& zone);
  void EnterRestSpot(GameObject& zone);
  void EnterQueue(GameObject& zone);
  void EnterGate(GameObject& zone);

  void PayAtGate();
  void WakeUp(CellInfo& cell);
  void SnapToWorkSpot(GameObject& spot);
  void StartDrain();
  void EndWork();
  void CloseCell(CellInfo& cell);

  // The bar's fill (kept here too, so a scene without a bar still sleeps and works).
  float BarFill() const;
  void SetBarFill(float fill);
  void ShowBar(bool shown);
  void SetBarColour(float fill);
  void SetAnim(std::string_view name, bool value);
  void SetPrisonTrigger(bool enabled);

  // A copy (a template instance) starts with no tween of its own.
  struct OwnTween {
    OwnTween() = default;
    OwnTween(const OwnTween&) {}
    OwnTween& operator=(const OwnTween&) = delete;
    Tween tween;
  };

  float barFill_ = 0.0f;
  OwnTween barTween_;  // the one fill or drain of the current sleep or work period
};

}  // namespace cb::game
