// The HUD collect animation: icons spawn around the parent, scatter, fly to the counter and go.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "game/economy/collect_anim.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

using game::CollectAnim;

class CollectAnimTest : public GameTest {
 protected:
  void SetUp() override {
    MarkAnnounced(0);
    Load();
    Run(0.1f);
  }
  CollectAnim& anim() { return Get<CollectAnim>("/CollectFx"); }
  int icons() {
    int n = 0;
    for (const GameObject* o : Object("/Hud/Icons").children()) n += !o->destroyed();
    return n;
  }
};

class Variants : public CollectAnimTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Variants, OneIconSpawnsNearTheParentFliesToTheCounterAndGoes) {
  anim().isCanvasCamera = GetParam();
  anim().ShowAnim();
  ASSERT_EQ(anim().templatesReference.size(), 1u);
  Ref<GameObject> icon = anim().templatesReference[0];
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->parent(), &Object("/Hud/Icons"));
  const glm::vec3 spawn = icon->transform().localPosition();
  EXPECT_LE(glm::length(spawn), 2.0f + 1e-4f);
  EXPECT_EQ(spawn.z, 0.0f);

  const glm::vec3 counter = Object("/Hud/CashIcon").transform().position();
  const glm::vec2 centre(0, 300);  // the component's own object
  float lastDistance = 1e9f;
  double goneAt = -1;
  const double start = world().timeExact();
  while (world().timeExact() - start < 4.0) {
    Run(1.0f / 60.0f);
    if (!icon) {
      goneAt = world().timeExact() - start;
      break;
    }
    const glm::vec3 at = icon->transform().position();
    lastDistance = glm::distance(at, counter);
    if (world().timeExact() - start < 0.5) {
      // Scatter (which settles within a second, often earlier): between the spawn point (200
      // below the component) and a point within 200 of it, so never further than 200 from it
      // (give or take the spawn disc).
      EXPECT_LE(glm::distance(glm::vec2(at), centre), 202.5f) << "t " << world().time();
    }
    if (!GetParam()) {
      EXPECT_EQ(at.z, 0.0f) << "the flat variant keeps to z = 0";
    }
  }
  // Up to 0.2 s of start delay, up to 1 s of scatter, then 2 s of flight.
  EXPECT_GE(goneAt, 2.5);
  EXPECT_LE(goneAt, 3.3);
  EXPECT_LT(lastDistance, 1.0f) << "it ended at the counter";
  EXPECT_EQ(icons(), 0);
}

INSTANTIATE_TEST_SUITE_P(CollectAnim, Variants, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "CameraSpace" : "Flat"; });

TEST_F(CollectAnimTest, NoItemsCreatesNothingAndEmptiesTheLatestList) {
  anim().ShowAnim();
  anim().noOfItemsToGenerate = 0;
  anim().ShowAnim();
  EXPECT_TRUE(anim().templatesReference.empty());
  EXPECT_EQ(icons(), 1) << "the earlier play goes on";
}

TEST_F(CollectAnimTest, FivePlaysInOneFrameMakeFiveIndependentSets) {
  anim().noOfItemsToGenerate = 3;
  for (int i = 0; i < 5; ++i) anim().ShowAnim();
  EXPECT_EQ(icons(), 15);
  EXPECT_EQ(anim().templatesReference.size(), 3u) << "only the latest play's icons";
  Run(3.5f);
  EXPECT_EQ(icons(), 0);
}

// A damaged scene asking for two billion icons gets a hundred a play, and one line saying so.
TEST_F(CollectAnimTest, AHugeCountIsCutToAHundredIconsAndSaidOnce) {
  anim().noOfItemsToGenerate = 2000000000;
  LogCapture log;
  anim().ShowAnim();
  anim().ShowAnim();
  EXPECT_EQ(icons(), 200);
  EXPECT_EQ(anim().templatesReference.size(), 100u);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(
      log.Contains("/CollectFx: CollectAnim's noOfItemsToGenerate 2000000000 is more "
                   "than 100 icons; 100 are shown"));
}

TEST_F(CollectAnimTest, KeyAPlaysOnceInTheFrameItWentDown) {
  input.PressKey(Key::A);
  StepFrames(world(), 1);
  input.BeginFrame();
  Run(0.1f);
  EXPECT_EQ(icons(), 1);
}

TEST_F(CollectAnimTest, AMissingIconTemplateIsSaidAndNothingSpawns) {
  anim().itemTemplate = nullptr;
  LogCapture log;
  anim().ShowAnim();
  EXPECT_EQ(icons(), 0);
  EXPECT_TRUE(log.Contains("/CollectFx: CollectAnim has no itemTemplate; nothing to show"));
}

}  // namespace
}  // namespace cb::test
