// A restored cell's inmates taken out and sent to work by the headless runner on the jailing
// fixture: the timeline's expectations hold and two runs print the same.
#include <gtest/gtest.h>

#include <string>

#include "app/sim/sim.h"
#include "tests/game/timeline_play.h"

namespace cb::test {
namespace {

TEST(JailTimeline, ARestoredCellIsTakenOutAndSentToWorkTheSameEveryRun) {
  const ScratchDir first, second;
  const Played a = PlayTimeline(first, "jail.yaml", "jail_round.yaml", 25.0);
  const Played b = PlayTimeline(second, "jail.yaml", "jail_round.yaml", 25.0);
  ASSERT_EQ(a.status, sim::kExitDone) << a.out << a.err;
  EXPECT_EQ(a.out.find("\"expect\""), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("\"/Managers:NpcManager.stones.count\": 8"), std::string::npos) << a.out;
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace cb::test
