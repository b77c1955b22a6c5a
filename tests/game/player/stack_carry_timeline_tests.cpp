// Stones and a hit driven by the headless runner on scenes/stack.yaml: the timeline's expectations
// hold.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/timeline_play.h"

namespace cb::test {
namespace {

TEST(StackCarryTimeline, StonesToCashAndAHitMeetTheirExpectations) {
  const ScratchDir dir;
  ExpectAllMet(PlayTimeline(dir, "stack.yaml", "stack_stones.yaml", 3.7));
}

}  // namespace
}  // namespace cb::test
