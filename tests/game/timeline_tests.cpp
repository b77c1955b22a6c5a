// Every game timeline (tests/game/timelines) played by the headless runner on its fixture: its
// expectations hold, it prints what its row names, and a second run on a fresh save prints the
// same bytes (the grinder's flights, the stack's settled yaws, the yard's fights and the bus's
// inmates all draw from the world's seeded random).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/game/timeline_play.h"

namespace cb::test {
namespace {

struct TimelineCase {
  const char* scene;                  // in tests/game/scenes
  const char* timeline;               // in tests/game/timelines
  double until;                       // seconds
  std::vector<std::string> out = {};  // each printed (dumped) at least once
  std::vector<std::string> err = {};  // each logged exactly once
  // A second timeline played on the same save afterwards: the game's next start.
  const char* next = nullptr;
  double nextUntil = 0;
};
void PrintTo(const TimelineCase& c, std::ostream* os) {
  *os << c.timeline;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One run of the row (and of its next start) on a fresh save.
std::vector<Played> PlayRow(const TimelineCase& c) {
  const ScratchDir dir;
  std::vector<Played> runs = {PlayTimeline(dir, c.scene, c.timeline, c.until)};
  if (c.next != nullptr) runs.push_back(PlayTimeline(dir, c.scene, c.next, c.nextUntil));
  return runs;
}

class Timelines : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(Timelines, MeetTheirExpectationsTheSameEveryRun) {
  const TimelineCase& c = GetParam();
  const std::vector<Played> first = PlayRow(c);
  const std::vector<Played> second = PlayRow(c);
  for (const Played& p : first) ExpectAllMet(p);
  for (const std::string& line : c.out)
    EXPECT_NE(first[0].out.find(line), std::string::npos) << line << "\n" << first[0].out;
  for (const std::string& line : c.err) EXPECT_EQ(Count(first[0].err, line), 1u) << line;
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].out, second[i].out);
}

INSTANTIATE_TEST_SUITE_P(
    Game, Timelines,
    ::testing::Values(
        // The level fixture.
        TimelineCase{"level.yaml", "cash_counter.yaml", 1.5},
        TimelineCase{"level.yaml", "manager_zone.yaml", 2.5},
        TimelineCase{"level.yaml", "buy_area_equal_price.yaml", 3.5},
        TimelineCase{"level.yaml", "buy_area_purchase.yaml", 2},
        TimelineCase{"level.yaml", "red_alert.yaml", 5.5},
        TimelineCase{"level.yaml", "objective_once.yaml", 7},
        TimelineCase{"level.yaml", "joystick.yaml", 2},
        TimelineCase{"level.yaml",
                     "collect_anim.yaml",
                     4.5,
                     {"\"/CollectFx:CollectAnim.templatesReference.count\": 1",
                      // the icon is gone after its flight
                      "\"/Hud/Icons/CashIcon:GameObject.activeSelf\": null"}},
        // The guard's stack: clothes for a batch of two, then stones to cash and a hit.
        TimelineCase{"stack.yaml",
                     "stack_clothes.yaml",
                     3.3,
                     {"\"/Guard/Clothes:Transform.localRotation\""}},
        TimelineCase{"stack.yaml", "stack_stones.yaml", 3.7},
        // A restored cell's inmates taken out and sent to work.
        TimelineCase{
            "jail.yaml", "jail_round.yaml", 25.0, {"\"/Managers:NpcManager.stones.count\": 8"}},
        // The grinder's pile and the small effects.
        TimelineCase{"grinder.yaml",
                     "grinder_pile.yaml",
                     3.5,
                     {"\"/Guard/CashNote:Transform.localPosition\""}},
        TimelineCase{"effects.yaml", "small_effects.yaml", 2.5},
        // Buy zones: a whole purchase with a restart, and a power cut in the middle of one
        // followed by the next start on the same save.
        TimelineCase{"buy_zones.yaml", "buy_zone_purchase.yaml", 3, {}, {"BoughtStoneMachine"}},
        TimelineCase{"buy_zones.yaml",
                     "buy_zone_power_cut.yaml",
                     2,
                     {},
                     {},
                     "buy_zone_after_power_cut.yaml",
                     2.5},
        // The gate calls one bus.
        TimelineCase{
            "inmates.yaml", "inmates_bus.yaml", 7.0, {"\"/Managers:NpcManager.bus\": \"/Bus\""}},
        // The yard's fights in the order they began; the broken-up one leaves the others in place.
        TimelineCase{"yard.yaml",
                     "yard_fight.yaml",
                     137.0,
                     {"\"/Managers:NpcManager.fightingPrisoners\": [\"/Loner\", \"/GymGuy\", "
                      "\"/LunchGuy\"]",
                      "\"/Managers:NpcManager.fightingPrisoners\": [\"/Loner\", \"/LunchGuy\"]"}},
        // The prison assistant hired at the panel, restored by a restart and receiving a bus of
        // two: one batch, completed once.
        TimelineCase{"prison_assistant.yaml",
                     "prison_assistant.yaml",
                     26.0,
                     {"\"/PrisonAsstGroup/PrisonAsst:PrisonAssistant.currentCell\": 1"},
                     {"Reached"}}),
    [](const auto& p) {
      std::string name = p.param.timeline;
      return name.substr(0, name.find('.'));
    });

}  // namespace
}  // namespace cb::test
