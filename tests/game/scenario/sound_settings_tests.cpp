// Sound, haptics and the settings panel on the default level (scenes/prison.yaml), played by the
// headless runner with its recording services: what was heard and felt is read through the
// audio: and haptics: paths, the settings through prefs:.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/sim/sim.h"
#include "tests/game/timeline_play.h"

namespace cb::test {
namespace {

constexpr std::string_view kLevel = "../../../scenes/prison.yaml";  // from tests/game/scenes

struct SoundCase {
  const char* timeline;  // from tests/game/timelines
  double until;          // seconds
};
void PrintTo(const SoundCase& c, std::ostream* os) {
  *os << c.timeline;
}

class SoundAndSettings : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundAndSettings, MeetTheirExpectations) {
  const ScratchDir dir;
  const Played p = PlayTimeline(dir, kLevel, GetParam().timeline, GetParam().until);
  ExpectAllMet(p);
  EXPECT_EQ(p.out.find("\"walk\""), std::string::npos) << p.out;
}

INSTANTIATE_TEST_SUITE_P(Level, SoundAndSettings,
                         ::testing::Values(SoundCase{"sound_fee_purchase.yaml", 18},
                                           SoundCase{"sound_siren.yaml", 4},
                                           SoundCase{"sound_muted.yaml", 6},
                                           SoundCase{"haptics_off.yaml", 12},
                                           SoundCase{"reset_progress.yaml", 16},
                                           SoundCase{"upgrade_panel_keys.yaml", 6}),
                         [](const auto& p) {
                           std::string name = p.param.timeline;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace cb::test
