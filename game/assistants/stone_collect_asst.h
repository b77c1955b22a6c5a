// StoneCollectAsst: the hired hand that carries mined stone to the grinder on its own. It walks
// out to `generator` when there is stone to fetch, picks up every stone its zone touches on the
// way, unloads them one by one into the grinder whose zone it passes, and walks back to
// `startpos`. Everything it does is driven by what its trigger zone touches:
//
// On entering a zone Z (the first rule that holds acts):
//   "StoneGrinder"  with stones carried: DROPPING, and the stack goes into Z's grinder (the
//                   StoneGrinder on Z or a parent), one stone every 0.5 s from the top; each
//                   stone makes one note (LoadMoney); with the stack empty it walks home
//   "CoalStone"     Z goes off (a stone is picked up once, by one carrier) and the stone hops
//                   onto the top of the stack in 0.2 s; it is listed in stoneStack, and leaves
//                   NpcManager's stones, when it lands
//   "CheckStone"    with stones listed in NpcManager's stones or carried: off to `generator`
// While staying in a zone Z:
//   "Generator", "StoneGrinder"  "Carrying" on the Animator = stones carried
//   "CheckStone"                 with stones listed: off to `generator` (again; the agent takes
//                                the same destination twice as no change)
// So carried stones alone send it out only on entering a "CheckStone" zone.
//
// Stacking is the guard's stone stack (game/stone_carry.h, one helper for both): stone k lands at
// currentPosition (the assistant's local space) and the top rises by stoneThreshold at once, at
// pick-up, so stones in the air together take slots of their own; each delivery lowers it again.
// Unlike the guard's, a delivery does not shake the grinder and announces nothing.
//
// The object needs a NavAgent (fetched on start, its speed set to moveSpeed), an Animator
// ("Blend" = the agent's speed, every frame; "Carrying"), a trigger Collider and a kinematic
// RigidBody, without which its zone would not meet the scene's zones, which have no body. It gets
// no destination at start: it stands where the scene put it until a "CheckStone" zone sends it
// out. Hidden (not hired), it does nothing at all; it wakes when the hire shows it.
// Arrived at `generator` with no delivery running (the stone it set out for was taken, or lies
// off its route), it walks home again instead of waiting there for ever.
// A missing reference (generator, startpos, NavAgent, Animator) is said once in the log, on start;
// the walk it would have made does not happen. One delivery runs at a time: passing the grinder's
// zone again while unloading adds nothing, the running delivery takes every stone that lands.
// Per frame and per physics step it allocates nothing; nothing is stored, carried stones are lost
// when the game closes. One per scene, reached through `instance`.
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
class Animator;
class Collider;
class NavAgent;
}  // namespace cb

namespace cb::game {

class StoneGrinder;

class StoneCollectAsst : public ComponentT<StoneCollectAsst> {
 public:
  static constexpr std::string_view kTypeName = "StoneCollectAsst";
  static constexpr float kPickSeconds = 0.2f;       // a stone's hop onto the stack
  static constexpr float kMouthSeconds = 0.2f;      // from the stack to the grinder's mouth
  static constexpr float kIntoSeconds = 0.2f;       // from the mouth into the grinder
  static constexpr float kNextStoneSeconds = 0.3f;  // after a stone's move into the grinder began
  static constexpr float kArrivedSlack = 1.0f;  // at generator within stopping distance + this [m]

  // Only DROPPING is ever set, at the first delivery, and never taken back.
  enum class State : int32_t { IDLE = 0, STACKING = 1, DROPPING = 2, LEADING = 3 };

  static inline StoneCollectAsst* instance = nullptr;  // set on creation; read by nothing else

  Ref<Transform> generator;         // where it walks when there is stone to fetch
  Ref<Transform> startpos;          // home, where it walks after unloading
  float moveSpeed = 0.0f;           // given to the NavAgent on start [m/s]; the scene's
  glm::vec3 currentPosition{0.0f};  // top of the carried stack [m, the assistant's local space]
  std::vector<Ref<GameObject>> stoneStack;     // carried stones that have landed, bottom first
  glm::vec3 stoneThreshold{0.0f, 0.5f, 0.0f};  // one stone to the next [m]
  State state = State::IDLE;
  Ref<Animator> animator;  // fetched on start
  Ref<NavAgent> navAgent;  // fetched on start

  // The agent's destination: generator's position, or startpos's.
  void GoToGenerator();
  void GoToStart();
  // "Carrying" = at least one stone in stoneStack.
  void CheckAnimation();
  // Takes `other` (a stone, its zone already off) onto the top of the stack.
  Routine PickStoneRoutine(Ref<GameObject> other);
  // Unloads the whole stack into `grinder`, then walks home (see above).
  Routine DropStoneRoutine(Ref<StoneGrinder> grinder);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
  void OnDestroy() override;

 private:
  // Whether NpcManager's stones holds a stone that still exists.
  static bool StonesListed();
  // Standing at `generator` (on the floor, within the agent's stopping distance and a slack).
  bool AtGenerator() const;
  void WalkTo(const Ref<Transform>& where);
  void EnterGrinder(Collider& zone);

  // Carrying stones (game/stone_carry.h): the timings, and the hooks, which only end a delivery
  // with the walk home.
  friend struct StoneCarry<StoneCollectAsst>;
  static constexpr StoneTimes kStoneTimes{.pick = kPickSeconds,
                                          .mouth = kMouthSeconds,
                                          .into = kIntoSeconds,
                                          .next = kNextStoneSeconds,
                                          .power = 1.0f};
  void StoneTouched() {}
  void StoneLanded(GameObject& /*stone*/) {}
  void StoneLeaving() {}
  static void StoneArrived(StoneGrinder& /*grinder*/) {}
  bool Dropping() const { return state == State::DROPPING; }
  void Unloaded() { GoToStart(); }

  RoutineHandle delivery_;  // the running DropStoneRoutine, if any
};

}  // namespace cb::game
