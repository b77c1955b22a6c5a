// PlayerController: the guard's main component. It holds the guard's activity (playerState), which
// the guard's other components read and write, reacts to the zones the guard walks into and runs
// the routines those reactions start.
//
// Zone events reach both this and the guard's stack controller; the two handle disjoint tags.
// Handled here, on entering a zone Z (at most one acts, a zone has one tag):
//   "Gate"        calls the bus when both this and NpcManager's canSpawn are set; CallFunc (the
//                 bus objective) follows 4 s later
//   "PrisonDoor"  Z's cell (CellInfo on Z or a parent). With inmates in NpcManager's prisoners and
//                 at most one inmate in the cell: opens the door once (canOpen) and, if the last
//                 follower wears prison clothes (canGoToPrison), jails followers (JailFunc).
//                 Otherwise, when the cell's inmate at `current` is readyToWork, takes the cell's
//                 inmates out (DoorRoutine)
//   "WorkArea", "WorkArea2"   playerState = SENDING_FOR_WORK and one more coal (SendToWork) or
//                 green-gem (SendToWork2) dispatch loop
//   "BuyArea"     starts a purchase when the balance is strictly greater than Z's price, else
//                 shows the no-money panel; a purchase also starts the arrival check of the prison
//                 assistant `pa` when it works (active and enabled), for the batch it orders
//   "BuyStoneMachine", "BuyStoneArea"   the same purchase; too little cash does nothing
//   "Manager"     opens the upgrade panel while Z's CanTrigger is armed (disarming it)
// and on leaving one: "Manager" re-arms Z's CanTrigger and closes the panel. Other tags do
// nothing. A purchase start sets DROPPING, throws cash notes at Z until the state changes
// (CashRoutine), hands over to Z's BuyTrigger and stores 1 under the name of Z's holder group at
// once. Each tag is one row of a table of handlers (player_zones.cpp), so a new zone is one row.
//
// Jailing and dispatch (player_jail.cpp). A cell takes two inmates, followers from the end of
// prisoners first. Inmates taken out of a cell wait in workingPrisoners (they follow the guard)
// until a dispatch loop sends the last of them to the next work spot of its kind, while fewer
// than the kind's working limit are out; the loop polls every frame while the state stays
// SENDING_FOR_WORK and ends at the first poll that finds another state. Dead entries in the lists
// are dropped where they are met. A work kind without work spots is said in the log and ends
// its loop. The loops and the door routine allocate nothing after warm-up.
// One per scene (the guard), reached through `instance`.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/physics/rigid_body.h"
#include "platform/routine/routine.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {

class AiController;
class BuyTrigger;
class CellInfo;
class PrisonAssistant;

enum class PLAYERSTATE : int32_t {
  IDLE = 0,
  STACKING = 1,           // taking clothes from a rack
  DROPPING = 2,           // paying at a buy zone or unloading stones into the grinder
  LEADING_PRISONERS = 3,  // leading a worker woken with a hit
  LEADING_WORKERS = 4,    // leading rested inmates out of their cell
  TRASHING = 5,           // throwing carried clothes away
  SENDING_FOR_WORK = 6,   // dispatching waiting workers to work spots
  SENDING_TO_JAIL = 7,    // set and tested by nothing
};

class PlayerController : public ComponentT<PlayerController> {
 public:
  static constexpr std::string_view kTypeName = "PlayerController";
  static inline PlayerController* instance = nullptr;

  PLAYERSTATE playerState = PLAYERSTATE::IDLE;
  Ref<GameObject> arrow;         // the guard's own pointer
  float speed = 0.0f;            // set in the scene; the walking speed is NpcManager's playerSpeed
  Ref<Image> fillBar;            // set in the scene; used by nothing
  Ref<GameObject> cashTemplate;  // the note that flies to a buy zone while paying
  Ref<GameObject> noMoneyPanel;  // shown when the guard cannot pay
  // Taken out of their cells and not yet sent to work, in the order they came out; may hold dead
  // entries.
  std::vector<Ref<AiController>> workingPrisoners;
  bool canOpen = false;     // set in the scene; used by nothing
  Ref<RigidBody> rb;        // the guard's, found on start
  Ref<Animator> animator;   // the guard's, found on start ("Blend", "Carrying", "Hit")
  Ref<PrisonAssistant> pa;  // the prison assistant; a "BuyArea" purchase starts its check
  bool onlyOnce = false;    // set on start; read by nothing
  bool canSpawn = false;    // the gate may call a bus; set on start

  // Puts followers into `cell`, the most recent first, until it holds two or nobody follows.
  // Does not change playerState.
  void JailFunc(Ref<CellInfo> cell);
  // Takes the cell's inmates out one every 0.2 s into workingPrisoners (LEADING_WORKERS), then
  // empties the cell.
  Routine DoorRoutine(Ref<CellInfo> cell);
  // Dispatch loops: coal (0.5 s between two workers) and green gem (0.1 s).
  Routine SendToWork();
  Routine SendToWork2();

  // Cash notes fly from the guard to `other` every 0.1 s while the state stays DROPPING.
  Routine CashRoutine(Ref<Transform> other);
  void ThrowCash(Ref<Transform> other);
  // The no-money panel pops up for a second.
  Routine NoMoneyPanel();
  // The bus objective, called by name 4 s after the gate called the bus.
  void CallFunc();

  void Awake() override;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDestroy() override;

  // When `other` is a zone with a handled tag, runs that tag's entry or exit handler.
  void DispatchZone(Collider& other, bool entering);

 private:
  // One row per handled tag; a null handler does nothing. `zone` is the zone's object.
  using ZoneHandler = void (PlayerController::*)(GameObject& zone);
  struct ZoneRoute {
    std::string_view tag;
    ZoneHandler onEnter;
    ZoneHandler onExit;
  };
  static const ZoneRoute* RouteFor(std::string_view tag);

  void EnterGate(GameObject& zone);
  void EnterWorkArea(GameObject& zone);
  void EnterWorkArea2(GameObject& zone);
  void EnterBuyArea(GameObject& zone);
  void EnterBuyStoneZone(GameObject& zone);
  void EnterManager(GameObject& zone);
  void ExitManager(GameObject& zone);

  // Z's BuyTrigger (said in the log when the scene forgot it).
  BuyTrigger* BuyTriggerOf(GameObject& zone) const;
  // A purchase needs a balance strictly greater than the price.
  bool CanAfford(const BuyTrigger& trigger) const;
  void StartPurchase(GameObject& zone, BuyTrigger& trigger);
  // The prison assistant takes over the batch a "BuyArea" purchase orders.
  void AskAssistantToReceive();

  void EnterPrisonDoor(GameObject& zone);
  void LetFollowersIn(CellInfo& cell);

  // One inmate into `cell` (the rest of JailFunc's pass).
  void LockIn(AiController& ai, CellInfo& cell);
  // Objective 11 and the stack controller's arrow, once objective 10 has been shown.
  void AfterJailing();
  // One inmate of `cell` out into workingPrisoners.
  void ReleaseOne(CellInfo& cell);

  // The fields of NpcManager that one work kind counts with, and its pause between dispatches.
  struct WorkKind;
  static const WorkKind kCoalWork;
  static const WorkKind kGreenGemWork;
  Routine DispatchLoop(const WorkKind& kind);
  // The last live waiting worker when the kind may send one more out (dead entries at the end of
  // workingPrisoners are dropped on the way), else nullptr.
  AiController* NextWorker(const WorkKind& kind);
  // Sends `worker` (the last of workingPrisoners) to the kind's next work spot; false, sending
  // nobody, when the scene gives no such spot.
  bool Dispatch(AiController& worker, const WorkKind& kind);

  // Every waiting worker stops 1 m short of where it walks to. Callable by name (a clip event or
  // a control may bind it); no code calls it.
  void NavAgentObstacle();
  friend void RegisterPlayerTypes();
};

}  // namespace cb::game
