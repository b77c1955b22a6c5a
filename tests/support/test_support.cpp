#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include "platform/core/format.h"

namespace cb::test {

void StepFrames(World& world, int frames, float frameSeconds) {
  for (int i = 0; i < frames; ++i) world.Step(frameSeconds);
}

void StepSeconds(World& world, float seconds, float frameSeconds) {
  const double end = world.timeExact() + seconds - 1e-6;
  do {
    world.Step(frameSeconds);
  } while (world.timeExact() < end);
}

namespace {

// Every test program formats numbers in the classic locale unless a test pins another.
class PinnedLocale : public ::testing::Environment {
 public:
  void SetUp() override { SetNumberLocale(std::locale::classic()); }
};

const auto* const kPinnedLocale = ::testing::AddGlobalTestEnvironment(new PinnedLocale);

}  // namespace

}  // namespace cb::test
