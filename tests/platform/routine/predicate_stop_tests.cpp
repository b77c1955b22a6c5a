// A WaitUntil predicate runs inside its routine's frame. When it ends its own routine (destroys or
// hides the owner, stops the routine), the frame must outlive the predicate's call, and the
// routine must end as soon as the predicate has returned.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/routine/routine.h"
#include "platform/routine/routine_system.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

class Owner : public ComponentT<Owner> {
 public:
  static constexpr std::string_view kTypeName = "Owner";
  RoutineHandle running;
};

// Writes a line when the routine's frame is destroyed.
struct FrameGuard {
  std::vector<std::string>* journal;
  ~FrameGuard() { journal->push_back("frame destroyed"); }
};

// Waits until `stop` has ended the routine from inside the predicate, on its third poll.
Routine StopsFromItsPredicate(Owner* owner, std::function<void(Owner&)> stop,
                              std::vector<std::string>* journal) {
  FrameGuard guard{journal};
  int polls = 0;
  co_await WaitUntil([&] {
    if (++polls == 3) stop(*owner);
    journal->push_back("predicate returns");  // still reads `journal` and `polls` from the frame
    return polls > 5;
  });
  journal->push_back("resumed");
}

struct StopCase {
  const char* name;
  void (*stop)(Owner&);
};

class PredicateStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(PredicateStop, FrameOutlivesThePredicateAndTheRoutineEnds) {
  std::vector<std::string> journal;
  World world;
  Owner& owner = world.CreateObject("Owner").AddComponent<Owner>();
  owner.running = StartRoutine(owner, StopsFromItsPredicate(&owner, GetParam().stop, &journal));
  test::StepFrames(world, 10);
  EXPECT_EQ(journal, (std::vector<std::string>{"predicate returns", "predicate returns",
                                               "predicate returns", "frame destroyed"}));
  EXPECT_EQ(world.System<RoutineSystem>().runningCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Routine, PredicateStop,
    ::testing::Values(StopCase{"DestroysItsOwner",
                               [](Owner& o) { o.world().Destroy(o.gameObject()); }},
                      StopCase{"HidesItsOwner", [](Owner& o) { o.gameObject().SetActive(false); }},
                      StopCase{"StopsItsRoutine", [](Owner& o) { StopRoutine(o.running); }},
                      StopCase{"StopsAllOfItsOwner", [](Owner& o) { StopAllRoutines(o); }}),
    [](const ::testing::TestParamInfo<StopCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cb
