// The default level (scenes/prison.yaml): it starts with nothing to complain about, its buy zones
// sell what they say and keep it over a restart, its upgrade buttons reach the upgrades, each
// assistant hired at the panel comes out and does its job (and comes back at the next start), the
// second rack is paid off at its till over two visits, and the first loop
// (timelines/prison_first_loop.yaml) plays through it as a player would walk it, as does the
// autoplay that scripts/play runs (scenes/prison-play.yaml).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "app/sim/sim.h"
#include "game/assistants/fight_assistant.h"
#include "game/assistants/prison_assistant.h"
#include "game/assistants/stone_collect_asst.h"
#include "game/economy/buy_trigger.h"
#include "game/economy/generate_script.h"
#include "game/economy/stone_grinder.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "game/state/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_elements.h"
#include "tests/game/game_fixture.h"
#include "tests/game/timeline_play.h"
#include "tests/support/full_disk.h"

namespace cb::test {
namespace {

using game::BuyTrigger;
using game::CellInfo;
using game::FgihtAssistant;
using game::GenerateScript;
using game::NpcManager;
using game::NpcPrisoner;
using game::PrisonAssistant;
using game::StoneCollectAsst;
using game::StoneGrinder;
using game::UiManager;

// The level lives with the game's scenes, not with the test fixtures.
constexpr std::string_view kLevel = "../../../scenes/prison.yaml";  // from tests/game/scenes
constexpr int32_t kStartingCash = 0;
constexpr float kPurchase = 1.2f;  // the purchase's second and a few frames

// What the level may say while it plays: the mesh builds and the game's own progress lines.
// Anything else is a complaint about the scene (a missing reference, a misplaced zone).
bool IsProgressLine(std::string_view line) {
  static constexpr std::array<std::string_view, 15> kLines{"Jail Funtion Called",
                                                           "Jail Time",
                                                           "Going Home",
                                                           "10th Objective Called.",
                                                           "Calling",
                                                           "Work Called",
                                                           "Taking Rest",
                                                           "Stone Calling",
                                                           "Not Available",
                                                           "Prisoner Hit",
                                                           "BoughtStoneMachine",
                                                           "Reached",
                                                           "MOVING",
                                                           "Checking",
                                                           "Prisoner Hit"};
  if (line.starts_with("Navigation mesh built in ")) return true;
  if (line.ends_with(" Work")) return true;  // a work-stamina upgrade: "<level> Work"
  for (std::string_view known : kLines)
    if (line == known) return true;
  return false;
}

void ExpectOnlyProgressLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) EXPECT_TRUE(IsProgressLine(line)) << line;
}

size_t MeshBuilds(const std::vector<std::string>& lines) {
  size_t builds = 0;
  for (const std::string& line : lines) builds += line.starts_with("Navigation mesh built in ");
  return builds;
}

void CollectCells(const GameObject& object, std::vector<const CellInfo*>& cells) {
  if (const CellInfo* cell = object.GetComponent<CellInfo>()) cells.push_back(cell);
  for (const GameObject* child : object.children()) CollectCells(*child, cells);
}

class PrisonLevel : public GameTest {
 protected:
  void LoadLevel() { Load(kLevel); }
  // With the assistants' posts bought: their hire buttons show on the panel.
  void LoadLevelWithPosts() {
    for (const char* post : {"PrisonPost", "FightPost", "StonePost"}) {
      store().SetInt(std::string(post) + "Zone", 1);
      store().SetInt(post, 1);
    }
    Load(kLevel);
  }
  int32_t cash() const { return UiManager::instance->cashAmount; }
  // Steps game time until `done` holds, for at most `seconds`; whether it came to hold.
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    for (float t = 0.0f; t < seconds; t += 0.1f) {
      if (done()) return true;
      Run(0.1f);
    }
    return done();
  }
  // At the desk, presses the panel's button `button` and walks away again.
  void PressAtTheDesk(std::string_view button) {
    MoveGuardTo("/UpgradeDesk");
    Run(0.4f);
    ASSERT_TRUE(Object("/Hud/UpgradePanel").activeSelf());
    EXPECT_TRUE(Get<Button>(std::string("/Hud/UpgradePanel/") + std::string(button)).Click())
        << button;
    MoveGuardHome();
  }
  // The guard buys the first two cells at their zone (bought in play, they start empty).
  void BuyFirstCells() {
    UiManager::instance->Cash(50);
    MoveGuardTo("/CellBlockAZone/BuyZone");
    Run(1.5f);
    MoveGuardHome();
    ASSERT_TRUE(Object("/CellBlockA/Cells").activeInHierarchy());
  }
  float DistanceTo(std::string_view object, std::string_view place) {
    return glm::distance(Object(object).transform().position(),
                         Object(place).transform().position());
  }
};

TEST_F(PrisonLevel, StartsWithNothingToComplainAbout) {
  const LogCapture log;
  LoadLevel();
  Run(2.5f);  // past the tutorial's first announcement and the cells' restore
  ExpectOnlyProgressLines(log.lines());
  EXPECT_EQ(MeshBuilds(log.lines()), 1u) << "hidden content must not rebuild the mesh at start";

  EXPECT_EQ(cash(), kStartingCash);
  EXPECT_EQ(Get<Label>("/Hud/CashPanel/CashText").text, "0");
  EXPECT_EQ(store().GetInt("Walk to the gate to let the new inmates in", 0), 1);
  EXPECT_TRUE(Object("/Hud/ObjectiveBoard").activeSelf());
  EXPECT_TRUE(Object("/Hud/PickPrisonerPanel").activeSelf());
  EXPECT_TRUE(NpcManager::instance->canSpawn);
  for (const char* holder : {"/CellBlockAZone", "/CellBlockBZone", "/GemMineZone", "/Level2Zone",
                             "/PrisonPostZone", "/FightPostZone", "/StonePostZone"}) {
    EXPECT_EQ(Object(holder).layer(), 11) << holder;
    EXPECT_TRUE(Object(std::string(holder) + "/BuyZone").activeSelf()) << holder;
  }
  for (const char* content :
       {"/CellBlockA/Cells", "/CellBlockB/Cells", "/GemMine/Mine", "/Level2/Wing"})
    EXPECT_FALSE(Object(content).activeInHierarchy()) << content;
}

TEST_F(PrisonLevel, AFullDiskShowsTheSaveWarningUntilAWriteGetsThrough) {
  LoadLevel();
  Run(0.1f);
  const GameObject& warning = Object("/Hud/SaveWarning");
  EXPECT_FALSE(warning.activeSelf());
  {
    const FullDisk full;
    UiManager::instance->Cash(19);
    Run(0.1f);
    EXPECT_TRUE(warning.activeInHierarchy());
    EXPECT_EQ(Get<Label>("/Hud/SaveWarning/Text").text,
              "Progress is not being saved:\nthe disk is full\nFree some disk space.");
  }
  UiManager::instance->Cash(1);
  Run(0.1f);
  EXPECT_FALSE(warning.activeSelf());
  Restart();
  Run(0.1f);
  EXPECT_EQ(cash(), kStartingCash + 20);
}

TEST_F(PrisonLevel, CellsTooDearForTheStartingCashShowTheNoMoneyPanel) {
  LoadLevel();
  Run(0.1f);
  MoveGuardTo("/CellBlockBZone/BuyZone");
  Run(0.6f);
  EXPECT_TRUE(Object("/Hud/NoMoneyPanel").activeSelf());
  EXPECT_EQ(cash(), kStartingCash);
  EXPECT_FALSE(Object("/CellBlockB/Cells").activeInHierarchy());
  Run(1.0f);
  EXPECT_FALSE(Object("/Hud/NoMoneyPanel").activeSelf());
}

TEST_F(PrisonLevel, UpgradeButtonsReachTheirUpgrades) {
  store().SetInt("Cash", 1000);
  LoadLevel();
  Run(0.1f);
  MoveGuardTo("/UpgradeDesk");
  Run(0.4f);
  ASSERT_TRUE(Object("/Hud/UpgradePanel").activeSelf());
  const LogCapture log;
  for (const char* button : {"Sleep", "Stamina", "Speed"})
    EXPECT_TRUE(Get<Button>(std::string("/Hud/UpgradePanel/") + button).Click()) << button;
  const NpcManager& npcs = *NpcManager::instance;
  EXPECT_EQ(npcs.sleepTimeCount, 1);
  EXPECT_EQ(npcs.workStaminaCount, 1);
  EXPECT_EQ(npcs.playerSpeedCount, 1);
  EXPECT_EQ(cash(), 1000 - 3 * 190);
  EXPECT_EQ(Get<Label>("/Hud/UpgradePanel/Speed/Price").text, "$240");
  EXPECT_EQ(Get<Label>("/Hud/UpgradePanel/Speed/Level").text, "x1");
  ExpectOnlyProgressLines(log.lines());
  MoveGuardHome();
  Run(0.5f);
  EXPECT_FALSE(Object("/Hud/UpgradePanel").activeSelf());
}

// ---- Buy zones: each sells its content, which stays bought; bought cells come back with two
// rested inmates each.

struct ZoneCase {
  const char* name;
  const char* zone;     // the buy zone
  const char* content;  // what it shows
  int32_t price;
  const char* bought;  // a flag stored beforehand (the wing's cells are inside the second level)
};
void PrintTo(const ZoneCase& c, std::ostream* os) {
  *os << c.zone;
}

class PrisonZones : public PrisonLevel, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(PrisonZones, SellTheirContentForGood) {
  const ZoneCase& c = GetParam();
  store().SetInt("Cash", 1000);
  if (*c.bought != '\0') store().SetInt(c.bought, 1);
  LoadLevel();
  Run(0.1f);
  ASSERT_TRUE(Object(c.zone).activeInHierarchy());
  ASSERT_FALSE(Object(c.content).activeInHierarchy());
  EXPECT_EQ(Get<Label>(std::string(c.zone) + "/Price").text, "$" + std::to_string(c.price))
      << "the price carries its currency sign";

  const LogCapture log;
  MoveGuardTo(c.zone);
  Run(kPurchase);
  EXPECT_TRUE(Object(c.content).activeInHierarchy());
  EXPECT_EQ(world().Find(c.zone), nullptr);
  EXPECT_EQ(cash(), 1000 - c.price);
  ExpectOnlyProgressLines(log.lines());

  Restart();
  Run(1.5f);
  EXPECT_FALSE(Object(c.zone).activeInHierarchy());
  const GameObject& content = Object(c.content);
  EXPECT_TRUE(content.activeInHierarchy());
  EXPECT_EQ(cash(), 1000 - c.price);
  std::vector<const CellInfo*> cells;
  CollectCells(content, cells);
  for (const CellInfo* cell : cells) {
    EXPECT_EQ(cell->prisoner.size(), 2u) << cell->gameObject().path();
    EXPECT_TRUE(cell->isFull) << cell->gameObject().path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Level, PrisonZones,
    ::testing::Values(
        ZoneCase{"CellBlockA", "/CellBlockAZone/BuyZone", "/CellBlockA/Cells", 40, ""},
        ZoneCase{"CellBlockB", "/CellBlockBZone/BuyZone", "/CellBlockB/Cells", 120, ""},
        ZoneCase{"GemMine", "/GemMineZone/BuyZone", "/GemMine/Mine", 180, ""},
        ZoneCase{"Level2", "/Level2Zone/BuyZone", "/Level2/Wing", 220, ""},
        ZoneCase{"WingCells", "/Level2/WingCellsZone/BuyZone", "/Level2/WingCells/Cells", 240,
                 "Level2"},
        // A wing cell that orders no inmates, and the wing's grinder.
        ZoneCase{"WingCell6", "/Level2/WingCell6Zone/BuyZone", "/Level2/WingCell6/Cells", 280,
                 "Level2"},
        ZoneCase{"SecondGrinder", "/Level2/SecondGrinderZone/BuyZone",
                 "/Level2/SecondGrinder/Grinder", 210, "Level2"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- The assistants: hired at the panel they come out at their homes, and a restart with the
// hires stored brings them back.

struct HireCase {
  const char* name;
  const char* button;     // under /Hud/UpgradePanel
  const char* assistant;  // the assistant's object
  const char* home;       // where it stands when it comes out
  const char* countKey;
  const char* shot;  // the hire's camera shot
};
void PrintTo(const HireCase& c, std::ostream* os) {
  *os << c.assistant;
}

class PrisonHires : public PrisonLevel, public ::testing::WithParamInterface<HireCase> {};

TEST_P(PrisonHires, ComeOutAtTheirHomesAndStayHired) {
  const HireCase& c = GetParam();
  store().SetInt("Cash", 1000);
  LoadLevelWithPosts();
  Run(0.1f);
  ASSERT_FALSE(Object(c.assistant).activeInHierarchy());

  const LogCapture log;
  PressAtTheDesk(c.button);
  const GameObject& assistant = Object(c.assistant);
  EXPECT_TRUE(assistant.activeInHierarchy());
  EXPECT_LT(DistanceTo(c.assistant, c.home), 0.5f);
  EXPECT_EQ(store().GetInt(assistant.parent()->name(), 0), 1);
  EXPECT_EQ(store().GetInt(c.countKey, 0), 1);
  EXPECT_FALSE(Object(c.shot).activeSelf()) << "the shot waits for the closing panel";
  EXPECT_FALSE(Get<Button>(std::string("/Hud/UpgradePanel/") + c.button).interactable);
  EXPECT_EQ(cash(), 1000) << "a hire takes no cash";
  Run(0.5f);
  EXPECT_FALSE(Object("/Hud/UpgradePanel").activeSelf());
  EXPECT_TRUE(Object(c.shot).activeSelf());
  Run(3.0f);
  EXPECT_FALSE(Object(c.shot).activeSelf());
  ExpectOnlyProgressLines(log.lines());

  Restart();
  Run(0.5f);
  EXPECT_TRUE(Object(c.assistant).activeInHierarchy());
  EXPECT_FALSE(Get<Button>(std::string("/Hud/UpgradePanel/") + c.button).interactable);
}

INSTANTIATE_TEST_SUITE_P(
    Level, PrisonHires,
    ::testing::Values(HireCase{"Prison", "PrisonPost/Button", "/PrisonAsstGroup/PrisonAsst",
                               "/AssistantHome1", "prisonAsstCount", "/HireShots/Prison"},
                      HireCase{"Fight", "FightPost/Button", "/FightAsstGroup/FightAsst",
                               "/AssistantHome2", "fightAsstCount", "/HireShots/Fight"},
                      HireCase{"Stone", "StonePost/Button", "/StoneAsstGroup/StoneAsst",
                               "/AssistantHome3", "stoneCollectAsstCount", "/HireShots/Stone"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PrisonLevel, TheHiredPrisonAssistantReceivesTheNextBusAndJailsIt) {
  LoadLevelWithPosts();
  Run(0.1f);
  PressAtTheDesk("PrisonPost/Button");
  const PrisonAssistant& pa = Get<PrisonAssistant>("/PrisonAsstGroup/PrisonAsst");
  EXPECT_FALSE(NpcManager::instance->canPlayerCheck) << "the hand-over is the assistant's now";
  BuyFirstCells();  // empty, and two more inmates ordered

  const LogCapture log;
  MoveGuardTo("/Gate");  // calls the bus of four
  MoveGuardHome();
  const CellInfo& cell = Get<CellInfo>("/CellBlockA/Cells/Cell1");
  ASSERT_TRUE(RunUntil([&] { return cell.prisoner.size() == 2; }, 60.0f))
      << "state " << static_cast<int>(pa.state) << ", stack " << pa.playerStack.size();
  EXPECT_TRUE(
      RunUntil([&] { return NpcManager::instance->prisoners.empty() && !pa.canLead; }, 10.0f));
  EXPECT_TRUE(cell.isFull);
  EXPECT_TRUE(pa.newlyArrived);
  EXPECT_TRUE(RunUntil(
      [&] { return DistanceTo("/PrisonAsstGroup/PrisonAsst", "/AssistantHome1") < 1.0f; }, 20.0f))
      << "back home after the batch";
  EXPECT_TRUE(RunUntil([&] { return Get<CellInfo>("/CellBlockA/Cells/Cell1").current == 1; }, 5.0f))
      << "both lay down";
  ExpectOnlyProgressLines(log.lines());
}

TEST_F(PrisonLevel, TheHiredStoneCarrierDeliversMinedStoneAndWalksHome) {
  LoadLevelWithPosts();
  Run(0.1f);
  PressAtTheDesk("StonePost/Button");
  Run(1.0f);
  EXPECT_LT(DistanceTo("/StoneAsstGroup/StoneAsst", "/AssistantHome3"), 0.5f)
      << "with no stone listed it stays at home";

  // Stone just mined at both faces, listed as a worker's would be.
  const LogCapture log;
  NpcManager& npcs = *NpcManager::instance;
  for (const char* place : {"/CoalMine/Face0/Spot/Place2", "/CoalMine/Face0/Spot/Place9",
                            "/CoalMine/Face1/Spot/Place5", "/CoalMine/Face1/Spot/Place14"}) {
    GameObject& stone = world().Instantiate(Object("@CoalStone"));
    stone.transform().SetPosition(Object(place).transform().position());
    npcs.stones.emplace_back(&stone);
  }
  const StoneGrinder& grinder = Get<StoneGrinder>("/Grinder");
  ASSERT_TRUE(RunUntil([&] { return grinder.totalCashGenerated == 4; }, 30.0f))
      << npcs.stones.size() << " stones still listed, "
      << Get<StoneCollectAsst>("/StoneAsstGroup/StoneAsst").stoneStack.size() << " carried";
  EXPECT_TRUE(npcs.stones.empty());
  EXPECT_EQ(log.Count("Stone Calling"), 4u);
  EXPECT_TRUE(RunUntil(
      [&] { return DistanceTo("/StoneAsstGroup/StoneAsst", "/AssistantHome3") < 0.5f; }, 20.0f))
      << "home again after the delivery";
  ExpectOnlyProgressLines(log.lines());
}

TEST_F(PrisonLevel, TheHiredFightAssistantBreaksUpAYardFight) {
  LoadLevelWithPosts();
  Run(0.1f);
  PressAtTheDesk("FightPost/Button");
  NpcPrisoner& gym = Get<NpcPrisoner>("/Yard/GymGuy");
  const NpcManager& npcs = *NpcManager::instance;

  const LogCapture log;
  gym.timer = 0.0f;  // its two minutes are up
  ASSERT_TRUE(RunUntil([&] { return gym.canBeHit; }, 15.0f)) << "the fight begins";
  ASSERT_TRUE(RunUntil([&] { return !gym.canBeHit; }, 20.0f)) << "the assistant hits it";
  EXPECT_TRUE(RunUntil([&] { return npcs.fightingPrisoners.empty(); }, 3.0f));
  EXPECT_TRUE(Get<FgihtAssistant>("/FightAsstGroup/FightAsst").checkAgain) << "free again";
  EXPECT_FALSE(gym.canFight);
  EXPECT_GT(gym.timer, 100.0f) << "its fight timer starts over";
  ExpectOnlyProgressLines(log.lines());
}

// ---- The second rack is sold at its till in instalments: two visits pay it off, and it stays.

TEST_F(PrisonLevel, TheSecondRackIsPaidInTwoVisitsAndStaysBought) {
  constexpr const char* kTill = "/SecondRackZone/BuyZone";
  store().SetInt("Cash", 300);
  LoadLevel();
  Run(0.1f);
  const LogCapture log;
  MoveGuardTo(kTill);
  Run(2.5f);  // 300 of 410 at 0.5 s per 100
  EXPECT_EQ(cash(), 0);
  EXPECT_EQ(Get<BuyTrigger>(kTill).price, 110);
  EXPECT_EQ(Get<Label>(std::string(kTill) + "/Price").text, "$110");
  EXPECT_FALSE(Object("/SecondRack/Rack").activeInHierarchy());
  MoveGuardHome();

  UiManager::instance->Cash(170);
  MoveGuardTo(kTill);
  Run(1.5f);
  EXPECT_EQ(cash(), 60);
  EXPECT_EQ(Get<BuyTrigger>(kTill).price, 0);
  EXPECT_TRUE(Object("/SecondRack/Rack").activeInHierarchy());
  EXPECT_EQ(store().GetInt("SecondRack", 0), 1);
  MoveGuardHome();
  ExpectOnlyProgressLines(log.lines());

  Restart();
  Run(3.0f);
  EXPECT_TRUE(Object("/SecondRack/Rack").activeInHierarchy());
  EXPECT_EQ(Get<BuyTrigger>(kTill).price, 0);
  EXPECT_EQ(cash(), 60);
  EXPECT_FALSE(Get<GenerateScript>("/SecondRack/Rack").myObjects.empty()) << "it makes clothes";
  MoveGuardTo(kTill);
  Run(1.0f);
  EXPECT_EQ(cash(), 60) << "nothing more to pay";
}

// ---- Played through the runner, walking the guard with the joystick: the first loop, the three
// hires and the prison assistant's first batch, a lone inmate's hint, and the autoplay.

// The runner's log lines, without the game time in front.
std::vector<std::string> LogLines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    const size_t text = line.find("] ");
    lines.push_back(line.starts_with('[') && text != std::string::npos ? line.substr(text + 2)
                                                                       : line);
  }
  return lines;
}

struct PlayCase {
  const char* name;
  const char* timeline;  // from tests/game/timelines
  double until;          // seconds
};
void PrintTo(const PlayCase& c, std::ostream* os) {
  *os << c.timeline;
}

class PrisonPlays : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PrisonPlays, ThroughTheFirstLoop) {
  const ScratchDir dir;
  const Played p = PlayTimeline(dir, kLevel, GetParam().timeline, GetParam().until);
  EXPECT_EQ(p.status, sim::kExitDone) << p.out << p.err;
  EXPECT_EQ(p.out.find("\"expect\""), std::string::npos) << p.out;
  EXPECT_EQ(p.out.find("\"walk\""), std::string::npos) << p.out;
  ExpectOnlyProgressLines(LogLines(p.err));
}

INSTANTIATE_TEST_SUITE_P(Level, PrisonPlays,
                         ::testing::Values(PlayCase{"FirstLoop", "prison_first_loop.yaml", 72.5},
                                           PlayCase{"Assistants", "prison_assistants.yaml", 62},
                                           PlayCase{"LoneInmate", "prison_lone_inmate.yaml", 40},
                                           PlayCase{"Autoplay", "../../../scenes/prison-play.yaml",
                                                    73}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cb::test
