// Unlockable: one group of the scene whose content is bought once and stays bought. Its unlock
// flag is the settings-store int under the group's own object name (1: bought), read on creation
// and applied on start; a purchase during play shows its content itself, so the flag only
// matters from the next start on.
// The group's layer and tag say what its children are:
//   layer 11 (kBuyZoneLayer): the first child is the buy zone, shown until bought;
//   any other layer: the first child is the content, shown once bought;
//   tag "Level2": once bought, every child is shown.
// Any stored value other than 1 counts as not bought. A buy-zone holder's flag is written when
// the payment starts and its content's only when the purchase completes, so a holder flagged 1
// counts as bought only if the content its zone sells (the zone's BuyTrigger) is flagged 1 too,
// or if the zone names no content: a game closed in between shows the zone again.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/component.h"

namespace cb::game {

class Unlockable : public ComponentT<Unlockable> {
 public:
  static constexpr std::string_view kTypeName = "Unlockable";
  static constexpr int kBuyZoneLayer = 11;

  int prefValue = 0;  // the flag as read on creation

  // Shows or hides the children for prefValue (see the header).
  void CheckValue();
  // Stores `value` under `objectName` (the argument, not this group's name).
  void SetPref(const std::string& objectName, int value);

  void Awake() override;
  void Start() override;

 private:
  // prefValue is 1 and, for a buy-zone holder, the zone's content was stored too.
  bool Bought(const GameObject* first) const;
};

}  // namespace cb::game
