// PrisonAssistant: the hired helper that receives every new batch of inmates in the guard's place.
// Once it starts (the hire shows it, or its group's flag does at a later start) it clears
// NpcManager's canPlayerCheck, so the guard no longer hands clothes out. It walks with its own
// NavAgent and finds racks, inmates and cells through its trigger zone (its object needs a
// kinematic RigidBody beside the Collider, so static zones report to it). One batch:
//
//   1. at home (startPos) the arrival check (CheckPrisoners) polls every frame until every inmate
//      in NpcManager's prisoners (the waiting list) stands on its queue spot, then walks to
//      ClothesTable;
//   2. at the rack ("Generator") it takes one item every stackingSpeed seconds plus a frame until
//      it carries one per waiting inmate, waiting at an empty rack for its refill;
//   3. it walks to the next waiting inmate still in its own clothes (every 0.2 s) and throws the
//      top item onto whichever inmate it touches ("PrisonerTrigger"); the landing dresses it;
//   4. with the whole list dressed it leads the batch to the standing point (child 5) of the next
//      cell of UnlockManager's unlockObjects, puts inmates in there one every 1.2 s until the cell
//      holds `capacity` (then it counts as full, as the guard's jailing makes it) and closes the
//      door, going on to the next cell while inmates still wait;
//   5. 0.5 s after the last door it walks home; the next check is started by the guard's buy-zone
//      purchase or CallCheckFunc.
//
// Cells are taken in list order over the whole game (currentCell only grows and is read modulo
// the list, so once every cell has been used the first ones come round again); an entry that is
// hidden (not bought), holds no cell, has fewer than six children or has no room is passed over.
// With no cell that has room the batch follows the assistant where it stands and the choice is
// tried again every second. Jailing happens only at the cell the batch is led to; doors passed on
// the way do nothing. A scene that forgets a reference gets a log line naming the assistant.
//
// Per frame: "Blend" from the agent's speed; the polling loops allocate nothing after warm-up
// (the log sink's handling of "Not Available" aside). Nothing is stored: carried items and the
// batch in hand are lost when the game closes (cells bought come back with rested inmates).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace cb {
class Animator;
class Collider;
class NavAgent;
}  // namespace cb

namespace cb::game {

class AiController;
class CellInfo;
class GenerateScript;
class ProductScript;

class PrisonAssistant : public ComponentT<PrisonAssistant> {
 public:
  static constexpr std::string_view kTypeName = "PrisonAssistant";
  static constexpr float kHandOverSeconds = 0.3f;  // an item's jump onto an inmate
  static constexpr float kHandOverPower = 2.0f;    // [m]
  static constexpr float kFollowInterval = 0.2f;   // re-aiming at the next inmate [s]
  static constexpr float kJailInterval = 1.2f;     // between two inmates sent into a cell [s]
  static constexpr float kHomeDelay = 0.5f;        // after the batch's last door [s]
  static constexpr float kFullLabelSeconds = 0.3f;
  static constexpr float kNoCellRetrySeconds = 1.0f;
  static constexpr size_t kStandChild = 5;  // of an unlockObjects entry: in front of its door

  // IDLE covers waiting at home, walking to the rack and the hand-over (canDrop); DROPPING is
  // never taken.
  enum class State : int32_t { IDLE = 0, STACKING = 1, DROPPING = 2, LEADING = 3 };

  float moveSpeed = 0.0f;       // given to the agent on start [m/s]
  Ref<Transform> ClothesTable;  // where it fetches clothes (the rack's place)
  Ref<Transform> startPos;      // home
  int32_t currentPrisoner = 0;  // waiting-list index walked to in the hand-over; 0 each batch
  int32_t currentCell = 0;      // the next entry of unlockObjects (modulo its length); only grows
  int32_t cellRefIndex = 0;     // inmates dressed by the assistant since the game started
  bool canDrop = false;         // the hand-over is running
  float stackingSpeed = 0.0f;   // pause after each item taken [s]
  std::vector<Ref<ProductScript>> playerStack;  // carried items, bottom first
  glm::vec3 currentPosition{0.0f};  // top of the carried pile [m, the assistant's local space]
  glm::vec3 threshold{0.0f, 0.2f, 0.0f};  // one item to the next [m]
  int32_t droppedClothes = 0;             // hand-overs in the current batch
  int32_t reachedPrisoners = 0;  // waiting inmates on their queue spots at the latest check
  bool newlyArrived = false;     // waiting for a batch (set on start, by the guard, after a batch)
  bool canLead = false;          // the leading and jailing is running
  State state = State::IDLE;
  Ref<Animator> animator;  // its own, found on start ("Blend", "Carrying")
  Ref<NavAgent> navAgent;  // its own, found on start

  // The arrival check: ends at the first frame newlyArrived is clear.
  Routine CheckPrisoners();
  void CallCheckFunc();  // starts CheckPrisoners
  void MoveToClothes();  // walks to ClothesTable
  void MoveToStart();    // walks home
  // Takes items from `gen` while the state stays STACKING.
  Routine StackingRoutine(Ref<GenerateScript> gen);
  // Puts `prod` on top of the carried pile: the assistant becomes its parent, it slides there.
  void AddProduct(Ref<ProductScript> prod);
  // Walks after the next inmate to dress while canDrop.
  Routine MoveToPrisoners();
  // Throws the top item onto `ai`; when it lands the inmate is dressed (ChangePrisoner).
  Routine DroppingRoutine(Ref<AiController> ai);
  // Dresses `ai`; the batch's last one sets off the leading.
  void ChangePrisoner(Ref<AiController> ai);
  // Every waiting inmate walks towards the assistant every frame while it leads.
  Routine LeadingPrisonersRoutine();
  // Walks to the standing point of the next cell with room (see the header).
  Routine MoveToPrison();
  // Puts waiting inmates into `cell` until it holds `capacity`; then the next cell or home.
  Routine JailRoutine(Ref<CellInfo> cell);
  // "Carrying" = items are carried.
  void CheckAnimation();

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;

 private:
  void EnterGenerator(GameObject& zone);
  void EnterPrisoner(GameObject& zone);
  void EnterPrisonDoor(GameObject& zone);

  // NpcManager's prisoners without entries of inmates that are gone (empty without a manager).
  std::vector<Ref<AiController>>& Waiting();
  // The clothes still needed: one per waiting inmate in its own clothes (the whole list for a
  // fresh batch).
  size_t ClothesNeeded();
  bool AtHome() const;  // not fetching, stacking, handing over or leading
  void DropDeadGoods();
  void WalkTo(const Ref<Transform>& where, std::string_view what);
  // The inmate at currentPrisoner if it still wants clothes, else the first waiting one that does.
  AiController* NextToDress();
  // The landing of a thrown item on `ai` (DroppingRoutine's completion).
  void Landed(GameObject& item, AiController& ai);
  // The index of the next cell with room from currentCell on, or -1.
  int32_t NextCellIndex();
  // One waiting inmate into `cell` (a pass of JailRoutine).
  void SendIntoCell(AiController& ai, CellInfo& cell);
  void MarkFull(CellInfo& cell);
  // The batch is done: newlyArrived, home.
  void EndBatch();
  Routine EndBatchLater();

  // A copy (a template instance) starts with no routine or target of its own.
  struct OwnJail {
    OwnJail() = default;
    OwnJail(const OwnJail&) {}
    OwnJail& operator=(const OwnJail&) = delete;
    RoutineHandle routine;  // the running JailRoutine
    Ref<CellInfo> target;   // the cell the batch is led to
    bool fetching = false;  // sent to the rack and not yet stacking
  };
  OwnJail own_;
};

}  // namespace cb::game
