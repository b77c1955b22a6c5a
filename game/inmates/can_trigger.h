// CanTrigger: the re-arm flag on the zone that opens the upgrade panel. The guard opens the
// panel only while it is set, clears it on entering and sets it again on leaving, so the panel
// opens once per visit. Plain data: no behaviour of its own.
#pragma once

#include <string_view>

#include "platform/core/component.h"

namespace cb::game {

class CanTrigger : public ComponentT<CanTrigger> {
 public:
  static constexpr std::string_view kTypeName = "CanTrigger";

  bool canTrigger = false;  // the scene arms it
};

}  // namespace cb::game
