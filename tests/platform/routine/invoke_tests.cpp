// Delayed calls of methods by name: timing, cancelling, and ending with the owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/methods.h"
#include "platform/core/world.h"
#include "platform/routine/routine.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

using test::StepFrames;

// Queues calls to a component's methods by name, steps the world, and checks which calls arrived
// and when. The component logs each call with the frame number, so one comparison covers count,
// order and timing. The names must be registered before a call is queued, which the fixture does
// once for the suite, while the world and its bell are new for every test.
class Doorbell : public ComponentT<Doorbell> {
 public:
  static constexpr std::string_view kTypeName = "Doorbell";
  std::vector<std::string> calls;
  void Ring() { calls.push_back(std::to_string(world().frameCount()) + " ring"); }
  void Knock() { calls.push_back(std::to_string(world().frameCount()) + " knock"); }
};

class InvokeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The cast is unchecked, so the type name given here must match the component that the
    // function receives.
    RegisterMethod("Doorbell", "Ring", [](Component& c) { static_cast<Doorbell&>(c).Ring(); });
    RegisterMethod("Doorbell", "Knock", [](Component& c) { static_cast<Doorbell&>(c).Knock(); });
  }
  World world;
  GameObject& object = world.CreateObject("Door");
  Doorbell& bell = object.AddComponent<Doorbell>();
};

TEST_F(InvokeTest, CallsTheMethodOnceWhenTheTimeHasPassed) {
  Invoke(bell, "Ring", 0.5f);
  Invoke(bell, "Knock", 0.0f);
  EXPECT_TRUE(IsInvoking(bell, "Ring"));
  StepFrames(world, 40);
  // At 60 frames a second 0.5 s is 30 frames; a zero delay still waits for frame 1.
  EXPECT_EQ(bell.calls, (std::vector<std::string>{"1 knock", "30 ring"}));
  EXPECT_FALSE(IsInvoking(bell, "Ring"));
}

TEST_F(InvokeTest, CancelStopsOnlyTheNamedMethod) {
  Invoke(bell, "Ring", 0.2f);
  Invoke(bell, "Ring", 0.3f);
  Invoke(bell, "Knock", 0.2f);
  // Two calls queued under one name are separate entries, and the result counts both.
  EXPECT_EQ(CancelInvoke(bell, "Ring"), 2);
  StepFrames(world, 30);
  EXPECT_EQ(bell.calls, (std::vector<std::string>{"12 knock"}));
  EXPECT_EQ(CancelInvoke(bell, "Ring"), 0);
}

TEST_F(InvokeTest, CancelAllLeavesTheOwnersRoutinesAlone) {
  bool resumed = false;
  auto r = [](bool* flag) -> Routine {
    co_await Wait(0.1f);
    *flag = true;
  };
  StartRoutine(bell, r(&resumed));
  Invoke(bell, "Ring", 0.1f);
  // The count of 1 leaves out the routine, although it has the same owner.
  EXPECT_EQ(CancelInvoke(bell), 1);
  StepFrames(world, 10);
  EXPECT_TRUE(resumed);
  EXPECT_TRUE(bell.calls.empty());
}

TEST_F(InvokeTest, EndsWithItsOwner) {
  GameObject& other = world.CreateObject("Other");
  Doorbell& otherBell = other.AddComponent<Doorbell>();
  Invoke(bell, "Ring", 0.2f);
  Invoke(otherBell, "Ring", 0.2f);
  object.SetActive(false);
  world.Destroy(other);
  StepFrames(world, 2);  // the other bell is freed
  object.SetActive(true);
  // The calls were due at frame 12, so running to frame 32 shows they were dropped, not merely
  // paused.
  StepFrames(world, 30);
  EXPECT_TRUE(bell.calls.empty());
}

TEST_F(InvokeTest, AnUnregisteredMethodIsReportedAndNothingIsQueued) {
  LogCapture log;
  Invoke(bell, "Chime", 0.1f);
  EXPECT_FALSE(IsInvoking(bell, "Chime"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("Chime"), std::string::npos);
  EXPECT_NE(log.lines()[0].find("Doorbell"), std::string::npos);
}

}  // namespace
}  // namespace cb
