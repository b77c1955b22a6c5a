// FgihtAssistant: the hired assistant that breaks up yard fights on its own. Every 2 s its watch
// looks at NpcManager's fightingPrisoners and, while the assistant is free (`checkAgain`), sends
// it towards the fight that began last; any fighter whose "FightTrigger" zone its own zone
// touches is hit (canBeHit cleared, "Fight" off, "Fall" fired) and sent back to its activity
// 1.7 s later, after which the assistant is free again.
//
// Touching means entering or staying: a fight that begins right beside the assistant (an inmate
// with no activity fights again where it stood, next to the assistant that broke its last fight
// up) never enters its zone, and would otherwise last for ever with the assistant waiting beside
// it, still sent.
//
// Not for: choosing the nearest fight, following a fighter that moves (the destination is taken
// once, when sent), or the guard's haptics and tutorial arrow. The assistant stays sent until it
// breaks up some fight by touching it, even when the guard got there first.
// Hidden until hired, it does nothing; its first start (the hire, or the start-up showing a stored
// hire) begins the watch. Hidden again, its routines end and do not come back.
// Needs NpcManager for the watch; an Animator and a NavAgent on its own object (fetched on start;
// without them it logs once and does what it can). Per frame: one float parameter, no allocation.
#pragma once

#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace cb {
class Animator;
class NavAgent;
}  // namespace cb

namespace cb::game {

class NpcPrisoner;

class FgihtAssistant : public ComponentT<FgihtAssistant> {
 public:
  static constexpr std::string_view kTypeName = "FgihtAssistant";
  static constexpr float kCheckSeconds = 2.0f;  // between two passes of the watch [s]
  static constexpr float kFightSeconds = 1.7f;  // from the hit to the fighter standing up [s]

  Ref<Animator> animator;   // fetched on start
  Ref<NavAgent> navAgent;   // fetched on start
  float moveSpeed = 0.0f;   // given to the agent on start [m/s]; set in the scene
  bool checkAgain = false;  // free to be sent to the next fight

  // The watch: every 2 s, for as long as the assistant exists.
  Routine CheckPrisoners();
  // Walks to the fight that began last, as it stands now; ends a frame later.
  Routine GoToResolve();
  // Hits `trigger` if nobody did yet, and sends it back to its activity 1.7 s later.
  Routine FightResolve(Ref<NpcPrisoner> trigger);

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
};

}  // namespace cb::game
