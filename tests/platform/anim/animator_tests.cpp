// Animator parameters (kinds, trigger lifetime) and clips: events firing once per loop at the
// frame that crosses their time, restarting from 0, and handlers that stop the clip or the object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/methods.h"
#include "platform/core/world.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

// A power of two, so clip times add up exactly: 8 frames make one second.
constexpr float kFrame = 0.125f;

// The worker inmate's receiver: counts stones and remembers the frames they came in.
class Worker : public ComponentT<Worker> {
 public:
  static constexpr std::string_view kTypeName = "Worker";
  std::vector<uint64_t> debrisFrames;
  // Optional; runs after the frame has been noted, so a handler that stops the clip or destroys
  // the object does not lose the event that called it.
  std::function<void()> onDebris;
};

// The yard inmate's receiver, and a component that registers nothing.
class Fighter : public ComponentT<Fighter> {
 public:
  static constexpr std::string_view kTypeName = "Fighter";
  int punches = 0;
};
class Bystander : public ComponentT<Bystander> {
 public:
  static constexpr std::string_view kTypeName = "Bystander";
};

class AnimatorTest : public ::testing::Test {
 protected:
  // Registration is by type name and method name and not per world, so it is done once for the
  // suite although each test has its own World. The strings must match kTypeName and the names in
  // the clips' events, and the casts rely on the handler being given a component of that type.
  static void SetUpTestSuite() {
    RegisterMethod("Worker", "GenerateDebris", [](Component& c) {
      auto& w = static_cast<Worker&>(c);
      w.debrisFrames.push_back(w.world().frameCount());
      if (w.onDebris) w.onDebris();
    });
    RegisterMethod("Fighter", "PunchFunc",
                   [](Component& c) { ++static_cast<Fighter&>(c).punches; });
  }

  // An inmate with a one-second working clip whose events are at the given times.
  Animator& Inmate(std::vector<float> times, float length = 1.0f) {
    GameObject& o = world.CreateObject("Inmate");
    // Each call points `worker` at the newest inmate, so counts of an earlier one have to be
    // checked before making another.
    worker = &o.AddComponent<Worker>();
    auto& animator = o.AddComponent<Animator>();
    AnimationClip clip{"Working", length, {}};
    for (float t : times) clip.events.push_back({t, "GenerateDebris"});
    animator.clips.push_back(clip);
    return animator;
  }
  void Frames(int n) { test::StepFrames(world, n, kFrame); }

  World world;
  Worker* worker = nullptr;
};

TEST_F(AnimatorTest, ParametersKeepTheirKindAndDefaults) {
  auto& a = world.CreateObject("Guard").AddComponent<Animator>();
  EXPECT_EQ(a.GetFloat("Blend"), 0.0f);
  EXPECT_FALSE(a.GetBool("Carrying"));
  EXPECT_FALSE(a.GetTrigger("Hit"));
  EXPECT_TRUE(a.parameters().empty()) << "reading never makes a parameter";

  a.SetFloat("Blend", 0.75f);
  a.SetBool("Carrying", true);
  a.SetTrigger("Hit");
  EXPECT_EQ(a.GetFloat("Blend"), 0.75f);
  EXPECT_TRUE(a.GetBool("Carrying"));
  EXPECT_TRUE(a.GetTrigger("Hit"));
  // Read as another kind, a parameter is not there.
  EXPECT_FALSE(a.GetBool("Blend"));
  EXPECT_EQ(a.GetFloat("Carrying"), 0.0f);
  EXPECT_FALSE(a.GetBool("Hit"));

  a.SetBool("Carrying", false);
  EXPECT_FALSE(a.GetBool("Carrying"));
  // Setting a parameter again changes it in place: there are still three, in the order they were
  // first set, with "Carrying" second.
  ASSERT_EQ(a.parameters().size(), 3u);
  EXPECT_EQ(a.parameters()[1].name, "Carrying");
  ASSERT_NE(a.FindParameter("Hit"), nullptr);
  EXPECT_EQ(a.FindParameter("Hit")->kind, AnimatorParamKind::Trigger);
  EXPECT_EQ(a.FindParameter("Run"), nullptr);
}

// Reads the guard's "Hit" trigger in Update and LateUpdate and writes down what it saw.
class HitWatcher : public ComponentT<HitWatcher> {
 public:
  static constexpr std::string_view kTypeName = "HitWatcher";
  Animator* animator = nullptr;
  std::vector<std::string> seen;
  // Frames are counted from 1 here, so the default matches no frame and nothing is set.
  uint64_t setInUpdateOf = 0;
  void Update() override {
    // Set before Note() so that the update of the same frame already sees the trigger.
    if (world().frameCount() == setInUpdateOf) animator->SetTrigger("Hit");
    Note("update");
  }
  void LateUpdate() override { Note("late"); }

 private:
  void Note(const char* when) {
    if (animator->GetTrigger("Hit")) seen.push_back(std::to_string(world().frameCount()) + when);
  }
};

// Set in the update of frame 3, the trigger is seen there, in the late update of 3 and in the
// update of 4. It is missing in the late update of 4, because the animation phase between the two
// has expired it.
TEST_F(AnimatorTest, ATriggerLastsUntilTheNextFramesAnimationPhase) {
  GameObject& guard = world.CreateObject("Guard");
  auto& animator = guard.AddComponent<Animator>();
  auto& watcher = guard.AddComponent<HitWatcher>();
  watcher.animator = &animator;
  watcher.setInUpdateOf = 3;
  Frames(6);
  EXPECT_EQ(watcher.seen, (std::vector<std::string>{"3update", "3late", "4update"}));
}

TEST_F(AnimatorTest, AConsumedTriggerIsGoneAtOnce) {
  auto& a = world.CreateObject("Guard").AddComponent<Animator>();
  a.SetTrigger("Hit");
  EXPECT_TRUE(a.ConsumeTrigger("Hit"));
  EXPECT_FALSE(a.GetTrigger("Hit"));
  EXPECT_FALSE(a.ConsumeTrigger("Hit"));
  a.SetTrigger("Hit");
  a.ResetTrigger("Hit");
  EXPECT_FALSE(a.GetTrigger("Hit"));
}

// The event at 0.3 falls in the third frame of a loop, which covers 0.25 to 0.375 s, so it fires
// in frames 3, 11 and 19. The one at 0 fires in the first frame of each loop: 1, 9 and 17.
TEST_F(AnimatorTest, EventsFireOncePerLoopInTheFrameThatCrossesThem) {
  Animator& animator = Inmate({0.0f, 0.3f});
  animator.SetBool("Working", true);
  Frames(24);  // three loops of 8 frames
  // Frame k advances the clip over [(k - 1) / 8, k / 8) of its loop.
  EXPECT_EQ(worker->debrisFrames, (std::vector<uint64_t>{1, 3, 9, 11, 17, 19}));
}

TEST_F(AnimatorTest, ALongFrameRunsEveryLoopItSpans) {
  Animator& animator = Inmate({0.0f, 0.1f}, 0.125f);
  animator.SetBool("Working", true);
  test::StepFrames(world, 1, 0.25f);  // two whole loops in one frame
  // Two loops with two events each give four calls, and the clip ends exactly on a loop boundary,
  // hence the time of 0 below.
  EXPECT_EQ(worker->debrisFrames.size(), 4u);
  EXPECT_FLOAT_EQ(animator.ClipTime(0), 0.0f);

  // A clip of 0.001 s would fit about 250 loops into this frame. With one event per loop, the
  // number of calls shows where the cap stops it.
  Animator& tiny = Inmate({0.0f}, 0.001f);
  tiny.SetBool("Working", true);
  test::StepFrames(world, 1, 0.25f);
  EXPECT_EQ(worker->debrisFrames.size(), size_t{Animator::kMaxLoopsPerFrame});
}

// Three frames reach 0.375 s, short of the event at 0.5, and frame 4 rewinds. From frame 5 on, the
// event lies in the fifth frame, the one covering 0.5 to 0.625 s, which is frame 9.
TEST_F(AnimatorTest, TurningTheBoolOnAgainStartsFromZero) {
  Animator& animator = Inmate({0.5f});
  animator.SetBool("Working", true);
  Frames(3);
  EXPECT_TRUE(animator.IsPlaying(0));
  EXPECT_FLOAT_EQ(animator.ClipTime(0), 0.375f);
  animator.SetBool("Working", false);
  Frames(1);
  EXPECT_FALSE(animator.IsPlaying(0));
  EXPECT_FLOAT_EQ(animator.ClipTime(0), 0.0f);
  animator.SetBool("Working", true);  // frame 5 starts the clip again at 0
  Frames(5);
  EXPECT_EQ(worker->debrisFrames, (std::vector<uint64_t>{9})) << "0.5 s after the restart";
}

// The bool stays on throughout; only the object is hidden, during frames 4 to 7. Starting over in
// frame 8 puts the event at 0.5 s in frame 12, whereas a clip resumed from 0.375 s would have
// fired in frame 9.
TEST_F(AnimatorTest, AHiddenAnimatorStopsAndRewinds) {
  Animator& animator = Inmate({0.5f});
  animator.SetBool("Working", true);
  Frames(3);
  animator.gameObject().SetActive(false);
  Frames(4);
  EXPECT_TRUE(worker->debrisFrames.empty()) << "no advance while hidden";
  animator.gameObject().SetActive(true);  // frame 8 starts over
  Frames(5);
  EXPECT_EQ(worker->debrisFrames, (std::vector<uint64_t>{12}));
}

// The clip lasts four frames, so its event fires in frames 3 and 7 and each Fighter gets two
// calls. The Bystander between them has no such method and must not end the search for receivers.
TEST_F(AnimatorTest, EveryComponentWithTheMethodHearsTheEvent) {
  GameObject& o = world.CreateObject("YardInmate");
  auto& first = o.AddComponent<Fighter>();
  o.AddComponent<Bystander>();
  auto& second = o.AddComponent<Fighter>();
  auto& animator = o.AddComponent<Animator>();
  animator.clips.push_back({"Fight", 0.5f, {{0.25f, "PunchFunc"}}});
  animator.SetBool("Fight", true);
  Frames(8);  // two loops
  EXPECT_EQ(first.punches, 2);
  EXPECT_EQ(second.punches, 2);
}

// The clip loops every two frames, so the event goes unanswered four times but leaves a single
// line, which names the object and the method.
TEST_F(AnimatorTest, AnUnansweredEventIsLoggedOncePerClip) {
  GameObject& o = world.CreateObject("Statue");
  auto& animator = o.AddComponent<Animator>();
  animator.clips.push_back({"Fight", 0.25f, {{0.0f, "PunchFunc"}}});
  animator.SetBool("Fight", true);
  LogCapture log;
  Frames(8);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("/Statue"), std::string::npos) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("PunchFunc"), std::string::npos) << log.lines()[0];
}

// All three events lie between 0.25 and 0.375 s and so fall due in frame 3. The bool therefore has
// to be checked again after each handler, not just once per frame.
TEST_F(AnimatorTest, AHandlerClearingTheBoolStopsTheClipAtOnce) {
  Animator& animator = Inmate({0.25f, 0.3f, 0.35f});
  worker->onDebris = [&] { animator.SetBool("Working", false); };
  animator.SetBool("Working", true);
  Frames(8);
  EXPECT_EQ(worker->debrisFrames, (std::vector<uint64_t>{3})) << "0.3 and 0.35 never fire";
  EXPECT_FALSE(animator.IsPlaying(0));
}

// When the first handler destroys the object, the event at 0.01 s and the whole second clip are
// still due in the same frame. Neither may run, and the animation system must no longer count the
// animator.
TEST_F(AnimatorTest, AHandlerDestroyingTheObjectEndsEverything) {
  Animator& animator = Inmate({0.0f, 0.01f});
  animator.clips.push_back({"Working", 1.0f, {{0.0f, "GenerateDebris"}}});  // a second clip
  std::vector<uint64_t> frames;  // the worker itself is gone by the time we look
  worker->onDebris = [&] {
    frames.push_back(world.frameCount());
    world.Destroy(animator.gameObject());
  };
  animator.SetBool("Working", true);
  Frames(3);
  EXPECT_EQ(frames, (std::vector<uint64_t>{1}));
  EXPECT_EQ(world.System<AnimationSystem>().animatorCount(), 0u);
}

// Each copy has its own parameters and clip time. Copy a starts in frame 1 and fires in frames 3
// and 11; copy b starts in frame 9 and fires in frame 11, the third frame of its first loop.
TEST_F(AnimatorTest, CopiesOfATemplateAnimateOnTheirOwn) {
  GameObject& pattern = world.CreateObject("Inmate", &world.templateRoot());
  pattern.AddComponent<Worker>();
  auto& animator = pattern.AddComponent<Animator>();
  animator.clips.push_back({"Working", 1.0f, {{0.25f, "GenerateDebris"}}});
  GameObject& a = world.Instantiate(pattern);
  GameObject& b = world.Instantiate(pattern);
  a.GetComponent<Animator>()->SetBool("Working", true);
  Frames(8);
  b.GetComponent<Animator>()->SetBool("Working", true);
  Frames(8);
  EXPECT_EQ(a.GetComponent<Worker>()->debrisFrames, (std::vector<uint64_t>{3, 11}));
  EXPECT_EQ(b.GetComponent<Worker>()->debrisFrames, (std::vector<uint64_t>{11}));
  EXPECT_TRUE(pattern.GetComponent<Worker>()->debrisFrames.empty());
}

}  // namespace
}  // namespace cb
