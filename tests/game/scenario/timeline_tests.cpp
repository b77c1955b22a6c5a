// The level fixture driven by the headless runner: each timeline's expectations must hold, and
// the same timeline gives the same output on every run.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "app/sim/sim.h"
#include "tests/game/timeline_play.h"

namespace cb::test {
namespace {

// Fixes the scene to the fixture level, so the cases below differ only in timeline and length. The
// caller owns the scratch directory, which lets a test choose between a shared and a fresh one.
Played Play(const ScratchDir& dir, const char* timeline, double until) {
  return PlayTimeline(dir, "level.yaml", timeline, until);
}

struct TimelineCase {
  const char* file;
  double until;  // seconds
};
void PrintTo(const TimelineCase& c, std::ostream* os) {
  *os << c.file;
}

class Timelines : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(Timelines, MeetTheirExpectations) {
  const ScratchDir dir;
  ExpectAllMet(Play(dir, GetParam().file, GetParam().until));
}

INSTANTIATE_TEST_SUITE_P(Level, Timelines,
                         ::testing::Values(TimelineCase{"cash_counter.yaml", 1.5},
                                           TimelineCase{"manager_zone.yaml", 2.5},
                                           TimelineCase{"buy_area_equal_price.yaml", 3.5},
                                           TimelineCase{"buy_area_purchase.yaml", 2},
                                           TimelineCase{"red_alert.yaml", 5.5},
                                           TimelineCase{"objective_once.yaml", 7},
                                           TimelineCase{"joystick.yaml", 2}),
                         [](const auto& p) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so the extension is cut at the first dot:
                           // "cash_counter.yaml" becomes "cash_counter". Two files that differ
                           // only after that dot would clash.
                           std::string name = p.param.file;
                           return name.substr(0, name.find('.'));
                         });

TEST(TimelineRuns, AreTheSameEveryTime) {
  // Each run gets its own directory, so nothing the first one writes there can affect the second.
  const ScratchDir first, second;
  const Played a = Play(first, "collect_anim.yaml", 4.5);
  const Played b = Play(second, "collect_anim.yaml", 4.5);
  // Comes before the comparison because two runs that failed in the same way would also give equal
  // output.
  ASSERT_EQ(a.status, sim::kExitDone) << a.err;
  EXPECT_NE(a.out.find("\"/CollectFx:CollectAnim.templatesReference.count\": 1"), std::string::npos)
      << a.out;
  EXPECT_NE(a.out.find("\"/Hud/Icons/CashIcon:GameObject.activeSelf\": null"), std::string::npos)
      << "the icon is gone after its flight\n"
      << a.out;
  // Compares the whole output, so a value that differs between runs, such as a wall-clock time,
  // would fail here if printed.
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace cb::test
