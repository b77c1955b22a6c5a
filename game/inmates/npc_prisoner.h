// NpcPrisoner: the yard inmate. It lives at one activity, chosen by its own object's tag, and
// every 120 s walks to the fight area and fights until somebody breaks the fight up:
//
//   "GymGuy"    walks to gymArea and squats with barBell on entering the "Exercise" zone
//   "LunchGuy"  walks to lunchArea, and on entering the "Lunch" zone slides onto the seat
//               lunchAreaPos (0.2 s) and sits once it has turned to face the table
//   any other   stands where it is between fights
//
// The clock. `timer` counts down by the frame time from the start on (and keeps falling below 0
// during a fight); when it is <= 0 and `checkTimer` is armed, the inmate heads for fightArea and
// fights on entering a "Fight" zone. GoToDestination sends it back to its activity, re-arms the
// timer at 120 s and takes it off NpcManager's fightingPrisoners; the start calls it once (after
// CheckTimer's first pass, so no fight begins on start). The first fight after NpcManager's
// changeCameraOnce was set (its start, and every lunch inmate heading back to its table) sounds
// the HUD's red alert and shows the manager's fightCamera, which every fight hides 2 s after it
// began.
//
// Breaking a fight up belongs to the guard and the fight assistant: they find this component
// through the inmate's child zone tagged "FightTrigger", act only while canBeHit is set, clear it,
// clear "Fight", fire "Fall" on `animator` and call GoToDestination 1.7 s later. Nothing here ends
// a fight by itself.
//
// Zone events reach this component through the inmate's rigid body, from its own collider and
// from the "FightTrigger" zone alike, so every handler tests and clears its flag first. Staying in
// a "Fight" zone with canFight set counts as entering it: an inmate that never left the fight
// area (one with no activity stands there after its first fight) still fights every 120 s.
// The fight clip's events call PunchFunc, which shows both punchParticles (and plays again a
// ParticleSystem on one already shown); GoToDestination hides them, so a fight's effects end
// with it.
// Per frame: the two clock routines poll and allocate nothing; each inmate's start makes room for
// one more in NpcManager's fightingPrisoners, so a fight allocates nothing either. Needs
// NpcManager; the HUD is used when present. A hidden inmate's clocks end with its routines and do
// not come back when it is shown again.
#pragma once

#include <array>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace cb {
class Animator;
class NavAgent;
class RigidBody;
}  // namespace cb

namespace cb::game {

class NpcPrisoner : public ComponentT<NpcPrisoner> {
 public:
  static constexpr std::string_view kTypeName = "NpcPrisoner";
  static constexpr float kFightInterval = 120.0f;     // from GoToDestination to the next walk [s]
  static constexpr float kFightCameraSeconds = 2.0f;  // the fight camera stays this long [s]
  static constexpr float kSeatSeconds = 0.2f;         // onto the seat and turning to it [s]

  Ref<Animator> animator;        // fetched on start
  Ref<RigidBody> rb;             // fetched on start; no behaviour uses it
  Ref<NavAgent> navAgent;        // fetched on start
  float moveSpeed = 0.0f;        // used by nothing: the agent's own speed walks it
  Ref<GameObject> barBell;       // in the hands, shown while squatting
  Ref<GameObject> dummyBarBell;  // on its stand, shown while not squatting
  Ref<Transform> lunchAreaPos;   // the seat: position and orientation
  Ref<Transform> gymArea;        // walk target in the gym
  Ref<Transform> lunchArea;      // walk target at the lunch table
  Ref<Transform> fightArea;      // walk target for fights
  bool canGym = false;           // on the way to the gym
  bool canSit = false;           // on the way to the table
  bool canFight = false;         // on the way to a fight
  bool checkTimer = false;       // the fight timer is armed
  bool canBeHit = false;         // fighting: the guard or the fight assistant may break it up
  std::array<Ref<GameObject>, 2> punchParticles;  // punch effects
  float timer = 0.0f;                             // until the next fight [s]; counts below 0

  // Back to the activity, the timer re-armed at kFightInterval, off the fighting list.
  void GoToDestination();
  void GoToExercise();
  void GoToTable();
  // The clock: timer -= frame time, once a frame, for ever.
  Routine Countdown();
  // Once a frame, for ever: sends the inmate to a fight when the armed timer has run out.
  Routine CheckTimer();
  // The start of a fight: the alert and camera if due, canBeHit, "Fight", listed as fighting;
  // the fight camera is hidden 2 s later.
  Routine Fight();
  // From the fight clip's events.
  void PunchFunc();

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;

 private:
  void HeadForFight();
  void EnterExercise();
  void EnterLunch();
  void EnterFight();
  void SitDown(const Transform& seat);
  void WalkTo(const Ref<Transform>& target, std::string_view field);
  void LeaveFightingList();
  void SetAnim(std::string_view name, bool value);
};

}  // namespace cb::game
