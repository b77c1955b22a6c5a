// LoneInmateHint: tells the player when a cell holds a single inmate that nobody brings a
// companion to. A cell lets its inmates out only in pairs, so such an inmate would wait for good.
//
// Every frame it looks at the scene's cells (collected once on start, bought or not): a cell is
// lonely while exactly one living inmate is listed in it and nobody is in the guard's charge
// (NpcManager's prisoners holds no living inmate: no follower and no new batch on its way). Once
// a cell has been lonely for `delay` seconds, its child named `markerName` is shown (a sign over
// the cell), and `hint` (a HUD element) with `hintText` reading `text`, where a '#' stands for
// the cell's number (the lowest-numbered lonely cell). Each is hidden again the frame the
// situation ends (a companion jailed, the inmate taken out, someone following the guard).
// The label is rewritten only when the cell it names changes, so a steady frame allocates nothing.
// Every reference is optional: a scene without markers or without the HUD element gets the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {
class Label;
}

namespace cb::game {

class CellInfo;

class LoneInmateHint : public ComponentT<LoneInmateHint> {
 public:
  static constexpr std::string_view kTypeName = "LoneInmateHint";

  Ref<GameObject> hint;  // the HUD element shown while a cell is lonely
  Ref<Label> hintText;   // its text
  std::string text = "Bring one more inmate to cell #";  // '#': the cell's number
  std::string markerName = "Alone";                      // the sign under each cell shown over it
  float delay = 2.0f;      // [s] a cell is lonely this long before it shows
  int32_t shownCell = -1;  // the cell number the hint names; -1 while hidden

  void Start() override;
  void Update() override;

 private:
  struct Watched {
    Ref<CellInfo> cell;
    Ref<GameObject> marker;
    float lonely = 0.0f;  // [s] of being lonely so far
  };
  bool Lonely(const CellInfo& cell, bool followers) const;
  void ShowHint(int32_t cellNum);

  std::vector<Watched> cells_;
};

}  // namespace cb::game
