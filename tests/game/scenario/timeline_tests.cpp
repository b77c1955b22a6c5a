// The level fixture driven by the headless runner: each timeline's expectations must hold, and
// the same timeline gives the same output on every run.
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

Played Play(const ScratchDir& dir, const std::string& timeline, double until) {
  sim::SimOptions o;
  o.scene = GameFixturePath("scenes/level.yaml");
  o.save = dir.File("save.db");
  o.timeline = GameFixturePath("timelines/" + timeline);
  o.until = until;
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
  const Played p = Play(dir, GetParam().file, GetParam().until);
  EXPECT_EQ(p.status, sim::kExitDone) << p.out << p.err;
  EXPECT_EQ(p.out.find("\"expect\""), std::string::npos) << p.out;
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
                           std::string name = p.param.file;
                           return name.substr(0, name.find('.'));
                         });

TEST(TimelineRuns, AreTheSameEveryTime) {
  const ScratchDir first, second;
  const Played a = Play(first, "collect_anim.yaml", 4.5);
  const Played b = Play(second, "collect_anim.yaml", 4.5);
  ASSERT_EQ(a.status, sim::kExitDone) << a.err;
  EXPECT_NE(a.out.find("\"/CollectFx:CollectAnim.templatesReference.count\": 1"), std::string::npos)
      << a.out;
  EXPECT_NE(a.out.find("\"/Hud/Icons/CashIcon:GameObject.activeSelf\": null"), std::string::npos)
      << "the icon is gone after its flight\n"
      << a.out;
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace cb::test
