// The yard's fight cycle driven by the headless runner on its fixture: the timeline's
// expectations hold and two runs print the same.
#include <gtest/gtest.h>

#include <string>

#include "app/sim/sim.h"
#include "tests/game/timeline_play.h"

namespace cb::test {
namespace {

TEST(YardTimeline, TheFightCycleMeetsItsExpectationsAndEveryRunIsTheSame) {
  const ScratchDir first, second;
  const Played a = PlayTimeline(first, "yard.yaml", "yard_fight.yaml", 137.0);
  const Played b = PlayTimeline(second, "yard.yaml", "yard_fight.yaml", 137.0);
  ASSERT_EQ(a.status, sim::kExitDone) << a.out << a.err;
  EXPECT_EQ(a.out.find("\"expect\""), std::string::npos) << a.out;
  // The fights in the order they began; the broken-up one leaves the others in place.
  EXPECT_NE(a.out.find("\"/Managers:NpcManager.fightingPrisoners\": [\"/Loner\", \"/GymGuy\", "
                       "\"/LunchGuy\"]"),
            std::string::npos)
      << a.out;
  EXPECT_NE(a.out.find("\"/Managers:NpcManager.fightingPrisoners\": [\"/Loner\", \"/LunchGuy\"]"),
            std::string::npos)
      << a.out;
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace cb::test
