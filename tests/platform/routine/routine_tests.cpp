// Timed routines: when steps run, how waits count frames, the order of resumption, and how
// routines end (returning, stopped, or with their owner's object).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/routine/frame_pool.h"
#include "platform/routine/routine.h"
#include "platform/routine/routine_system.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

using test::StepFrames;

// Starts coroutines on a component, advances the world by fixed frames, and compares what they
// recorded with exact frame numbers. The routines write through pointers to counters and traces
// held by the tests, so those must outlive the coroutine frames. A local that counts its own
// instances shows when a frame is destroyed, and a trace shows the order of steps. Starting a
// routine runs its first step at once; later steps happen as the world is stepped.
class Owner : public ComponentT<Owner> {
 public:
  static constexpr std::string_view kTypeName = "Owner";
};

// Counts live instances, so a test can see that a routine's frame (and its locals) went away.
struct Alive {
  // The count goes up here and down in the destructor, and copying is deleted, so it equals the
  // number of live instances.
  explicit Alive(int* count) : count_(count) { ++*count_; }
  Alive(const Alive&) = delete;
  Alive& operator=(const Alive&) = delete;
  ~Alive() { --*count_; }
  int* count_;
};

// Each line starts with the frame number, so comparing traces checks both the order of events and
// the frame they fell in.
struct Trace {
  std::vector<std::string> lines;
  void Add(World& world, std::string what) {
    lines.push_back(std::to_string(world.frameCount()) + " " + std::move(what));
  }
};

Routine TwoSteps(int* step) {
  *step = 1;
  co_await NextFrame();
  *step = 2;
}

Routine WaitOnce(World* world, float seconds, uint64_t* resumedAt) {
  co_await Wait(seconds);
  *resumedAt = world->frameCount();
}

// Waits forever, one frame at a time, holding a local that counts itself.
Routine Forever(int* alive, int* steps) {
  // The loop never ends, so this destructor runs only when the coroutine frame is destroyed from
  // outside.
  Alive local(alive);
  for (;;) {
    // The count rises before the wait, so starting gives 1 and each frame stepped adds one: three
    // frames give 4.
    ++*steps;
    co_await NextFrame();
  }
}

class RoutineTest : public ::testing::Test {
 protected:
  // Before the world: routines still waiting at the end of a test write to them as it goes.
  int alive = 0, steps = 0, otherAlive = 0, otherSteps = 0;
  World world;
  GameObject& object = world.CreateObject("Object");
  Owner& owner = object.AddComponent<Owner>();
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartingCall) {
  int step = 0;
  RoutineHandle h = StartRoutine(owner, TwoSteps(&step));
  // No frame has been stepped yet, so the 1 was written inside the StartRoutine call.
  EXPECT_EQ(step, 1);
  EXPECT_TRUE(h.IsRunning());
  world.Step(test::kFrame60);
  EXPECT_EQ(step, 2);
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, RoutineThatNeverWaitsEndsInsideTheCallAndFreesItsFrame) {
  // The pool's statistics are not tied to this world, so the test compares against a starting
  // value instead of zero.
  const size_t before = detail::GetRoutineFramePoolStats().framesInUse;
  auto once = [](int* count) -> Routine {
    Alive local(count);
    co_return;
  };
  RoutineHandle h = StartRoutine(owner, once(&alive));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(detail::GetRoutineFramePoolStats().framesInUse, before);
}

struct WaitCase {
  const char* name;
  float seconds;
  float frameSeconds;
  int frames;  // frames from the one in which the wait began to the one in which it resumes
};

class WaitFrames : public ::testing::TestWithParam<WaitCase> {};

// Started from Start(), the usual way, so the wait begins mid-frame at a non-zero time.
class Starter : public ComponentT<Starter> {
 public:
  static constexpr std::string_view kTypeName = "Starter";
  float seconds = 0.0f;
  uint64_t startedAt = 0, resumedAt = 0;
  void Start() override {
    startedAt = world().frameCount();
    StartRoutine(*this, WaitOnce(&world(), seconds, &resumedAt));
  }
};

TEST_P(WaitFrames, ResumeOnTheFirstFrameAtWhichTheTimeHasPassed) {
  const WaitCase& c = GetParam();
  World world;
  StepFrames(world, 7, c.frameSeconds);  // the wait begins at an arbitrary time, not at 0
  // Start() has not run yet at this point, which is why the seconds can still be set on the next
  // line.
  auto& starter = world.CreateObject("S").AddComponent<Starter>();
  starter.seconds = c.seconds;
  // The three extra frames leave room for the frame in which Start() runs and for a late
  // resumption to be seen as a wrong count.
  StepFrames(world, c.frames + 3, c.frameSeconds);
  ASSERT_NE(starter.startedAt, 0u);
  // If the wait never resumed, resumedAt would still be 0 and the unsigned subtraction would wrap
  // to a huge number, so the test fails in that case too.
  EXPECT_EQ(starter.resumedAt - starter.startedAt, static_cast<uint64_t>(c.frames));
}

// A wait takes the first frame whose time reaches its length, and at least one: 0.02 s is longer
// than one frame of 0.0167 s but shorter than two, so it takes 2. Exact multiples such as 0.1 s
// must give 6 frames, not 7 through rounding.
INSTANTIATE_TEST_SUITE_P(Routine, WaitFrames,
                         ::testing::Values(WaitCase{"zero_next_frame", 0.0f, 1.0f / 60, 1},
                                           WaitCase{"negative_next_frame", -1.0f, 1.0f / 60, 1},
                                           WaitCase{"one_frame", 1.0f / 60, 1.0f / 60, 1},
                                           WaitCase{"just_over_one_frame", 0.02f, 1.0f / 60, 2},
                                           WaitCase{"tenth", 0.1f, 1.0f / 60, 6},
                                           WaitCase{"half_at_60", 0.5f, 1.0f / 60, 30},
                                           WaitCase{"half_at_30", 0.5f, 1.0f / 30, 15},
                                           WaitCase{"two_seconds", 2.0f, 1.0f / 60, 120}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RoutineTest, NextFrameAndWaitZeroNeverResumeInTheFrameTheyBegan) {
  // Begun from inside the routines phase (a resumed routine waits again): still one frame each.
  std::vector<uint64_t> frames;
  // The pointers are passed as parameters because a coroutine copies its parameters into its
  // frame, while lambda captures stay in the closure object.
  auto loop = [](World* w, std::vector<uint64_t>* out) -> Routine {
    for (int i = 0; i < 3; ++i) {
      co_await Wait(0.0f);
      out->push_back(w->frameCount());
      co_await NextFrame();
      out->push_back(w->frameCount());
    }
  };
  StartRoutine(owner, loop(&world, &frames));
  StepFrames(world, 10);
  // Wait(0.0f) resumes in frames 1, 3 and 5 and NextFrame() in 2, 4 and 6; a wait that ended in
  // the frame it began would repeat a number.
  EXPECT_EQ(frames, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(RoutineTest, DueRoutinesResumeInTheOrderTheirWaitsBegan) {
  Trace trace;
  auto named = [](World* w, Trace* t, const char* name, float first, float second) -> Routine {
    co_await Wait(first);
    t->Add(*w, std::string(name) + " first");
    co_await Wait(second);
    t->Add(*w, std::string(name) + " second");
  };
  // All three come due in frame 30; B's second wait began last (at 0.1 s), C's first before it.
  StartRoutine(owner, named(&world, &trace, "A", 0.5f, 1.0f));
  // B resumes at frame 6 and then waits 24 frames more, which brings it to frame 30 with A and C.
  StartRoutine(owner, named(&world, &trace, "B", 0.1f, 0.4f));
  StartRoutine(owner, named(&world, &trace, "C", 0.5f, 1.0f));
  StepFrames(world, 31);
  // C comes before B although it was started later, because what counts is when the current wait
  // began: frame 0 for C, frame 6 for B. The second waits of A and C would end at frame 90, beyond
  // the 31 stepped.
  EXPECT_EQ(trace.lines,
            (std::vector<std::string>{"6 B first", "30 A first", "30 C first", "30 B second"}));
}

Routine StepThenResume(World* w, Trace* t) {
  t->Add(*w, "child step");
  co_await NextFrame();
  t->Add(*w, "child resumed");
}

TEST_F(RoutineTest, RoutinesStartedDuringTheWalkRunTheirFirstStepAtOnceAndWaitBehindIt) {
  Trace trace;
  auto parent = [](World* w, Trace* t, Owner* o) -> Routine {
    co_await NextFrame();
    // The child's first step runs inside this call, so its wait begins before the parent's next
    // one and it also resumes first in frame 2.
    StartRoutine(*o, StepThenResume(w, t));
    t->Add(*w, "parent after start");
    co_await NextFrame();
    t->Add(*w, "parent resumed");
  };
  StartRoutine(owner, parent(&world, &trace, &owner));
  StepFrames(world, 3);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"1 child step", "1 parent after start",
                                                   "2 child resumed", "2 parent resumed"}));
}

// --- ending ---

struct EndCase {
  const char* name;
  // Tells the test whether the objects may still be touched afterwards to reactivate them.
  bool destroys;
  void (*end)(World& world, GameObject& parent, GameObject& child);
};

class RoutineEndsWithOwner : public ::testing::TestWithParam<EndCase> {};

TEST_P(RoutineEndsWithOwner, FrameIsDestroyedAndNeverResumesAgain) {
  World world;
  GameObject& parent = world.CreateObject("Parent");
  GameObject& child = world.CreateObject("Child", &parent);
  auto& owner = child.AddComponent<Owner>();
  int alive = 0, steps = 0;
  RoutineHandle h = StartRoutine(owner, Forever(&alive, &steps));
  StepFrames(world, 3);
  ASSERT_EQ(alive, 1);
  GetParam().end(world, parent, child);
  // No frame is stepped between ending the owner and this check, so the coroutine frame must be
  // destroyed within the call itself.
  EXPECT_EQ(alive, 0) << "the routine's locals are destroyed when its owner goes";
  EXPECT_FALSE(h.IsRunning());
  const int stepsAtEnd = steps;
  StepFrames(world, 3);
  // After a destroying case the child reference may dangle, so only the hiding cases go on to use
  // it. Both objects are activated because either one may be the hidden one.
  if (!GetParam().destroys) {
    child.SetActive(true);
    parent.SetActive(true);
  }
  StepFrames(world, 3);
  EXPECT_EQ(steps, stepsAtEnd) << "reactivating the owner does not bring the routine back";
}

INSTANTIATE_TEST_SUITE_P(
    Routine, RoutineEndsWithOwner,
    ::testing::Values(EndCase{"owner_destroyed", true,
                              [](World& w, GameObject&, GameObject& c) { w.Destroy(c); }},
                      EndCase{"parent_destroyed", true,
                              [](World& w, GameObject& p, GameObject&) { w.Destroy(p); }},
                      EndCase{"owner_hidden", false,
                              [](World&, GameObject&, GameObject& c) { c.SetActive(false); }},
                      EndCase{"parent_hidden", false,
                              [](World&, GameObject& p, GameObject&) { p.SetActive(false); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RoutineTest, DisablingOnlyTheComponentKeepsItsRoutinesRunning) {
  StartRoutine(owner, Forever(&alive, &steps));
  // Disabling the component differs from hiding its object, which would end the routine.
  owner.SetEnabled(false);
  StepFrames(world, 3);
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(alive, 1);
}

TEST_F(RoutineTest, StopByHandleEndsOnlyThatRoutine) {
  RoutineHandle a = StartRoutine(owner, Forever(&alive, &steps));
  RoutineHandle b = StartRoutine(owner, Forever(&otherAlive, &otherSteps));
  StepFrames(world, 2);
  StopRoutine(a);
  StopRoutine(a);  // twice is harmless
  StepFrames(world, 2);
  EXPECT_EQ(alive, 0);
  // The first routine made one step at the start and two in frames, giving 3; the second ran
  // through all four frames, giving 5.
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(a.IsRunning());
  EXPECT_TRUE(b.IsRunning());
  EXPECT_EQ(otherSteps, 5);
  StopRoutine(RoutineHandle{});  // a null handle is harmless
}

TEST_F(RoutineTest, StopAllEndsTheOwnersRoutinesOnly) {
  auto& other = world.CreateObject("Other").AddComponent<Owner>();
  StartRoutine(owner, Forever(&alive, &steps));
  // Both routines share one counter, so it reaches zero only if both frames are destroyed.
  StartRoutine(owner, Forever(&alive, &steps));
  StartRoutine(other, Forever(&otherAlive, &otherSteps));
  StopAllRoutines(owner);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(otherAlive, 1);
}

TEST_F(RoutineTest, StoppedDuringItsOwnStepItRunsOnToItsNextWaitAndEndsThere) {
  // Both the direct way (its own handle) and the indirect one (hiding its own object).
  Trace trace;
  // The handle is passed by address because it is assigned only after StartRoutine returns. The
  // first NextFrame() delays the read until then.
  auto selfStop = [](World* w, Trace* t, RoutineHandle* self, int* count) -> Routine {
    Alive local(count);
    co_await NextFrame();
    StopRoutine(*self);
    t->Add(*w, "after stop");
    co_await NextFrame();
    t->Add(*w, "never");
  };
  auto selfHide = [](World* w, Trace* t, GameObject* o, int* count) -> Routine {
    Alive local(count);
    co_await NextFrame();
    // This ends the routine that is running, yet its frame must survive until the next wait, since
    // the following line still reads its parameters.
    o->SetActive(false);
    t->Add(*w, "after hide");
    co_await NextFrame();
    t->Add(*w, "never");
  };
  RoutineHandle self;
  self = StartRoutine(owner, selfStop(&world, &trace, &self, &alive));
  GameObject& other = world.CreateObject("Other");
  StartRoutine(other.AddComponent<Owner>(), selfHide(&world, &trace, &other, &alive));
  StepFrames(world, 3);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"1 after stop", "1 after hide"}));
  EXPECT_EQ(alive, 0);
}

TEST_F(RoutineTest, StartingOnAHiddenObjectRunsNothing) {
  object.SetActive(false);
  LogCapture log;
  int step = 0;
  // Calling TwoSteps only creates the coroutine suspended, so step stays 0 when the start is
  // refused.
  RoutineHandle h = StartRoutine(owner, TwoSteps(&step));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(step, 0);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("/Object"), std::string::npos) << log.lines()[0];
}

TEST_F(RoutineTest, FramesGoBackToThePoolWhenRoutinesEnd) {
  // The pool hides leaks from the sanitizers, so count what is out.
  const size_t before = detail::GetRoutineFramePoolStats().framesInUse;
  for (int i = 0; i < 50; ++i) StartRoutine(owner, Forever(&alive, &steps));
  uint64_t resumedAt = 0;
  StartRoutine(owner, WaitOnce(&world, 0.1f, &resumedAt));
  StepFrames(world, 10);
  // The 0.1 s wait ended at frame 6 and gave its frame back, leaving the 50 endless routines.
  EXPECT_EQ(detail::GetRoutineFramePoolStats().framesInUse, before + 50);
  world.Destroy(object);
  world.Step(test::kFrame60);
  EXPECT_EQ(detail::GetRoutineFramePoolStats().framesInUse, before);
}

TEST(RoutineWorld, TearingTheWorldDownDestroysWaitingFrames) {
  // The counters sit outside the inner scope because the routine's local writes to them while the
  // world is being destroyed.
  int alive = 0, steps = 0;
  {
    World world;
    auto& owner = world.CreateObject("O").AddComponent<Owner>();
    StartRoutine(owner, Forever(&alive, &steps));
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

// --- awaiting other routines and conditions ---

Routine Child(World* w, Trace* t, int* alive) {
  Alive local(alive);
  t->Add(*w, "child begins");
  co_await Wait(0.1f);
  t->Add(*w, "child ends");
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToItsEndThenContinuesInTheSameFrame) {
  Trace trace;
  auto parent = [](World* w, Trace* t, int* a) -> Routine {
    t->Add(*w, "parent begins");
    // The child begins in the same frame as this await, and the parent goes on in the frame in
    // which the child ends.
    co_await Child(w, t, a);
    t->Add(*w, "parent continues");
    co_await Child(w, t, a);
    t->Add(*w, "parent ends");
  };
  RoutineHandle h = StartRoutine(owner, parent(&world, &trace, &alive));
  StepFrames(world, 20);
  // Each child waits 6 frames, so the second runs from 6 to 12; a frame lost at either handover
  // would shift the later numbers.
  EXPECT_EQ(trace.lines,
            (std::vector<std::string>{"0 parent begins", "0 child begins", "6 child ends",
                                      "6 parent continues", "6 child begins", "12 child ends",
                                      "12 parent ends"}));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(alive, 0);
}

TEST_F(RoutineTest, StoppingARoutineDestroysTheChildItIsAwaiting) {
  Trace trace;
  auto parent = [](World* w, Trace* t, int* a) -> Routine {
    Alive local(a);
    co_await Child(w, t, a);
    t->Add(*w, "never");
  };
  RoutineHandle h = StartRoutine(owner, parent(&world, &trace, &alive));
  // One instance belongs to the parent and one to the child it is awaiting; stopping the parent
  // must bring both down.
  EXPECT_EQ(alive, 2);
  StopRoutine(h);
  EXPECT_EQ(alive, 0);
  StepFrames(world, 10);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"0 child begins"}));
}

TEST_F(RoutineTest, WaitUntilAndWaitWhilePollEachFrameFromTheNextOne) {
  bool open = true;
  std::vector<uint64_t> frames;
  auto r = [](World* w, bool* flag, std::vector<uint64_t>* out) -> Routine {
    co_await WaitUntil([flag] { return *flag; });  // already true: still waits a frame
    out->push_back(w->frameCount());
    // The flag is still true in frames 2 to 4. It is cleared before frame 5, where the next poll
    // sees it and the routine resumes.
    co_await WaitWhile([flag] { return *flag; });
    out->push_back(w->frameCount());
  };
  StartRoutine(owner, r(&world, &open, &frames));
  StepFrames(world, 4);
  open = false;
  StepFrames(world, 2);
  EXPECT_EQ(frames, (std::vector<uint64_t>{1, 5}));
}

// A routine runs only as one the system owns: an empty one, or one resumed by hand so that its
// first wait has no system to count it, is stopped at once.
TEST(RoutineMisuseDeathTest, OnlyRoutinesTheSystemOwnsRun) {
  CB_SKIP_WITHOUT_ASSERTS();
  World world;
  Owner& owner = world.CreateObject("O").AddComponent<Owner>();
  EXPECT_DEATH(StartRoutine(owner, Routine()), "starting an empty Routine");
  int step = 0;
  // Resuming by hand runs the body up to NextFrame(), where it dies. EXPECT_DEATH runs the
  // statement in a child process, so this test carries on.
  EXPECT_DEATH(TwoSteps(&step).Release().resume(),
               "waiting in a routine that was not started with StartRoutine");
}

}  // namespace
}  // namespace cb
