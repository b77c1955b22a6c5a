// The bus driven by the headless runner on the inmates' fixture: the timeline's expectations hold
// and two runs print the same.
#include <gtest/gtest.h>

#include <string>

#include "app/sim/sim.h"
#include "tests/game/timeline_play.h"

namespace cb::test {
namespace {

TEST(InmatesTimeline, TheGateCallsOneBusAndEveryRunIsTheSame) {
  const ScratchDir first, second;
  const Played a = PlayTimeline(first, "inmates.yaml", "inmates_bus.yaml", 7.0);
  const Played b = PlayTimeline(second, "inmates.yaml", "inmates_bus.yaml", 7.0);
  ASSERT_EQ(a.status, sim::kExitDone) << a.out << a.err;
  EXPECT_EQ(a.out.find("\"expect\""), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("\"/Managers:NpcManager.bus\": \"/Bus\""), std::string::npos) << a.out;
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace cb::test
