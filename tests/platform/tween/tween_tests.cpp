// Tweens end exactly on their end values, call back in order, and die with their targets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/tween/tween.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

using test::StepFrames;

// Checks when tweens step, complete and stop, by counting frames of 1/60 s. One parameterised
// suite runs a list of tween kinds to their exact end; a second stops a move partway in several
// ways and expects silence afterwards. The remaining tests cover delays, start values, chaining
// and handles, mostly through a fixture whose trace records the frame of each callback. Within a
// frame the value is written first, then the update callback runs, then the completion. A new
// tween takes its first step in the frame after its creation, which the expected frame numbers
// rely on.
constexpr float kDuration = 0.4f;  // 24 frames at 60 fps
constexpr int kFrames = 24;

struct EndCase {
  const char* name;
  // Starts the tween on the object the test has placed and returns its handle, so that the test
  // can attach its own completion before the first step.
  std::function<Tween(GameObject&)> start;
  // Called twice, on completion and five frames later, so it must only read state and not change
  // it.
  std::function<void(GameObject&)> expectEnd;
};

class TweenEnds : public ::testing::TestWithParam<EndCase> {};

// Every kind, from a start off the origin: it is still on its way one frame before the end,
// lands exactly on the end value on the last frame, and completes in that frame.
TEST_P(TweenEnds, OnTheEndValueThenCompletesOnce) {
  World world;
  GameObject& parent = world.CreateObject("Parent");
  // Puts the object at 11, 2, 3 in the world but 1, 2, 3 locally, so a tween that mixes up the two
  // spaces ends in the wrong place.
  parent.transform().SetLocalPosition({10, 0, 0});
  GameObject& o = world.CreateObject("O", &parent);
  o.transform().SetLocalPosition({1, 2, 3});
  o.transform().SetLocalEulerAngles({0, 30, 0});
  int completions = 0;
  GetParam().start(o).OnComplete([&] { ++completions; });
  StepFrames(world, kFrames - 1);
  EXPECT_EQ(completions, 0);
  // Adding 1/60 up 24 times need not give exactly 0.4, yet completion has to fall on this frame
  // and not the next.
  world.Step(test::kFrame60);
  EXPECT_EQ(completions, 1);
  GetParam().expectEnd(o);
  // Extra frames would reveal a second completion or a tween that goes on writing after its end.
  StepFrames(world, 5);
  EXPECT_EQ(completions, 1);
  GetParam().expectEnd(o);
}

// For world positions, which are worked out from parent and local values and can be off by
// rounding; local end values are compared exactly instead.
void ExpectNear(const glm::vec3& got, const glm::vec3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}
void ExpectSameRotation(const glm::quat& got, const glm::quat& want) {
  // A quaternion and its negative describe the same rotation, so a dot product of -1 counts as a
  // match as well as 1.
  EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.0f, 1e-6f);
}

// The start and check lambdas of a case are separate and capture nothing, so the value callbacks
// leave their last value here. -1 is not an end value of any case.
int g_lastInt = -1;
float g_lastFloat = -1.0f;

// The name of a case becomes part of its test name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tween, TweenEnds,
    ::testing::Values(
        EndCase{"move",
                [](GameObject& o) {
                  return Tweens::Move(o, {4, 5, 6}, kDuration);
                },
                [](GameObject& o) {
                  ExpectNear(o.transform().position(), {4, 5, 6}, 1e-5f);
                }},
        EndCase{
            "local_move",
            [](GameObject& o) {
              return Tweens::LocalMove(o, {4, 5, 6}, kDuration);
            },
            [](GameObject& o) { EXPECT_EQ(o.transform().localPosition(), glm::vec3(4, 5, 6)); }},
        EndCase{
            "move_relative",
            [](GameObject& o) {
              return Tweens::LocalMove(o, {0, 1, 0}, kDuration).SetRelative();
            },
            [](GameObject& o) { EXPECT_EQ(o.transform().localPosition(), glm::vec3(1, 3, 3)); }},
        EndCase{"jump",
                [](GameObject& o) {
                  return Tweens::Jump(o, {4, 0, 6}, 2, 1, kDuration);
                },
                [](GameObject& o) {
                  ExpectNear(o.transform().position(), {4, 0, 6}, 1e-5f);
                }},
        EndCase{
            "local_jump_snapped",
            [](GameObject& o) {
              // Snapping rounds positions on the way only: the end of 0.5 has to be reached
              // unrounded.
              return Tweens::LocalJump(o, {0.5f, 0, 0}, 1, 2, kDuration, true);
            },
            [](GameObject& o) { EXPECT_EQ(o.transform().localPosition(), glm::vec3(0.5f, 0, 0)); }},
        EndCase{"rotate",
                [](GameObject& o) {
                  return Tweens::Rotate(o, {0, 90, 0}, kDuration);
                },
                [](GameObject& o) {
                  ExpectSameRotation(o.transform().rotation(), QuatFromEuler({0, 90, 0}));
                }},
        EndCase{"local_rotate",
                [](GameObject& o) {
                  return Tweens::LocalRotate(o, {0, 0, 45}, kDuration);
                },
                [](GameObject& o) {
                  ExpectSameRotation(o.transform().localRotation(), QuatFromEuler({0, 0, 45}));
                }},
        EndCase{"rotate_by_full_turn",
                [](GameObject& o) {
                  // 30 + 360 degrees is the same orientation as the start, so this case checks the
                  // landing and says nothing of the turn itself.
                  return Tweens::LocalRotate(o, {0, 360, 0}, kDuration, RotateMode::Beyond360)
                      .SetRelative();
                },
                [](GameObject& o) {
                  ExpectSameRotation(o.transform().localRotation(), QuatFromEuler({0, 30, 0}));
                }},
        EndCase{"scale",
                [](GameObject& o) {
                  return Tweens::Scale(o, {2, 3, 4}, kDuration);
                },
                [](GameObject& o) { EXPECT_EQ(o.transform().localScale(), glm::vec3(2, 3, 4)); }},
        EndCase{"punch_scale",
                [](GameObject& o) {
                  return Tweens::PunchScale(o, {0.4f, 0.4f, 0.4f}, kDuration);
                },
                [](GameObject& o) { EXPECT_EQ(o.transform().localScale(), glm::vec3(1)); }},
        EndCase{
            "shake",
            [](GameObject& o) { return Tweens::ShakePosition(o, kDuration, 0.5f, 10, 90); },
            [](GameObject& o) { EXPECT_EQ(o.transform().localPosition(), glm::vec3(1, 2, 3)); }},
        EndCase{"int",
                [](GameObject& o) {
                  return Tweens::Int(o, 0, 50, kDuration, [](int v) { g_lastInt = v; });
                },
                [](GameObject&) { EXPECT_EQ(g_lastInt, 50); }},
        EndCase{"int_beyond_float_precision",
                [](GameObject& o) {
                  // A float holds whole numbers exactly only up to 2^24 = 16,777,216 and then in
                  // steps of 2, so both of these odd ends would be rounded if the value passed
                  // through a float.
                  return Tweens::Int(o, 20'000'001, 20'000'051, kDuration,
                                     [](int v) { g_lastInt = v; });
                },
                [](GameObject&) { EXPECT_EQ(g_lastInt, 20'000'051); }},
        EndCase{"float",
                [](GameObject& o) {
                  // Checked without a tolerance, so the last step has to deliver 0.7f itself and
                  // not a rounded sum.
                  return Tweens::Float(o, 0.0f, 0.7f, kDuration, [](float v) { g_lastFloat = v; });
                },
                [](GameObject&) { EXPECT_EQ(g_lastFloat, 0.7f); }}),
    [](const auto& p) { return std::string(p.param.name); });

// Starts a move from its Start, as game code does.
class Mover : public ComponentT<Mover> {
 public:
  static constexpr std::string_view kTypeName = "Mover";
  // The frame in which the move completed, 0 until then.
  uint64_t completedAt = 0;
  void Start() override {
    // The tween's target is this component's own object, so destroying that object also ends the
    // tween and the callback cannot run with a dangling this.
    Tweens::Move(gameObject(), {1, 0, 0}, 0.5f).OnComplete([this] {
      completedAt = world().frameCount();
    });
  }
};

// Destroys its victim in Update of one frame.
class Destroyer : public ComponentT<Destroyer> {
 public:
  static constexpr std::string_view kTypeName = "Destroyer";
  GameObject* victim = nullptr;
  // Frames count from 1 during a step, so the default of 0 matches no Update and the null victim
  // is not dereferenced. Set victim before choosing a frame.
  uint64_t atFrame = 0;
  void Update() override {
    if (world().frameCount() == atFrame) world().Destroy(*victim);
  }
};

class TweenTest : public ::testing::Test {
 protected:
  std::vector<std::string> trace;  // before the world, which may still call back into it
  World world;
  GameObject& target = world.CreateObject("Target");
  // Puts the frame number first, as in "3 complete", so comparing the trace checks both the order
  // and the timing.
  void Add(std::string what) {
    trace.push_back(std::to_string(world.frameCount()) + " " + std::move(what));
  }
};

TEST_F(TweenTest, StepsRunFromTheNextFrameAndTheLastStepPrecedesCompletion) {
  std::vector<float> values;
  Tweens::Float(target, 0.0f, 1.0f, 0.05f, [&](float v) { values.push_back(v); })
      .SetEase(Ease::Linear)
      .OnUpdate([&] { Add("update"); })
      .OnComplete([&] { Add("complete"); });
  world.Step(test::kFrame60);  // 1/60 s: a third of the way
  world.Step(test::kFrame60);
  world.Step(test::kFrame60);  // 0.05 s: the end
  // One frame past the end: a fourth value or a second completion would show up below.
  world.Step(test::kFrame60);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_NEAR(values[0], 1.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(values[1], 2.0f / 3.0f, 1e-4f);
  EXPECT_EQ(values[2], 1.0f);
  EXPECT_EQ(trace, (std::vector<std::string>{"1 update", "2 update", "3 update", "3 complete"}));
}

TEST_F(TweenTest, ATweenCreatedInStartLandsItsDurationLater) {
  StepFrames(world, 3);
  auto& mover = world.CreateObject("Mover").AddComponent<Mover>();
  StepFrames(world, 40);
  // Start runs in frame 4, the first step comes in frame 5, and 0.5 s is 30 frames, so the end
  // falls in frame 34.
  EXPECT_EQ(mover.completedAt, 4u + 30u);
}

TEST_F(TweenTest, DelayHoldsTheStartAndStartValuesAreReadWhenItEnds) {
  bool done = false;
  Tweens::Move(target, {10, 0, 0}, 0.2f).SetDelay(0.1f).SetEase(Ease::Linear).OnComplete([&] {
    done = true;
  });
  StepFrames(world, 6);
  EXPECT_EQ(target.transform().position(), glm::vec3(0));
  target.transform().SetPosition({0, 4, 0});  // moved during the delay: the tween starts here
  StepFrames(world, 6);
  // Six of the 12 moving frames have passed: halfway from 0, 4, 0 to 10, 0, 0. A start read at
  // creation would give y = 0.
  ExpectNear(target.transform().position(), {5, 2, 0}, 1e-3f);
  StepFrames(world, 5);
  EXPECT_FALSE(done);
  world.Step(test::kFrame60);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, SetFromWritesTheStartAtOnce) {
  target.transform().SetLocalScale({5, 5, 5});
  // The delay lasts 60 frames; without the immediate write the target would show its old scale of
  // 5 all that time.
  Tweens::Scale(target, {1, 1, 1}, 0.4f).SetFrom({0, 0, 0}).SetDelay(1.0f);
  EXPECT_EQ(target.transform().localScale(), glm::vec3(0));
  StepFrames(world, 60);
  EXPECT_EQ(target.transform().localScale(), glm::vec3(0));
}

// --- ending without completing ---

struct KillCase {
  const char* name;
  // A plain function pointer is enough because the case lambdas capture nothing.
  void (*kill)(World& world, GameObject& target, Tween& tween);
  // Set where the target is destroyed, directly or with its parent. The object is removed at the
  // end of that frame, so the test must not read it afterwards.
  bool targetGone;
};

class TweenEndsEarly : public ::testing::TestWithParam<KillCase> {};

TEST_P(TweenEndsEarly, NoCallbackRunsAfterwardsAndTheTargetStaysWhereItWas) {
  World world;
  GameObject& target = world.CreateObject("Target");
  int updates = 0, completions = 0;
  Tween tween =
      Tweens::Move(target, {10, 0, 0}, kDuration).OnUpdate([&] { ++updates; }).OnComplete([&] {
        ++completions;
      });
  StepFrames(world, 10);
  const glm::vec3 midway = target.transform().position();
  GetParam().kill(world, target, tween);
  // The handle must read as inactive at once, before another frame runs, even where the object
  // itself is only waiting for removal.
  EXPECT_FALSE(tween.IsActive());
  StepFrames(world, 1);
  if (!GetParam().targetGone) {
    EXPECT_EQ(target.transform().position(), midway);
    EXPECT_FALSE(Tweens::IsTweening(target));
  }
  StepFrames(world, 40);
  // Ten frames ran before the kill, so an eleventh update would mean that a step slipped through.
  EXPECT_EQ(updates, 10);
  EXPECT_EQ(completions, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tween, TweenEndsEarly,
    ::testing::Values(
        KillCase{"kill_handle", [](World&, GameObject&, Tween& tw) { tw.Kill(); }, false},
        KillCase{"kill_target",
                 [](World&, GameObject& o, Tween&) { EXPECT_EQ(Tweens::Kill(o), 1); }, false},
        KillCase{"target_destroyed", [](World& w, GameObject& o, Tween&) { w.Destroy(o); }, true},
        KillCase{"parent_destroyed",
                 [](World& w, GameObject& o, Tween&) {
                   // Made a child on the way, so only its parent is destroyed.
                   GameObject& p = w.CreateObject("P");
                   o.SetParent(&p);
                   w.Destroy(p);
                 },
                 true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TweenTest, TargetDestroyedInUpdateGetsNoCallbackInThatFrame) {
  // The object is removed only at the end of the frame; the tween must not call back before.
  auto& destroyer = world.CreateObject("D").AddComponent<Destroyer>();
  destroyer.victim = &target;
  destroyer.atFrame = 5;
  int steps = 0;
  Tween tween = Tweens::Int(target, 0, 100, kDuration, [&](int) { ++steps; });
  StepFrames(world, 30);
  // Frames 1 to 4 step the tween. In frame 5 Update comes before the tweens, so the fifth step
  // must be dropped although the object still exists.
  EXPECT_EQ(steps, 4);
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, CallbacksThatEndTheirOwnTweenStopTheRest) {
  // A step callback that destroys the target or kills the tween: no completion follows it.
  GameObject& other = world.CreateObject("Other");
  Tweens::Float(target, 0, 1, 0.05f, [&](float v) {
    // An exact comparison works because the last step delivers the end value itself, here in frame
    // 3.
    if (v == 1.0f) world.Destroy(target);
  }).OnUpdate([&] {
      Add("target update");
    }).OnComplete([&] { Add("target complete"); });
  // Declared before it is assigned because the callback refers to it, and kept in this scope
  // because the callback runs during the steps below.
  Tween own;
  own = Tweens::Move(other, {1, 0, 0}, 0.05f).OnUpdate([&] { own.Kill(); }).OnComplete([&] {
    Add("other complete");
  });
  StepFrames(world, 5);
  // There is no "3 target update": the value callback destroys the target in frame 3, before the
  // update callback would have its turn. The other tween kills itself in its first update, so it
  // leaves no entry.
  EXPECT_EQ(trace, (std::vector<std::string>{"1 target update", "2 target update"}));
}

TEST_F(TweenTest, HidingTheTargetDoesNotStopItsTweens) {
  bool done = false;
  Tweens::Scale(target, {2, 2, 2}, kDuration).OnComplete([&] { done = true; });
  target.SetActive(false);
  StepFrames(world, kFrames);
  EXPECT_TRUE(done);
  EXPECT_EQ(target.transform().localScale(), glm::vec3(2));
}

TEST_F(TweenTest, CompletionsCanChainNewTweensOnTheSameTarget) {
  // The next leg starts where the last ended, in the next frame; killing the target's tweens
  // from a completion spares the tween it is about to start.
  Tweens::LocalMove(target, {1, 0, 0}, 0.1f).OnComplete([&] {
    Add("first");
    // Comes before the next leg is created; killing by target ends whatever tweens the target has,
    // so the order matters.
    Tweens::Kill(target);
    Tweens::LocalMove(target, {1, 1, 0}, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
      Add("second");
    });
  });
  StepFrames(world, 9);
  // The first leg ends in frame 6 and the second runs from 7 to 12, so frame 9 is its middle.
  EXPECT_NEAR(target.transform().localPosition().y, 0.5f, 1e-3f);
  EXPECT_EQ(target.transform().localPosition().x, 1.0f);
  StepFrames(world, 10);
  EXPECT_EQ(trace, (std::vector<std::string>{"6 first", "12 second"}));
}

TEST_F(TweenTest, KillByTargetSparesOtherTargets) {
  GameObject& other = world.CreateObject("Other");
  Tween mine = Tweens::Move(target, {1, 0, 0}, kDuration);
  Tweens::Scale(target, {2, 2, 2}, kDuration);
  Tween theirs = Tweens::Move(other, {1, 0, 0}, kDuration);
  // Returns the number of tweens ended: the move and the scale. Tweens already killed are not
  // counted again, hence the 0 below.
  EXPECT_EQ(Tweens::Kill(target), 2);
  EXPECT_FALSE(mine.IsActive());
  EXPECT_TRUE(theirs.IsActive());
  EXPECT_EQ(Tweens::Kill(target), 0);
}

TEST_F(TweenTest, StaleHandlesStayHarmlessAfterTheirSlotIsReused) {
  // A zero duration still needs a step to complete, after which the slot is free for the next
  // tween.
  Tween old = Tweens::Move(target, {1, 0, 0}, 0.0f);
  StepFrames(world, 2);  // completed and reclaimed
  EXPECT_FALSE(old.IsActive());
  Tween fresh = Tweens::Move(target, {5, 0, 0}, kDuration);
  old.Kill();
  // These calls must have no effect: old no longer stands for a live tween, even if fresh now
  // occupies the slot it had.
  old.SetEase(Ease::Linear).SetDelay(3.0f);
  EXPECT_TRUE(fresh.IsActive());
  Tween().Kill();  // a null handle too
  EXPECT_FALSE(Tween().IsActive());
}

TEST_F(TweenTest, TheSurvivorsOfEndedTweensKeepTheirOrderAndTheirHandles) {
  // Every other tween ends early; the rest step on in creation order and their handles still
  // reach them, with step callbacks small enough to sit beside the tween's data or not.
  struct Recorder {
    std::vector<int>* steps;
    int id;
  };
  std::vector<int> steps;
  std::vector<Recorder> recorders;
  // Filled before any tween starts, because the callbacks keep pointers into this vector and a
  // later push_back could move its elements.
  for (int i = 0; i < 9; ++i) recorders.push_back({&steps, i});
  std::vector<Tween> tweens;
  auto start = [&](int i, float duration) {
    Recorder* r = &recorders[static_cast<size_t>(i)];
    // Tweens 0, 3 and 6 carry a string beside the pointer and so have larger callbacks; the others
    // capture the pointer alone.
    if (i % 3 == 0) {
      tweens.push_back(
          Tweens::Float(target, 0, 1, duration,
                        [r, label = std::string("large")](float) { r->steps->push_back(r->id); }));
    } else {
      tweens.push_back(
          Tweens::Float(target, 0, 1, duration, [r](float) { r->steps->push_back(r->id); }));
    }
  };
  // Even ones last 3 frames and odd ones 60, so after 4 frames only 1, 3, 5 and 7 are left.
  for (int i = 0; i < 8; ++i) start(i, i % 2 == 0 ? 0.05f : 1.0f);
  StepFrames(world, 4);
  EXPECT_FALSE(tweens[0].IsActive());
  tweens[3].Kill();
  // Started after others have ended, so it may take over a freed slot, yet it must still step
  // last.
  start(8, 1.0f);
  steps.clear();
  world.Step(test::kFrame60);
  // One frame's steps in creation order: 3 was killed, and 8 is the newest.
  EXPECT_EQ(steps, (std::vector<int>{1, 5, 7, 8}));
  EXPECT_TRUE(tweens[5].IsActive());
  EXPECT_FALSE(tweens[3].IsActive());
}

// Templates never run: a tween on one would move every copy's starting point behind the scene's
// back, so it is stopped at once.
TEST(TweenMisuseDeathTest, ATemplateIsNeverTweened) {
  CB_SKIP_WITHOUT_ASSERTS();
  World world;
  GameObject& prefab = world.CreateObject("Prefab", &world.templateRoot());
  // The statement runs in a child process, so its abort does not end the test run; the text is
  // matched against what the child prints to stderr.
  EXPECT_DEATH(Tweens::Move(prefab, {1, 0, 0}, kDuration), "tweening a template object");
}

}  // namespace
}  // namespace cb
