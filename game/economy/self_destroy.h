// SelfDestroy: removes its object `timer` seconds of game time after it starts, for one-shot
// effects. A timer of 0 (or less) removes it at the end of the frame in which it starts.
// Nothing else calls it; a template copy counts from the copy's own start.
#pragma once

#include <string_view>

#include "platform/core/component.h"

namespace cb::game {

class SelfDestroy : public ComponentT<SelfDestroy> {
 public:
  static constexpr std::string_view kTypeName = "SelfDestroy";

  float timer = 0.0f;  // delay before removal [s]; set in the scene

  void Start() override;
};

}  // namespace cb::game
