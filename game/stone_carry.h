// Carrying mined stone on a stack: the guard (StackController) and the stone carrier
// (StoneCollectAsst) pick stones up and unload them into the grinder the same way, through this
// one helper. The carrier C keeps the stack in its own fields (scenes and timelines reach them by
// name): currentPosition, the top of the stack in C's local space; stoneThreshold, one stone to
// the next; stoneStack, the stones that have landed, bottom first; and CheckAnimation().
//
// Picking up: the stone hops onto the top (it becomes C's child), and the top rises by one step at
// once, so stones in the air together take slots of their own. When it lands it leaves
// NpcManager's stones and is listed in stoneStack. Unloading: while C is dropping and a stone is
// carried, the top stone jumps to the grinder's mouth (startPos), then moves in (endPos); each
// departure lowers the top by one step. A stone that arrives is destroyed and the grinder makes a
// note (CashGen); a stone destroyed on the way makes none. A grinder without startPos or endPos
// takes nothing (said in the log), and a grinder gone meanwhile ends the delivery.
//
// What only one carrier does comes through hooks on C (the helper is C's friend):
//   static constexpr StoneTimes kStoneTimes       the hop's and the delivery's timings
//   void StoneTouched()                           a stone starts its hop (the guard's haptics)
//   void StoneLanded(GameObject& stone)           it has landed (the guard's punch)
//   void StoneLeaving()                           one more stone leaves for the grinder (haptics)
//   static void StoneArrived(StoneGrinder& g)     a stone is in g; runs even if C is gone (shake)
//   bool Dropping() const                         the delivery may go on
//   void Unloaded()                               the delivery has ended (the guard's objective,
//                                                 the carrier's walk home)
#pragma once

#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace cb {
class GameObject;
}

namespace cb::game {

class StoneGrinder;

struct StoneTimes {
  float pick;   // the hop onto the stack [s]
  float mouth;  // from the stack to the grinder's mouth [s]
  float into;   // from the mouth into the grinder [s]
  float next;   // after a stone's move into the grinder began, until the next one leaves [s]
  float power;  // how high the hop and the jump to the mouth rise [m]
};

template <class C>
struct StoneCarry {
  static Routine Pick(C& self, Ref<GameObject> stone);
  static Routine Unload(C& self, Ref<StoneGrinder> grinder);

 private:
  // The delivery's test for another pass (drops entries of stones that are gone first).
  static bool GoesOn(C& self);
  static void SendIntoGrinder(C& self, GameObject& stone, StoneGrinder& grinder);
};

}  // namespace cb::game
