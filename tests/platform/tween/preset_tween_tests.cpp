// Preset tweens: authored entries replayed by id from their start values.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/world.h"
#include "platform/tween/preset_tween.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

using test::StepFrames;

// Checks that a PresetTween component plays its entries on request and can replay them from the
// same start. A test adds entries to the component on a door, or on a template that is then
// instantiated, calls Restart with an id, and steps the world in frames of 1/60 s. What it then
// reads from the transform shows which start value was used. The start is captured at an entry's
// first Restart, so anything that places the object has to come before that call.
PresetTweenEntry Entry(std::string id, PresetTweenKind kind, glm::vec3 to, float duration = 0.4f) {
  PresetTweenEntry e;
  e.id = std::move(id);
  e.kind = kind;
  e.to = to;
  e.duration = duration;
  return e;
}

class PresetTweenTest : public ::testing::Test {
 protected:
  World world;
  // References initialised in declaration order: world must stay above door, and door above
  // preset.
  GameObject& door = world.CreateObject("Door");
  PresetTween& preset = door.AddComponent<PresetTween>();
  float Yaw() const { return door.transform().localEulerAngles().y; }
};

TEST_F(PresetTweenTest, RestartReplaysFromTheValueCapturedTheFirstTime) {
  preset.tweens.push_back(Entry("Open", PresetTweenKind::LocalRotate, {0, 90, 0}));
  EXPECT_EQ(preset.Restart("Open"), 1);
  StepFrames(world, 24);
  EXPECT_NEAR(Yaw(), 90.0f, 1e-3f);
  EXPECT_FALSE(preset.IsPlaying("Open"));
  // Replayed from the closed door, not from where it now stands.
  preset.Restart("Open");
  // Read before any step, so Restart itself has to put the door back.
  EXPECT_NEAR(Yaw(), 0.0f, 1e-3f);
  StepFrames(world, 12);
  EXPECT_GT(Yaw(), 10.0f);
  EXPECT_LT(Yaw(), 85.0f);
  // Restarting mid-way starts over: the end comes a whole duration after the restart.
  preset.Restart("Open");
  // The interrupted run had 12 frames left; still playing after 23 shows that its clock was reset.
  StepFrames(world, 23);
  EXPECT_TRUE(preset.IsPlaying("Open"));
  StepFrames(world, 1);
  EXPECT_FALSE(preset.IsPlaying("Open"));
  EXPECT_NEAR(Yaw(), 90.0f, 1e-3f);
}

TEST_F(PresetTweenTest, OnlyEntriesWithTheIdPlayAndAGivenFromWins) {
  // A scale of 3 is neither the given start nor the end, so reading 0 after Restart proves that
  // the entry's own from was used.
  door.transform().SetLocalScale({3, 3, 3});
  PresetTweenEntry up = Entry("ScaleUp", PresetTweenKind::Scale, {1, 1, 1}, 0.3f);
  up.hasFrom = true;
  up.from = glm::vec3(0);
  up.ease = Ease::OutBack;
  preset.tweens.push_back(up);
  preset.tweens.push_back(Entry("ScaleDown", PresetTweenKind::Scale, {0, 0, 0}, 0.3f));
  EXPECT_EQ(preset.Restart("ScaleUp"), 1);
  EXPECT_EQ(door.transform().localScale(), glm::vec3(0));
  EXPECT_FALSE(preset.IsPlaying("ScaleDown"));
  StepFrames(world, 18);
  EXPECT_EQ(door.transform().localScale(), glm::vec3(1));
  // Restart returns how many entries it started, and an unknown id gives 0.
  EXPECT_EQ(preset.Restart("Spin"), 0);
}

TEST_F(PresetTweenTest, RelativeEntriesDoNotAddUpOverRestarts) {
  door.transform().SetLocalPosition({0, 1, 0});
  PresetTweenEntry lift = Entry("Open", PresetTweenKind::LocalMove, {0, 2, 0}, 0.2f);
  lift.relative = true;
  lift.delay = 0.1f;
  preset.tweens.push_back(lift);
  for (int round = 0; round < 3; ++round) {
    preset.Restart("Open");
    StepFrames(world, 6);  // the delay holds the start
    EXPECT_EQ(door.transform().localPosition(), glm::vec3(0, 1, 0));
    StepFrames(world, 12);
    // The end is the captured 1 plus 2. Capturing the start again in every round would give 3, 5
    // and 7.
    EXPECT_EQ(door.transform().localPosition(), glm::vec3(0, 3, 0)) << "round " << round;
  }
}

TEST_F(PresetTweenTest, ACopyCapturesItsOwnStartAndLeavesTheOriginalAlone) {
  GameObject& prefab = world.CreateObject("Bus", &world.templateRoot());
  auto& authored = prefab.AddComponent<PresetTween>();
  authored.tweens.push_back(Entry("Open", PresetTweenKind::Move, {0, 0, 10}));
  GameObject& a = world.Instantiate(prefab);
  GameObject& b = world.Instantiate(prefab);
  a.transform().SetPosition({5, 0, 0});
  auto& pa = *a.GetComponent<PresetTween>();
  auto& pb = *b.GetComponent<PresetTween>();
  ASSERT_EQ(pb.tweens.size(), 1u);
  pa.Restart("Open");
  // Staggers the copies by half a duration: a ends on frame 24 while b is halfway, so neither can
  // be sharing the other's progress.
  StepFrames(world, 12);
  pb.Restart("Open");
  EXPECT_TRUE(pa.IsPlaying("Open"));
  StepFrames(world, 12);
  EXPECT_EQ(a.transform().position(), glm::vec3(0, 0, 10));
  pb.Restart("Open");  // replays from b's own start, the origin
  EXPECT_EQ(b.transform().position(), glm::vec3(0));
}

TEST(PresetTweenKinds, NamesRoundTrip) {
  for (PresetTweenKind k :
       {PresetTweenKind::Move, PresetTweenKind::LocalMove, PresetTweenKind::Rotate,
        PresetTweenKind::LocalRotate, PresetTweenKind::Scale})
    EXPECT_EQ(PresetTweenKindFromName(PresetTweenKindName(k)), k);
  EXPECT_EQ(PresetTweenKindFromName("localMove"), PresetTweenKind::LocalMove);
  EXPECT_FALSE(PresetTweenKindFromName("punch").has_value());
}

}  // namespace
}  // namespace cb
