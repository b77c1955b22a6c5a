// Buy zones driven by the headless runner on their own fixture (scenes/buy_zones.yaml): a whole
// purchase with a restart, and a power cut in the middle of one followed by the next start on the
// same save.
#include <gtest/gtest.h>

#include <string>

#include "app/sim/sim.h"
#include "tests/game/timeline_play.h"

namespace cb::test {
namespace {

Played Play(const ScratchDir& dir, const char* timeline, double until) {
  return PlayTimeline(dir, "buy_zones.yaml", timeline, until);
}

TEST(BuyZoneTimelines, APurchaseSurvivesARestart) {
  const ScratchDir dir;
  const Played p = Play(dir, "buy_zone_purchase.yaml", 3);
  ExpectAllMet(p);
  EXPECT_NE(p.err.find("BoughtStoneMachine"), std::string::npos) << p.err;
}

TEST(BuyZoneTimelines, APowerCutMidPurchaseLeavesTheZoneToBuyAgain) {
  const ScratchDir dir;
  const Played cut = Play(dir, "buy_zone_power_cut.yaml", 2);
  ExpectAllMet(cut);
  ExpectAllMet(Play(dir, "buy_zone_after_power_cut.yaml", 2.5));
}

}  // namespace
}  // namespace cb::test
