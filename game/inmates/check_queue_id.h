// CheckQueueId: the number of one waiting spot in front of the prison, on the spot's zone (tag
// "QueueTrigger"). It must equal the spot's index in NpcManager's queuePositions; an inmate marks
// itself arrived in the zone whose id equals its own (unwrapped) queue number. Plain data.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/component.h"

namespace cb::game {

class CheckQueueId : public ComponentT<CheckQueueId> {
 public:
  static constexpr std::string_view kTypeName = "CheckQueueId";

  int32_t id = 0;  // set in the scene
};

}  // namespace cb::game
