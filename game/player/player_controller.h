// PlayerController: the guard's main component. It holds the guard's activity (playerState), which
// the guard's other components read and write, and reacts to the zones the guard walks into.
//
// Zone events reach both this and the guard's stack controller; the two handle disjoint tags.
// Handled here, on entering a zone Z (at most one acts, a zone has one tag):
//   "Gate"        calls the bus when both this and NpcManager's canSpawn are set; CallFunc (the
//                 bus objective) follows 4 s later
//   "WorkArea", "WorkArea2"   playerState = SENDING_FOR_WORK
//   "BuyArea"     starts a purchase when the balance is strictly greater than Z's price, else
//                 shows the no-money panel
//   "BuyStoneMachine", "BuyStoneArea"   the same purchase; too little cash does nothing
//   "Manager"     opens the upgrade panel while Z's CanTrigger is armed (disarming it)
// and on leaving one: "Manager" re-arms Z's CanTrigger and closes the panel. Other tags
// ("PrisonDoor" among them, for now) do nothing. A purchase start sets DROPPING, throws cash notes
// at Z until the state changes (CashRoutine), hands over to Z's BuyTrigger and stores 1 under the
// name of Z's holder group at once. Each tag is one row of a table of handlers (player_zones.cpp),
// so a new zone is one row. One per scene (the guard), reached through `instance`.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/physics/rigid_body.h"
#include "platform/routine/routine.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {

class BuyTrigger;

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
  bool canOpen = false;          // set in the scene; used by nothing
  Ref<RigidBody> rb;             // the guard's, found on start
  Ref<Animator> animator;        // the guard's, found on start ("Blend", "Carrying", "Hit")
  bool onlyOnce = false;         // set on start; read by nothing
  bool canSpawn = false;         // the gate may call a bus; set on start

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
};

}  // namespace cb::game
