// WorkTrigger: the data of a spot zone that inmates walk into. On a work spot (tag "Worktrigger")
// only `type` is read, and the spot's children are the places where its mined stones land, in
// order; on a rest spot (tag "RestTrigger") only `serial` is read, and it must equal the spot's
// index in its rest-spot array of NpcManager. Plain data: no behaviour of its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/component.h"

namespace cb::game {

class WorkTrigger : public ComponentT<WorkTrigger> {
 public:
  static constexpr std::string_view kTypeName = "WorkTrigger";

  // The stone a work spot yields. A blue-gem spot works exactly like a green-gem one.
  enum class Type : int32_t { COAL = 0, GREEN_GEM = 1, BLUE_GEM = 2 };

  Type type = Type::COAL;  // set in the scene
  int32_t serial = 0;      // a rest spot's number; set in the scene
};

}  // namespace cb::game
