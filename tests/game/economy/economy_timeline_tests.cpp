// The grinder's pile and the small effects driven by the headless runner on their own scenes:
// each timeline's expectations hold, and the grinder's (which draws random flight delays and
// turns) gives the same output on every run.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "app/sim/sim.h"
#include "game/game_types.h"
#include "platform/scene/scene.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

struct Played {
  int status = -1;
  std::string out;
  std::string err;
};

struct EconomyTimeline {
  const char* scene;
  const char* timeline;
  double until;  // seconds
};
void PrintTo(const EconomyTimeline& c, std::ostream* os) {
  *os << c.timeline;
}

Played Play(const ScratchDir& dir, const EconomyTimeline& c) {
  sim::SimOptions o;
  o.scene = GameFixturePath(std::string("scenes/") + c.scene);
  o.save = dir.File("save.db");
  o.timeline = GameFixturePath(std::string("timelines/") + c.timeline);
  o.until = c.until;
  o.registerTypes = [] {
    RegisterBuiltinTypes();
    game::RegisterGameTypes();
  };
  o.crashExits = false;
  std::ostringstream out, err;
  Played p;
  p.status = sim::RunSim(o, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

constexpr EconomyTimeline kGrinderPile{"grinder.yaml", "grinder_pile.yaml", 3.5};
constexpr EconomyTimeline kSmallEffects{"effects.yaml", "small_effects.yaml", 2.5};

class EconomyTimelines : public ::testing::TestWithParam<EconomyTimeline> {};

TEST_P(EconomyTimelines, MeetTheirExpectations) {
  const ScratchDir dir;
  const Played p = Play(dir, GetParam());
  EXPECT_EQ(p.status, sim::kExitDone) << p.out << p.err;
  EXPECT_EQ(p.out.find("\"expect\""), std::string::npos) << p.out;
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
