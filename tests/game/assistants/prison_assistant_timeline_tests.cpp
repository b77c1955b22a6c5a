// The prison assistant hired at the panel, restored by a restart and receiving a bus of two, played
// by the headless runner: the timeline's expectations hold and two runs print the same.
#include <gtest/gtest.h>

#include <string>

#include "app/sim/sim.h"
#include "tests/game/timeline_play.h"

namespace cb::test {
namespace {

Played PlayBatch(const ScratchDir& dir) {
  return PlayTimeline(dir, "prison_assistant.yaml", "prison_assistant.yaml", 26.0);
}

TEST(PrisonAssistantTimeline, AHiredAssistantJailsABusOfTwoAfterARestartTheSameEveryRun) {
  const ScratchDir first, second;
  const Played a = PlayBatch(first);
  const Played b = PlayBatch(second);
  ASSERT_EQ(a.status, sim::kExitDone) << a.out << a.err;
  EXPECT_EQ(a.out.find("\"expect\""), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("\"/PrisonAsstGroup/PrisonAsst:PrisonAssistant.currentCell\": 1"),
            std::string::npos)
      << a.out;
  ASSERT_NE(a.err.find("Reached"), std::string::npos) << a.err;
  EXPECT_EQ(a.err.find("Reached"), a.err.rfind("Reached")) << "one batch, completed once";
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace cb::test
