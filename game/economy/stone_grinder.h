// StoneGrinder: the machine that turns delivered stone into cash notes on a pile beside it, and
// pays the pile out when the guard walks into it.
//
// The grinder takes no stone itself. A deliverer (the guard's stone stack, the stone-collect
// assistant) carries each stone to startPos, then into endPos, destroys it and starts one
// LoadMoney on this grinder; the guard's delivery also shakes shakeObject. Those paths are the
// deliverers' own; the grinder only offers the points.
//
// LoadMoney makes one note, a copy of `money`, at SpawnPos and jumps it in 0.2 s onto slot
// currentPos mod positions.size(). A note is in cashObjects from the moment it is made, but counts
// (totalCashGenerated += 1, currentPos += 1) only when its jump lands, so notes made within 0.2 s
// of each other aim at the same slot, and once every slot is used the pile grows on the first ones:
// each round over the slots lands layerHeight higher, so the notes stack visibly.
//
// CashPicked (the guard's stack controller, on entering the "StoneMoney" zone on this object or a
// child) sends every note in cashObjects, landed or still jumping, onto the guard, where each one
// vanishes after a short flight; plays one collect animation per note; pays
// cashValue × totalCashGenerated through UiManager::Cash (which stores the balance); and starts
// the pile afresh; a pile that pays something plays collectParticles (a sparkle). A note still in
// the air is not paid then: its landing counts towards the next collection. An empty pile pays
// nothing and resets nothing (only totalCash is recomputed).
//
// Not for: carrying stone, the shake, or the pile's zone (the scene's). Nothing is stored: notes
// on the pile when the game closes are lost. Callbacks of a note's tweens die with the note.
// Limits: the scene must give at least one slot; a grinder without slots, SpawnPos or a note
// template says so in the log and makes no note.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace cb {
class ParticleSystem;
}  // namespace cb

namespace cb::game {

class StoneGrinder : public ComponentT<StoneGrinder> {
 public:
  static constexpr std::string_view kTypeName = "StoneGrinder";

  Ref<Transform> startPos;                   // the mouth: a delivered stone jumps here first
  Ref<Transform> endPos;                     // inside: the stone then moves here and is destroyed
  Ref<Transform> SpawnPos;                   // where each new note is made
  Ref<GameObject> money;                     // the note template
  std::vector<Ref<Transform>> positions;     // the pile's slots, in filling order; at least one
  int32_t currentPos = 0;                    // the next slot to fill (wraps over positions)
  std::vector<Ref<GameObject>> cashObjects;  // notes on the pile or jumping onto it, oldest first
  Ref<GameObject> shakeObject;               // shaken by the guard's deliveries
  int32_t cashValue = 0;                     // cash per note
  int32_t totalCash = 0;                     // what the latest collection paid (or would have)
  int32_t totalCashGenerated = 0;            // notes landed since the latest collection
  float layerHeight = 0.0f;                  // [m] each round over the slots lands this higher
  Ref<ParticleSystem> collectParticles;      // played when the pile is collected; optional

  // Starts LoadMoney (the by-name form).
  void CashGen();
  // One note: made now, lands 0.2 s later; the routine ends on the next frame.
  Routine LoadMoney();
  // Pays the pile to the guard and empties it (see above).
  void CashPicked();

 private:
  // Where note number `currentPos` lands; false when the scene gave no slot.
  bool NextSlot(glm::vec3& at) const;
  void SendToGuard(GameObject& note, GameObject* guard);
  // Keeps the grinder's rumble going until kRumbleSeconds after the latest note.
  Routine Rumble();

  double rumbleEnds_ = 0.0;  // game time [s]
  bool rumbling_ = false;
};

}  // namespace cb::game
