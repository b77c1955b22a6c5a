// BuyTrigger: a buy zone on the floor. The guard's controller decides when a purchase starts
// (a balance strictly greater than `price`) and then calls UnlockFunc.
// The zone carries its price and accepts the call; UnlockFunc itself does nothing, so the
// guard stays DROPPING (throwing notes) after a purchase start until something else sets its state.
#pragma once

#include <string_view>

#include "platform/core/component.h"

namespace cb::game {

class BuyTrigger : public ComponentT<BuyTrigger> {
 public:
  static constexpr std::string_view kTypeName = "BuyTrigger";

  int price = 0;  // cash; set in the scene

  void UnlockFunc();
};

}  // namespace cb::game
