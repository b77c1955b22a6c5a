// The pose evaluator as a table: parameters and speed in, features of the posed bones out (a
// lying torso is horizontal, a sitter's thighs are level, a miner's hands go over its head before
// the blow, walking legs alternate with a period that shrinks as the figure speeds up, ...).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/anim/pose.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace cb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Used by every test but the last, so the absolute heights in the checks, such as 1.55 for the
// head, hold for this build only.
const FigureBuild kBuild{1.8f, 1.0f};

// Column 3 of a glm matrix is its translation, which is where the bone starts.
glm::vec3 Origin(const FigureBones& b, FigureBone bone) {
  return glm::vec3(b[static_cast<size_t>(bone)][3]);
}
// The bone's direction along its piece: +Y for the pelvis, torso and head, -Y for limbs.
glm::vec3 Axis(const FigureBones& b, FigureBone bone) {
  // Column 1 is the bone's local Y axis, normalized so that scale does not matter. Limbs extend
  // along -Y and are flipped, so a shin hanging straight down gives y = -1 and an upright torso y
  // = +1.
  const bool limb =
      bone != FigureBone::Pelvis && bone != FigureBone::Torso && bone != FigureBone::Head;
  return glm::normalize(glm::vec3(b[static_cast<size_t>(bone)][1])) * (limb ? -1.0f : 1.0f);
}

// Poses `in` for `seconds` of 60 fps frames and returns the bones of the last pose.
FigureBones Posed(const PoseInputs& in, float seconds, PoseState* keep = nullptr) {
  // With `keep` the caller's state is carried from one call to the next, so a test can chain
  // phases; without it each call starts from a fresh state.
  PoseState local;
  PoseState& state = keep != nullptr ? *keep : local;
  // Rounded and not truncated, because the quotient can land just under a whole number and a frame
  // would be lost: 0.5 s is 30 frames and kFrame itself is exactly one. Less than half a frame
  // evaluates nothing and leaves the default Pose.
  const int frames = static_cast<int>(std::lround(seconds / kFrame));
  Pose pose;
  for (int i = 0; i < frames; ++i) pose = EvaluatePose(in, kFrame, state);
  FigureBones bones;
  PoseBones(kBuild, pose, bones);
  return bones;
}

// Height of the lower foot's underside: the foot bone's origin less the foot's length. It is near
// 0 when at least one foot is on the ground, whatever the other one does.
float Sole(const FigureBones& b) {
  return std::min(Origin(b, FigureBone::FootL).y, Origin(b, FigureBone::FootR).y) -
         LengthsOf(kBuild).foot;
}

// One row: inputs held constant for `seconds`, the action the state must then show, and a check on
// the bones of the last frame.
struct PoseCase {
  std::string name;
  PoseInputs in;
  float seconds;  // held this long before the features are read
  PoseAction action;
  std::function<void(const FigureBones&)> check;
};

// Lets a row name only the fields that differ from the defaults. `set` must hold a callable, since
// calling an empty std::function throws.
PoseInputs With(std::function<void(PoseInputs&)> set) {
  PoseInputs in;
  set(in);
  return in;
}

TEST(PoseTest, ParametersAndSpeedGiveTheirPose) {
  // Taken from the build's own lengths, so the hand heights below are measured from the shoulder
  // and not from a fixed number.
  const float shoulder = LengthsOf(kBuild).hipHeight() + LengthsOf(kBuild).torso;
  const std::vector<PoseCase> cases = {
      {"idle stands upright with a foot on the ground",
       {},
       1.0f,
       PoseAction::Idle,
       [](const FigureBones& b) {
         // A y of 0.97 allows the torso to lean about 14 degrees from the vertical.
         EXPECT_GT(Axis(b, FigureBone::Torso).y, 0.97f);
         EXPECT_NEAR(Sole(b), 0.0f, 0.01f);
         EXPECT_NEAR(Origin(b, FigureBone::Head).y, 1.55f, 0.1f);
       }},
      {"lying: the torso is horizontal and low, the face up",
       With([](PoseInputs& i) { i.laying = true; }), 1.0f, PoseAction::Lie,
       [](const FigureBones& b) {
         // Under 0.05 means within about 3 degrees of level.
         EXPECT_LT(std::abs(Axis(b, FigureBone::Torso).y), 0.05f);
         EXPECT_LT(Origin(b, FigureBone::Torso).y, 0.3f);
         EXPECT_LT(std::abs(Axis(b, FigureBone::UpperLegL).y), 0.1f);
         // The body's forward (its face) points up.
         EXPECT_GT(b[static_cast<size_t>(FigureBone::Torso)][2].y, 0.95f);
       }},
      {"sitting at the table: thighs level, shins down, torso up",
       With([](PoseInputs& i) { i.sit = true; }), 1.0f, PoseAction::Sit,
       [](const FigureBones& b) {
         EXPECT_NEAR(Origin(b, FigureBone::Pelvis).y, 0.16f, 0.01f);
         EXPECT_LT(std::abs(Axis(b, FigureBone::UpperLegR).y), 0.1f);
         EXPECT_LT(Axis(b, FigureBone::LowerLegR).y, -0.9f);
         EXPECT_GT(Axis(b, FigureBone::Torso).y, 0.95f);
       }},
      {"resting on the ground: pelvis down, knees up",
       With([](PoseInputs& i) { i.resting = true; }), 1.0f, PoseAction::Rest,
       [](const FigureBones& b) {
         EXPECT_LT(Origin(b, FigureBone::Pelvis).y, 0.15f);
         EXPECT_GT(Origin(b, FigureBone::LowerLegL).y, Origin(b, FigureBone::Pelvis).y + 0.15f);
       }},
      {"squatting: at half a squat the pelvis is far down, feet stay on the ground",
       With([](PoseInputs& i) { i.squat = true; }), kSquatPeriod / 2, PoseAction::Squat,
       [](const FigureBones& b) {
         EXPECT_LT(Origin(b, FigureBone::Pelvis).y, LengthsOf(kBuild).hipHeight() - 0.3f);
         EXPECT_NEAR(Sole(b), 0.0f, 0.01f);
         EXPECT_GT(Origin(b, FigureBone::HandL).y, Origin(b, FigureBone::Head).y);
       }},
      {"carrying: both hands forward at chest height",
       With([](PoseInputs& i) { i.carrying = true; }), 1.0f, PoseAction::Idle,
       [shoulder](const FigureBones& b) {
         for (FigureBone hand : {FigureBone::HandL, FigureBone::HandR}) {
           // Forward is +Z, so this asks for a hand at least 0.35 in front of the figure's origin.
           EXPECT_GT(Origin(b, hand).z, 0.35f);
           EXPECT_NEAR(Origin(b, hand).y, shoulder - 0.15f, 0.25f);
         }
       }},
      {"carrying while walking keeps the arms forward", With([](PoseInputs& i) {
         // Carrying is no action of its own: the state shows Idle when standing and Walk when
         // moving, and only the arms are held differently.
         i.carrying = true;
         i.speed = 2.0f;
       }),
       1.3f, PoseAction::Walk,
       [](const FigureBones& b) {
         EXPECT_GT(Origin(b, FigureBone::HandL).z, 0.35f);
         EXPECT_GT(Origin(b, FigureBone::HandR).z, 0.35f);
       }},
      {"mining, just before the blow: the hands are over the head", With([](PoseInputs& i) {
         // clipTime stays fixed while the pose is evaluated for 60 frames, so the figure settles
         // at one point of the swing, here 0.35 s before impactTime.
         i.working = true;
         i.clipLength = 2.5f;
         i.impactTime = 1.0f;
         i.clipTime = 0.65f;
       }),
       1.0f, PoseAction::Mine,
       [](const FigureBones& b) {
         EXPECT_GT(Origin(b, FigureBone::HandR).y, Origin(b, FigureBone::Head).y);
       }},
      {"mining, at the blow: the hands are low and in front, the body leans in",
       With([](PoseInputs& i) {
         // clipTime equals impactTime, the moment of the blow itself.
         i.working = true;
         i.clipLength = 2.5f;
         i.impactTime = 1.0f;
         i.clipTime = 1.0f;
       }),
       1.0f, PoseAction::Mine,
       [shoulder](const FigureBones& b) {
         EXPECT_LT(Origin(b, FigureBone::HandR).y, shoulder - 0.3f);
         EXPECT_GT(Origin(b, FigureBone::HandR).z, 0.3f);
         EXPECT_GT(Axis(b, FigureBone::Torso).z, 0.3f);
       }},
      {"fighting, at the punch: one fist is thrown straight out", With([](PoseInputs& i) {
         i.fight = true;
         i.clipLength = 1.0f;
         i.impactTime = 0.5f;
         i.clipTime = 0.5f;
       }),
       1.0f, PoseAction::Fight,
       [](const FigureBones& b) {
         const float left = Origin(b, FigureBone::HandL).z, right = Origin(b, FigureBone::HandR).z;
         EXPECT_GT(left, 0.55f);
         // The right fist has to stay at least 0.2 behind the left, so throwing both hands forward
         // would fail.
         EXPECT_GT(left, right + 0.2f);
       }},
      {"the lying pose wins over a set Walk", With([](PoseInputs& i) {
         i.laying = true;
         i.walk = true;
         i.speed = 2.0f;
       }),
       1.0f, PoseAction::Lie,
       [](const FigureBones& b) { EXPECT_LT(std::abs(Axis(b, FigureBone::Torso).y), 0.05f); }},
      {"Run set but standing still: the figure stands", With([](PoseInputs& i) { i.run = true; }),
       1.0f, PoseAction::Idle, [](const FigureBones& b) { EXPECT_NEAR(Sole(b), 0.0f, 0.01f); }},
  };
  for (const PoseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state per row, so no pose is carried over from the row before.
    PoseState state;
    const FigureBones bones = Posed(c.in, c.seconds, &state);
    // The shown action is compared as well as the bones, since two actions can share a feature
    // such as a level torso.
    EXPECT_EQ(state.shown.action, c.action);
    c.check(bones);
  }
}

// The time between the moments the left foot passes the right going forwards.
float StridePeriod(float speed, bool run) {
  PoseInputs in;
  in.speed = speed;
  in.run = run;
  PoseState state;
  Posed(in, 1.0f, &state);  // settled into the cycle
  std::vector<float> passes;
  float before = 0.0f;
  // 600 frames are 10 s, enough for many cycles at the speeds used below.
  for (int i = 0; i < 600; ++i) {
    FigureBones b;
    PoseBones(kBuild, EvaluatePose(in, kFrame, state), b);
    const float ahead = Origin(b, FigureBone::FootL).z - Origin(b, FigureBone::FootR).z;
    // Only the change from behind to ahead counts, which happens once per cycle. The first frame
    // is left out because `before` holds no measured value yet.
    if (i > 0 && before <= 0.0f && ahead > 0.0f) passes.push_back(static_cast<float>(i) * kFrame);
    before = ahead;
  }
  // Without two passes there is no period to measure; the huge value makes the comparisons with
  // the expected period fail instead of dividing by zero.
  if (passes.size() < 2) return 1e9f;
  // The passes enclose one cycle fewer than their number: five passes spread over 4 s give 1 s.
  // Averaging over all of them evens out the rounding of each pass to a whole frame.
  return (passes.back() - passes.front()) / static_cast<float>(passes.size() - 1);
}

// The first half follows one second of walking frame by frame; the second compares measured
// periods with stride length divided by speed, so doubling the speed halves the period.
TEST(PoseTest, WalkingLegsAlternateWithAPeriodThatShrinksWithSpeed) {
  PoseInputs in;
  in.speed = 1.4f;
  PoseState state;
  Posed(in, 1.0f, &state);
  float most = 0.0f, least = 0.0f;
  for (int i = 0; i < 60; ++i) {
    FigureBones b;
    PoseBones(kBuild, EvaluatePose(in, kFrame, state), b);
    const float ahead = Origin(b, FigureBone::FootL).z - Origin(b, FigureBone::FootR).z;
    // Both extremes start at 0 and are tracked separately, so a foot that only ever went ahead
    // would fail the check on `least`.
    most = std::max(most, ahead);
    least = std::min(least, ahead);
    EXPECT_NEAR(Sole(b), 0.0f, 0.01f) << "a foot stays on the ground";
    // Each arm swings against its own side's leg.
    EXPECT_LE((Origin(b, FigureBone::HandL).z) * (Origin(b, FigureBone::FootL).z), 0.01f);
  }
  EXPECT_GT(most, 0.3f) << "the left foot goes well ahead";
  EXPECT_LT(least, -0.3f) << "and then well behind";

  const float slow = StridePeriod(1.0f, false), brisk = StridePeriod(2.0f, false);
  const float run = StridePeriod(5.0f, true);
  EXPECT_NEAR(slow, kWalkStride / 1.0f, 0.05f);
  EXPECT_NEAR(brisk, kWalkStride / 2.0f, 0.05f);
  EXPECT_LT(run, brisk);
  EXPECT_NEAR(run, kRunStride / 5.0f, 0.05f);
}

TEST(PoseTest, TriggersPlayOnAfterTheFrameTheyWereSet) {
  // "Hit": the right hand goes over the head, then comes down; the arm is back after the swing.
  PoseState state;
  PoseInputs hit;
  hit.hit = true;
  Posed({}, 0.5f, &state);
  // The trigger is present for exactly one frame. The calls after it pass empty inputs, so the
  // rest of the swing can only come from what `state` remembers.
  Posed(hit, kFrame, &state);
  const FigureBones windUp = Posed({}, kHitSeconds * 0.35f, &state);
  EXPECT_GT(Origin(windUp, FigureBone::HandR).y, Origin(windUp, FigureBone::Head).y);
  const FigureBones after = Posed({}, 0.6f, &state);
  EXPECT_LT(Origin(after, FigureBone::HandR).y, 1.0f);

  // "Fall": down on its back within half a second, up again once the fall is over.
  PoseState faller;
  PoseInputs fall;
  fall.fall = true;
  // Fighting is set in the same frame and must not keep the fall from starting.
  fall.fight = true;
  Posed({}, 0.5f, &faller);
  Posed(fall, kFrame, &faller);
  const FigureBones down = Posed({}, 0.5f, &faller);
  EXPECT_EQ(faller.shown.action, PoseAction::Fall);
  EXPECT_LT(Axis(down, FigureBone::Torso).y, 0.3f);
  EXPECT_LT(Axis(down, FigureBone::Torso).z, 0.0f) << "backwards";
  // Half a second of the fall has already been played, so another kFallSeconds goes well past its
  // end and leaves time to settle upright.
  const FigureBones up = Posed({}, kFallSeconds, &faller);
  EXPECT_EQ(faller.shown.action, PoseAction::Idle);
  EXPECT_GT(Axis(up, FigureBone::Torso).y, 0.97f);
}

TEST(PoseTest, ReadsTheAnimatorsParametersAndItsSwingClip) {
  World world;
  GameObject& o = world.CreateObject("Worker");
  Animator& a = o.AddComponent<Animator>();
  a.clips.push_back({"Working", 2.5f, {{1.0f, "GenerateDebris"}}});
  a.SetFloat("Blend", 0.7f);
  a.SetBool("Working", true);
  a.SetBool("Carrying", true);
  // Set before the 30 steps, so it has expired when the inputs are read. "Hit" is set after the
  // last step and is still there.
  a.SetTrigger("Fall");
  for (int i = 0; i < 30; ++i) world.Step(kFrame);
  a.SetTrigger("Hit");
  // The speed is handed in by the caller and is separate from the "Blend" parameter, which is why
  // the two are given different values.
  const PoseInputs in = ReadPoseInputs(a, 1.5f);
  EXPECT_FLOAT_EQ(in.speed, 1.5f);
  EXPECT_FLOAT_EQ(in.blend, 0.7f);
  EXPECT_TRUE(in.working);
  EXPECT_TRUE(in.carrying);
  EXPECT_TRUE(in.hit);
  EXPECT_FALSE(in.fall) << "a trigger of an earlier frame has expired";
  EXPECT_FALSE(in.laying);
  EXPECT_FLOAT_EQ(in.clipLength, 2.5f);
  // The impact time comes from the clip's event at 1 s, and the clip time of 0.5 s is still inside
  // the first loop of 2.5 s.
  EXPECT_FLOAT_EQ(in.impactTime, 1.0f);
  EXPECT_NEAR(in.clipTime, 30 * kFrame, 1e-4f);
}

// Feeds in an enormous speed and time step, then a negative step on the state this left behind,
// then a build with a zero and a negative value. Only finiteness is asked for, not a sensible
// pose.
TEST(PoseTest, OddBuildsAndTimesStayFinite) {
  PoseState state;
  PoseInputs in;
  in.speed = 1e6f;
  Pose pose = EvaluatePose(in, 1e6f, state);
  pose = EvaluatePose(in, -1.0f, state);
  FigureBones bones;
  PoseBones({0.0f, -1.0f}, pose, bones);
  // Every entry of every bone matrix is checked; std::isfinite rejects NaN as well as infinity.
  for (const glm::mat4& m : bones)
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(m[c][r]));
}

}  // namespace
}  // namespace cb
