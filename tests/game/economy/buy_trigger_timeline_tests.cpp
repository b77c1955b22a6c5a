// Buy zones driven by the headless runner on their own fixture (scenes/buy_zones.yaml): a whole
// purchase with a restart, and a power cut in the middle of one followed by the next start on the
// same save.
#include <gtest/gtest.h>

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

Played Play(const ScratchDir& dir, const char* timeline, double until) {
  sim::SimOptions o;
  o.scene = GameFixturePath("scenes/buy_zones.yaml");
  o.save = dir.File("save.db");
  o.timeline = GameFixturePath(std::string("timelines/") + timeline);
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

void ExpectMet(const Played& p) {
  EXPECT_EQ(p.status, sim::kExitDone) << p.out << p.err;
  EXPECT_EQ(p.out.find("\"expect\""), std::string::npos) << p.out;
}

TEST(BuyZoneTimelines, APurchaseSurvivesARestart) {
  const ScratchDir dir;
  const Played p = Play(dir, "buy_zone_purchase.yaml", 3);
  ExpectMet(p);
  EXPECT_NE(p.err.find("BoughtStoneMachine"), std::string::npos) << p.err;
}

TEST(BuyZoneTimelines, APowerCutMidPurchaseLeavesTheZoneToBuyAgain) {
  const ScratchDir dir;
  const Played cut = Play(dir, "buy_zone_power_cut.yaml", 2);
  ExpectMet(cut);
  ExpectMet(Play(dir, "buy_zone_after_power_cut.yaml", 2.5));
}

}  // namespace
}  // namespace cb::test
