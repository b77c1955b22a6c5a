// The grinder's pile and the small effects driven by the headless runner on their own scenes:
// each timeline's expectations hold, and the grinder's (which draws random flight delays and
// turns) gives the same output on every run.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/sim/sim.h"
#include "tests/game/timeline_play.h"

namespace cb::test {
namespace {

struct EconomyTimeline {
  const char* scene;
  const char* timeline;
  double until;  // seconds
};
void PrintTo(const EconomyTimeline& c, std::ostream* os) {
  *os << c.timeline;
}

Played Play(const ScratchDir& dir, const EconomyTimeline& c) {
  return PlayTimeline(dir, c.scene, c.timeline, c.until);
}

constexpr EconomyTimeline kGrinderPile{"grinder.yaml", "grinder_pile.yaml", 3.5};
constexpr EconomyTimeline kSmallEffects{"effects.yaml", "small_effects.yaml", 2.5};

class EconomyTimelines : public ::testing::TestWithParam<EconomyTimeline> {};

TEST_P(EconomyTimelines, MeetTheirExpectations) {
  const ScratchDir dir;
  ExpectAllMet(Play(dir, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Economy, EconomyTimelines, ::testing::Values(kGrinderPile, kSmallEffects),
                         [](const auto& p) {
                           std::string name = p.param.timeline;
                           return name.substr(0, name.find('.'));
                         });

TEST(EconomyTimelineRuns, TheGrinderPileIsTheSameEveryTime) {
  const ScratchDir first, second;
  const Played a = Play(first, kGrinderPile);
  const Played b = Play(second, kGrinderPile);
  ASSERT_EQ(a.status, sim::kExitDone) << a.out << a.err;
  EXPECT_NE(a.out.find("\"/Guard/CashNote:Transform.localPosition\""), std::string::npos) << a.out;
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace cb::test
