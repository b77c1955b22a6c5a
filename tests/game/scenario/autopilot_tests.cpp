// The autopilot (app/sim/autopilot.h) on the default level: each decision case sets up a
// situation with one right next move; the runs play the level through the runner and read the
// balance report (app/sim/balance_report.h), on game time.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/sim/autopilot.h"
#include "app/sim/sim.h"
#include "app/sim/walk_driver.h"
#include "game/game_types.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "game/player/player_controller.h"
#include "game/state/ui_manager.h"
#include "platform/core/object.h"
#include "platform/scene/scene.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

using game::AiController;
using game::CellInfo;
using game::NpcManager;
using game::NpcPrisoner;
using game::PlayerController;
using sim::Task;

// Tests the autopilot's single choices and its play over minutes. The decision cases load the
// level, bend its state until one move should win, call DecideNext once and compare the task and
// the target's path. The run cases give RunSim a fresh save, a walk driver and the pilot, then
// read the files left by the report in a temporary directory. Order matters in the decision cases:
// saved values such as purchases and cash go into the store before Load, while live objects are
// changed after the 1.5 s start-up.
constexpr std::string_view kLevel = "../../../scenes/prison.yaml";  // from tests/game/scenes
constexpr const char* kLevelFile = "scenes/prison.yaml";            // from the source root

class AutopilotDecides : public GameTest {
 protected:
  // The default level with its first cells bought (restored full of rested inmates), past the
  // start-up, with no bus to call.
  void Start(bool cellsBought) {
    // Has to be stored before Load, which restores the bought cells and their inmates from it.
    if (cellsBought) store().SetInt("CellBlockA", 1);
    Load(kLevel);
    Run(1.5f);
    NoBus();
  }
  // Clears the flag on both the manager and the player, so that answering the gate does not
  // compete with the move under test.
  void NoBus() {
    NpcManager::instance->canSpawn = false;
    PlayerController::instance->canSpawn = false;
  }
  sim::Decision Next() { return sim::DecideNext(world()); }
  // Gives a readable word for a missing target, so a failed comparison prints instead of following
  // a null reference.
  std::string TargetOf(const sim::Decision& d) {
    return d.target.Get() != nullptr ? d.target.Get()->path() : std::string("nothing");
  }
};

TEST_F(AutopilotDecides, AtTheStartItAnswersTheGate) {
  // Loads the level directly instead of through Start, whose NoBus would take the gate call away.
  Load(kLevel);
  Run(1.5f);
  const sim::Decision d = Next();
  EXPECT_EQ(d.task, Task::Gate);
  EXPECT_EQ(TargetOf(d), "/Gate");
}

TEST_F(AutopilotDecides, AFightComesBeforeTheGate) {
  Load(kLevel);
  Run(1.5f);
  // Marks a fight while the gate still waits, so the result shows which of the two comes first.
  Get<NpcPrisoner>("/Yard/LunchGuy1").canBeHit = true;
  const sim::Decision d = Next();
  EXPECT_EQ(d.task, Task::Fight);
  EXPECT_EQ(TargetOf(d), "/Yard/LunchGuy1");
}

TEST_F(AutopilotDecides, RestedInmatesAreTakenOutWhileAWorkSpotIsFree) {
  Start(true);
  const sim::Decision d = Next();
  EXPECT_EQ(d.task, Task::OpenCell);
  // Both cells are full, so either door is a right answer and the test does not fix which.
  EXPECT_TRUE(TargetOf(d) == "/CellBlockA/Cells/Cell1/DoorZone" ||
              TargetOf(d) == "/CellBlockA/Cells/Cell2/DoorZone")
      << TargetOf(d);
}

TEST_F(AutopilotDecides, NoInmateIsTakenOutWithEveryWorkSpotTaken) {
  Start(true);
  NpcManager& npcs = *NpcManager::instance;
  // Working inmates at the limit mean no free spot. What the autopilot does instead is left open,
  // so only OpenCell is ruled out.
  npcs.currentWorkingCoal = npcs.workingLimitCoal;
  EXPECT_NE(Next().task, Task::OpenCell);
}

TEST_F(AutopilotDecides, AFollowerGoesToTheCellWithALoneInmateFirst) {
  Start(true);
  CellInfo& far = Get<CellInfo>("/CellBlockA/Cells/Cell1");  // west of Cell2
  CellInfo& near = Get<CellInfo>("/CellBlockA/Cells/Cell2");
  AiController* follower = far.prisoner.back().Get();
  ASSERT_NE(follower, nullptr);
  // The follower comes out of Cell1's own list, which leaves one inmate there, and current is set
  // to match. Cell2 is emptied, so a choice of Cell1 shows that the lone inmate decides.
  far.prisoner.pop_back();
  far.current = 1;  // its inmate waits for a companion
  near.prisoner.clear();
  follower->state = AiController::State::FOLLOWING;
  follower->canGoToPrison = true;
  NpcManager::instance->prisoners.emplace_back(follower);
  const sim::Decision d = Next();
  EXPECT_EQ(d.task, Task::Lead);
  EXPECT_EQ(TargetOf(d), "/CellBlockA/Cells/Cell1/DoorZone");
}

TEST_F(AutopilotDecides, TheCheapestZoneTheBalancePaysForIsBought) {
  // Stored before the level loads, so the balance is there from the start.
  store().SetInt("Cash", 130);
  Start(false);
  const sim::Decision d = Next();
  EXPECT_EQ(d.task, Task::Buy);
  EXPECT_EQ(TargetOf(d), "/CellBlockAZone/BuyZone");
  EXPECT_EQ(d.what, "CellBlockAZone");
}

TEST_F(AutopilotDecides, ABoughtPostIsHiredAtTheDesk) {
  // Zone and post are both saved as bought, but no hire is saved, which leaves the hiring as the
  // next step.
  store().SetInt("PrisonPostZone", 1);
  store().SetInt("PrisonPost", 1);
  Start(false);
  const sim::Decision d = Next();
  EXPECT_EQ(d.task, Task::Desk);
  EXPECT_EQ(TargetOf(d), "/UpgradeDesk");
  // A desk decision carries two things, the desk to walk to and the button to press there. The
  // button is asserted first because its path is read next.
  ASSERT_NE(d.button.Get(), nullptr);
  EXPECT_EQ(d.button.Get()->path(), "/Hud/UpgradePanel/PrisonPost/Button");
}

TEST_F(AutopilotDecides, ARestingWorkerIsWokenWhenACellHasRoom) {
  Start(true);
  CellInfo& cell = Get<CellInfo>("/CellBlockA/Cells/Cell1");
  AiController* worker = cell.prisoner.back().Get();
  ASSERT_NE(worker, nullptr);
  // Taking the worker off the list makes room in Cell1 and leaves him resting outside any cell.
  cell.prisoner.pop_back();
  worker->readyToWork = false;
  worker->state = AiController::State::Resting;
  NpcManager& npcs = *NpcManager::instance;
  npcs.currentWorkingCoal = npcs.workingLimitCoal;  // nobody to take out meanwhile
  // Start ran NoBus, which cleared this flag, so it has to be set again after Start.
  PlayerController::instance->canSpawn = true;      // no bus on its way
  npcs.spawnQuantity = 0;                           // and none ordered
  const sim::Decision d = Next();
  EXPECT_EQ(d.task, Task::Wake);
  EXPECT_EQ(d.target.Get(), &worker->gameObject());
}

// ---- Runs through the runner, with the report.

struct Played {
  // Stays -1 until RunSim returns, and summary stays null when no file was written.
  int status = -1;
  std::string err;
  nlohmann::json summary;
};

// Plays the level for the given game time and collects the result. The name goes into the
// directory and save paths, so two runs do not share files.
Played PlayLevel(const std::string& name, double seconds) {
  const std::string dir = ::testing::TempDir() + "autopilot_" + name;
  const std::string save = dir + ".db";
  // Removes the save of an earlier test run, since the level would otherwise go on from its
  // purchases.
  std::remove(save.c_str());
  sim::SimOptions o;
  o.scene = kLevelFile;
  o.save = save;
  o.until = seconds;
  o.registerTypes = [] {
    RegisterBuiltinTypes();
    game::RegisterGameTypes();
  };
  o.walkDriver = &sim::MakeNavWalkDriver;
  o.crashExits = false;
  o.pilot = [dir] { return sim::MakeAutopilot({dir, "prison"}); };
  Played r;
  std::ostringstream out, err;
  r.status = sim::RunSim(o, out, err);
  r.err = err.str();
  std::ifstream summary(dir + "/summary.json");
  // Parsing without exceptions turns broken JSON into a discarded value, which the callers'
  // is_object check catches together with a missing file.
  if (summary) r.summary = nlohmann::json::parse(summary, nullptr, false);
  return r;
}

// Returns the time of the first matching milestone, or -1 if there is none. The summary must be an
// object with a milestones list, so callers check it before asking.
double Milestone(const nlohmann::json& summary, std::string_view what) {
  for (const auto& m : summary["milestones"])
    if (m["kind"] == "milestone" && m["what"] == what) return m["t"].get<double>();
  return -1.0;
}

TEST(AutopilotReport, TheFirstHalfMinuteHasItsMilestonesInOrder) {
  const Played r = PlayLevel("short", 30.0);
  ASSERT_EQ(r.status, sim::kExitDone) << r.err;
  ASSERT_TRUE(r.summary.is_object()) << "no summary.json";
  const double cash = Milestone(r.summary, "first cash");
  const double gate = Milestone(r.summary, "objective 0");
  const double cells = Milestone(r.summary, "bought CellBlockA");
  const double jailed = Milestone(r.summary, "objective 5");
  // A missing milestone reads as -1 and fails here. The checks below then compare each time with
  // an earlier one, so the order is tested as a chain.
  EXPECT_GT(gate, 0.9);
  EXPECT_GT(cash, gate) << "the gate fee comes once the bus is there";
  EXPECT_GT(cells, cash) << "the first cells are bought with the gate fees";
  EXPECT_GE(jailed, cells);
  EXPECT_EQ(r.summary["firstPurchase"], cells);
  // A null entry means not reached, as is expected within 30 s.
  EXPECT_EQ(r.summary["secondLevel"], nullptr);
  EXPECT_TRUE(r.summary["stalls"].empty());
  // Thirty seconds fall within one minute, so there is a single income entry.
  EXPECT_EQ(r.summary["incomePerMinute"].size(), 1u);
  std::ifstream cashCsv(::testing::TempDir() + "autopilot_short/cash.csv");
  std::string line;
  int rows = 0;
  while (std::getline(cashCsv, line)) ++rows;
  EXPECT_EQ(rows, 1 + 31) << "a header and a sample for every second, 0 to 30";
}

// Ten minutes of the default level from a fresh save, played by the autopilot.
TEST(AutopilotPacing, TheDefaultLevelsFirstTenMinutes) {
  const Played r = PlayLevel("pacing", 600.0);
  ASSERT_EQ(r.status, sim::kExitDone) << r.err;
  const nlohmann::json& s = r.summary;
  ASSERT_TRUE(s.is_object()) << "no summary.json";
  // These limits are seconds of game time and only upper bounds, so faster play still passes.
  EXPECT_LE(s["firstCash"].get<double>(), 10.0);
  EXPECT_LE(s["firstGrinderCash"].get<double>(), 40.0);
  EXPECT_LE(s["firstPurchase"].get<double>(), 75.0);
  // Checked for null first, because reading a null as a double would throw instead of failing with
  // the message.
  ASSERT_FALSE(s["allObjectives"].is_null()) << "not all twelve objectives were announced";
  EXPECT_LE(s["allObjectives"].get<double>(), 480.0);
  ASSERT_FALSE(s["secondLevel"].is_null());
  EXPECT_LE(s["secondLevel"].get<double>(), 600.0);
  EXPECT_LE(s["longestIdle"].get<double>(), 15.0);
  // The longest wait for something new (a milestone or something the balance first pays for)
  // over the ten minutes (the report's window ends with the run): the level is paced for about a
  // minute at most.
  EXPECT_LE(s["longestNewsGapFirst15Min"].get<double>(), 70.0);
  EXPECT_TRUE(s["stalls"].empty()) << s["stalls"].dump();
  for (const char* hire : {"hire prison assistant", "hire fight assistant"}) {
    const double hired = Milestone(s, hire);
    // Above 0 rules out the -1 of a hire that never happened.
    EXPECT_GT(hired, 0.0) << hire;
    const std::string post =
        std::string(hire) == "hire prison assistant" ? "bought PrisonPost" : "bought FightPost";
    EXPECT_GE(hired, Milestone(s, post)) << hire << " comes after its post is bought";
  }
}

}  // namespace
}  // namespace cb::test
