// StackController: what the guard carries, and the guard's zones that have to do with it. It sits
// on the guard beside PlayerController; zone events reach both, and the two handle disjoint tags.
//
// Two stacks share one running top, currentPosition (the guard's local space): goods (clothes
// items from racks) raise it by `threshold` before each item is placed, stones raise it by
// `stoneThreshold` after. Items leave from the top; each departure lowers the top by one step
// (a handed-over item only when it lands, 0.3 s later).
//
// Handled here, on entering a zone Z (tags tested in this order, the first that matches acts):
//   "PrisonerTrigger"  Z's inmate (AiController on Z or a parent). While NpcManager's
//                      canPlayerCheck is set, goods are carried and the inmate is not yet dressed:
//                      marks it dressed, switches its prisonTrigger off and throws the top item
//                      onto it (DroppingRoutine). Then, whatever that did: a Resting inmate that is
//                      not readyToWork is hit (HitRoutine) unless stones are carried
//   "FightTrigger"     breaks up the fight of Z's yard inmate (FightResolve)
//   "Generator"        unless LEADING_PRISONERS: STACKING, and items come off Z's rack one every
//                      stackingSpeed seconds plus a frame while fewer goods are carried than
//                      there are inmates in NpcManager's prisoners ("Not Available" is logged every
//                      frame at the limit); an empty rack ends the take with the state unchanged
//   "StoneGrinder"     with stones carried: DROPPING, unloading (DropStoneRoutine), TurnOffPanel
//   "StoneMoney"       the grinder's pile pays out (StoneGrinder::CashPicked on Z or a parent)
//   "CoalStone"        Z's collider goes off (a stone is picked up once) and the stone is picked
//                      up (PickStoneRoutine); with the tutorial running, "canShowTutorial" = 1 and
//                      objective 8 is announced
//   "Trash"            unless LEADING_PRISONERS: TRASHING, and the whole goods stack goes, one
//                      item every 0.1 s from the top, whatever the state does meanwhile; then IDLE
// and on leaving "Generator" or "Trash": IDLE. A zone whose component the scene forgot is said in
// the log. Each entry starts a routine of its own, so two quick visits to a rack can run two
// takes at once.
//
// Leading and dressing inmates, hits and fights are in stack_leading.cpp: every frame whoever is
// FOLLOWING in NpcManager's prisoners or PlayerController's workingPrisoners walks towards the
// guard; the batch of new inmates follows together once droppedClothes reaches the length of
// prisoners; a hit worker falls, and 1.5 s later is in prisoners (listed once, however often it was
// touched meanwhile), FOLLOWING, with the guard LEADING_PRISONERS; a fight touched while canBeHit
// ends, the inmate walking back 1.7 s later.
//
// Stones are in stack_stones.cpp: a touched stone hops onto the pile in 0.2 s (listed in
// stoneStack when it lands); at the grinder one stone goes every 0.25 s while DROPPING, each making
// one note, and the unloading's end announces objective 10.
//
// Per frame: "Carrying" on the guard's Animator (CheckAnimation) and the two following loops. They
// and the take's polling allocate nothing after warm-up (the log sink's handling of "Not
// Available" aside). Nothing is stored: carried goods are lost when the game closes.
// One per scene (the guard), reached through `instance`.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "game/stone_carry.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace cb {
class Collider;
}

namespace cb::game {

class AiController;
class GenerateScript;
class NpcPrisoner;
class PlayerController;
class ProductScript;
class StoneGrinder;
enum class PLAYERSTATE : int32_t;

class StackController : public ComponentT<StackController> {
 public:
  static constexpr std::string_view kTypeName = "StackController";
  static constexpr float kHandOverSeconds = 0.3f;  // an item's jump onto an inmate
  static constexpr float kHandOverPower = 2.0f;    // [m]
  static constexpr float kTrashInterval = 0.1f;    // between two items thrown away [s]
  static inline StackController* instance = nullptr;

  float stackingSpeed = 0.0f;  // pause after each item taken, and each item's slide [s]
  std::vector<Ref<ProductScript>> playerStack;  // carried goods, bottom first
  std::vector<Ref<GameObject>> stoneStack;      // carried stones, bottom first
  glm::vec3 currentPosition{0.0f};        // top of the carried pile [m, the guard's local space]
  glm::vec3 threshold{0.0f, 0.2f, 0.0f};  // one goods item to the next [m]
  glm::vec3 stoneThreshold{0.0f, 0.5f, 0.0f};  // one stone to the next [m]
  int32_t droppedClothes = 0;                  // inmates dressed in the current batch
  Ref<PlayerController> pc;                    // the guard's, found on start
  bool showTutorial = false;                   // set in the scene; nothing reads it

  // Puts `prod` on top of the goods: the guard becomes its parent and it slides into place.
  void AddProduct(Ref<ProductScript> prod);
  // Takes items from `gen` while the state stays STACKING (see above).
  Routine StackingRoutine(Ref<GenerateScript> gen);
  // Throws the top item onto `ai`; when it lands, the inmate is dressed (ChangePrisoner).
  Routine DroppingRoutine(Ref<AiController> ai);
  // Throws every carried item away; `trashbin` is not read.
  Routine TrashRoutine(Ref<Transform> trashbin);
  // "Carrying" = goods or stones are carried.
  void CheckAnimation();
  // Hides the guard's arrow once objective 10 has been announced on this installation.
  void TurnOffPanel();

  // Leading inmates (stack_leading.cpp).
  Routine LeadingPrisonersRoutine();
  Routine LeadingWorkersRoutine();
  void ChangePrisoner(Ref<AiController> ai);
  Routine HitRoutine(Ref<AiController> ai);
  Routine FightResolve(Ref<NpcPrisoner> trigger);
  // Carrying stones (stack_stones.cpp).
  Routine PickStoneRoutine(Ref<GameObject> other);
  Routine DropStoneRoutine(Ref<StoneGrinder> grinder);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDestroy() override;

 private:
  using ZoneHandler = void (StackController::*)(Collider& zone);
  struct ZoneRoute {
    std::string_view tag;
    ZoneHandler onEnter;
  };
  static const ZoneRoute* RouteFor(std::string_view tag);

  void EnterPrisoner(Collider& zone);
  void EnterFight(Collider& zone);
  void EnterGenerator(Collider& zone);
  void EnterStoneGrinder(Collider& zone);
  void EnterStoneMoney(Collider& zone);
  void EnterCoalStone(Collider& zone);
  void EnterTrash(Collider& zone);

  // The guard's state, through pc (IDLE when the scene gave no PlayerController).
  PLAYERSTATE State() const;
  void SetState(PLAYERSTATE state);
  // Drops entries of items that are gone, so counts and the top are live items.
  void DropDeadGoods();
  // The take's end test: the rack is empty or every inmate in the guard's charge has clothes.
  bool TakeDone(const GenerateScript& gen) const;
  // One item onto `ai` (the rest of DroppingRoutine's first step).
  void ThrowOnto(ProductScript& item, AiController& ai);
  // HitRoutine's two halves: the fall, and getting up in the guard's charge.
  void KnockDown(AiController& ai);
  void TakeIntoCharge(AiController& ai);

  // Carrying stones (game/stone_carry.h): the timings and what only the guard does.
  friend struct StoneCarry<StackController>;
  static constexpr StoneTimes kStoneTimes{
      .pick = 0.2f, .mouth = 0.1f, .into = 0.1f, .next = 0.15f, .power = 1.0f};
  void StoneTouched();
  void StoneLanded(GameObject& stone);
  void StoneLeaving();
  static void StoneArrived(StoneGrinder& grinder);
  bool Dropping() const;
  void Unloaded();
};

}  // namespace cb::game
