// The callback type of tweens: stores captures inline and destroys them exactly once.
#include <gtest/gtest.h>

#include <memory>

#include "platform/tween/inline_function.h"

namespace cb {
namespace {

// Follows a capture through moving, reassigning, clearing and scope exit, using a shared_ptr's use
// count to show whether it was copied, leaked or released too early.
TEST(InlineFunction, MovesItsCaptureAndDestroysItOnce) {
  auto counted = std::make_shared<int>(0);
  {
    InlineFunction<int(int)> f = [c = counted](int x) { return ++*c + x; };
    EXPECT_EQ(counted.use_count(), 2);
    InlineFunction<int(int)> g = std::move(f);
    EXPECT_FALSE(f);
    EXPECT_EQ(counted.use_count(), 2);
    EXPECT_EQ(g(10), 11);
    InlineFunction<int(int)> h;
    h = std::move(g);
    EXPECT_EQ(h(10), 12);
    h = nullptr;
    EXPECT_EQ(counted.use_count(), 1);
    // Still set when the block ends, so the final count of 1 checks the destructor, not an
    // assignment.
    h = [c = counted](int) { return *c; };
  }
  EXPECT_EQ(counted.use_count(), 1);
}

TEST(InlineFunction, PlainCapturesKeepTheirStateWhenMoved) {
  InlineFunction<int()> f = [n = 40]() mutable { return ++n; };
  EXPECT_EQ(f(), 41);
  InlineFunction<int()> g = std::move(f);
  EXPECT_FALSE(f);
  EXPECT_EQ(g(), 42);
  // A moved-from function can be filled again, and n carries on from 42 to 43.
  f = std::move(g);
  EXPECT_FALSE(g);
  EXPECT_EQ(f(), 43);
}

}  // namespace
}  // namespace cb
