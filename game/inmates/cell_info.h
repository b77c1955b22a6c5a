// CellInfo: a prison cell for two inmates: its laying places, the standing places in front of its
// door, the door and the label shown when the cell is full. Inmates (the "Lay" zone inside) and the
// guard (the "PrisonDoor" zone) find it on the zone's object or its parents and change its fields
// directly; this component itself only restores the inmates of a bought cell.
//
// On start it sets canOpen and, 1 s later (a delayed call by name), runs CheckStatus once: when the
// Unlockable on the cell or its nearest parent says the cell is bought, two rested inmates are
// made at the standing places, so a restarted game finds every bought cell full and ready to work
// whatever its inmates were doing when the game stopped. A cell bought during play gets nothing
// from it. The door's preset tweens are reached both through `door` and as the first PresetTween
// below the cell's first child; the scene makes the two the same door.
// Not for: jailing or taking inmates out (the guard's and the prison assistant's).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {
class PresetTween;
}

namespace cb::game {

class AiController;

class CellInfo : public ComponentT<CellInfo> {
 public:
  static constexpr std::string_view kTypeName = "CellInfo";
  // Both the guard's jailing and the test for a full cell count two, whatever `capacity` says.
  static constexpr int kInmatesPerCell = 2;

  int32_t current = 0;      // the next laying place, and the inmate the guard checks at the door
  int32_t capacity = 0;     // read by the prison assistant; set in the scene
  int32_t cellNum = 0;      // copied into each jailed inmate's assignedCell; set in the scene
  bool isFull = false;      // holds its two inmates
  Ref<GameObject> maxText;  // the label over a full cell
  std::vector<Ref<AiController>> prisoner;  // in the order they were put in; may hold dead ones
  std::vector<Ref<Transform>> layingPos;    // two laying places (position and facing)
  std::vector<Ref<Transform>> readyPos;     // two standing places in front of the door
  Ref<Transform> layTrigger;                // inside the "Lay" zone: where a jailed inmate goes
  Ref<GameObject> door;                     // carries the preset tweens "Open" and "Close"
  bool canOpen = false;                     // the guard's arrival may open the door
  int32_t counter = 0;                      // read by nothing

  // Restores the two inmates of a bought cell (see the header); nothing for a cell not bought.
  void CheckStatus();
  // The first PresetTween below the cell's first child (the door's "Close" goes through it).
  PresetTween* FirstChildDoor() const;

  void Start() override;

 private:
  void RestoreInmate(int index);
};

}  // namespace cb::game
