// Transforms and their axes, number formats, seeded random numbers and the log capture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

// Compares one component at a time, so a failure shows which axis is off. The tolerance is
// absolute, not relative to the size of the values.
void ExpectNear(const glm::vec3& got, const glm::vec3& want, float eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// Angles are in degrees. Each check turns about one axis only, so together they fix the sign of
// every turn but not the order in which three angles combine.
TEST(Transform, EulerAnglesTurnTheAxesAsTheGameExpects) {
  const glm::vec3 forward(0, 0, 1);
  ExpectNear(QuatFromEuler({0, 90, 0}) * forward, {1, 0, 0});             // yaw: +Z towards +X
  ExpectNear(QuatFromEuler({90, 0, 0}) * forward, {0, -1, 0});            // pitch: +Z towards -Y
  // Roll turns about +Z and would leave `forward` where it is, so +X is turned instead.
  ExpectNear(QuatFromEuler({0, 0, 90}) * glm::vec3(1, 0, 0), {0, 1, 0});  // roll: +X to +Y
}

TEST(Transform, EulerRoundTrips) {
  const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 180, 5}, {45, 270, 0}, {0, 359, 0}};
  for (const glm::vec3& e : cases) {
    const glm::quat q = QuatFromEuler(e);
    // Different angle triples can describe the same rotation, so the angles are turned back into a
    // quaternion and the rotations compared, not the angles.
    const glm::quat back = QuatFromEuler(EulerFromQuat(q));
    // A quaternion and its negative are the same rotation, and their dot product is -1, so only
    // the size of the dot product counts.
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
  }
  // Angles read back as positive turns: -90 comes out as 270. The tolerance here is in degrees.
  ExpectNear(EulerFromQuat(QuatFromEuler({0, -90, 0})), {0, 270, 0}, 1e-3f);
}

TEST(Transform, LookRotationFacesTheDirection) {
  ExpectNear(LookRotation({1, 0, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
  ExpectNear(LookRotation({0, 0, -1}) * glm::vec3(0, 0, 1), {0, 0, -1});
  // A half turn from +Z to -Z could also go about X, which would leave the object upside down. Up
  // staying up rules that out.
  ExpectNear(LookRotation({0, 0, -1}) * glm::vec3(0, 1, 0), {0, 1, 0});
}

TEST(Transform, ReparentingKeepsTheWorldPosition) {
  World world;
  GameObject& parent = world.CreateObject("P");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetEulerAngles({0, 90, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  GameObject& child = world.CreateObject("C");
  child.transform().SetPosition({1, 2, 3});

  // By default the world placement is kept and the local one is worked out again. From the parent,
  // the child lies at (-9, 2, 3); undoing the 90 degree yaw gives (-3, 2, -9), and undoing the
  // scale of 2 gives a local position of (-1.5, 1, -4.5).
  child.SetParent(&parent);
  ExpectNear(child.transform().position(), {1, 2, 3});
  // Under a parent of scale 2 this needs a local scale of 0.5.
  ExpectNear(child.transform().lossyScale(), {1, 1, 1});
  parent.transform().SetPosition({20, 0, 0});
  // The parent moved by 10 along X, and its rotation and scale did not change, so the child moves
  // by the same 10: from 1 to 11.
  ExpectNear(child.transform().position(), {11, 2, 3});

  child.SetParent(nullptr, /*keepWorld=*/false);
  EXPECT_EQ(child.parent(), nullptr);
  ExpectNear(child.transform().position(), child.transform().localPosition());
}

TEST(Transform, ChildOfARotatedParentMovesWithIt) {
  World world;
  GameObject& parent = world.CreateObject("P");
  GameObject& child = world.CreateObject("C", &parent);
  child.transform().SetLocalPosition({0, 0, 1});
  parent.transform().SetEulerAngles({0, 90, 0});
  // The parent stays at the origin and its yaw takes +Z to +X, so the local (0, 0, 1) ends up at
  // (1, 0, 0). The child has no rotation of its own, so its forward axis turns the same way.
  ExpectNear(child.transform().position(), {1, 0, 0});
  ExpectNear(child.transform().forward(), {1, 0, 0});
}

// Moved under itself or anything below it, an object would leave the tree for a loop: the move is
// refused with a line naming both, and every parent, child order and position stays as it was.
TEST(Transform, ReparentingUnderItsOwnDescendantIsRefused) {
  World world;
  GameObject& top = world.CreateObject("Top");
  GameObject& a = world.CreateObject("A", &top);
  GameObject& sibling = world.CreateObject("Sibling", &top);
  GameObject& b = world.CreateObject("B", &a);
  GameObject& c = world.CreateObject("C", &b);
  a.transform().SetLocalPosition({1, 0, 0});
  c.transform().SetLocalPosition({0, 0, 2});
  struct Case {
    GameObject* under;
    const char* line;
  };
  // From the deepest descendant up to the object itself, which has its own wording. All cases
  // share one tree, so a move that got through would upset the later cases as well.
  const Case cases[] = {
      {&c,
       "/Top/A: cannot move under /Top/A/B/C, one of its own descendants; it stays where it is"},
      {&b, "/Top/A: cannot move under /Top/A/B, one of its own descendants; it stays where it is"},
      {&a, "/Top/A: cannot move under /Top/A, itself; it stays where it is"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    // A new capture for each case, so that its lines hold this one refusal and nothing from the
    // case before.
    LogCapture log;
    a.SetParent(k.under);
    EXPECT_EQ(log.lines(), std::vector<std::string>{k.line});
    EXPECT_EQ(a.parent(), &top);
    EXPECT_EQ(top.children(), (std::vector<GameObject*>{&a, &sibling}));
    EXPECT_EQ(a.children(), std::vector<GameObject*>{&b});
    EXPECT_EQ(b.parent(), &a);
    EXPECT_EQ(c.path(), "/Top/A/B/C");
    // The offsets add up along the chain: (1, 0, 0) from A, nothing from B and (0, 0, 2) from C.
    ExpectNear(c.transform().position(), {1, 0, 2});
  }
  // The other way round is an ordinary move.
  c.SetParent(&top);
  EXPECT_EQ(c.parent(), &top);
  EXPECT_TRUE(b.children().empty());
  ExpectNear(c.transform().position(), {1, 0, 2});
}

// The world matrix built afresh from the local values, parent by parent.
glm::mat4 FreshLocalToWorld(const Transform& t) {
  // Read from right to left: scale first, then rotation, then translation. The parent's matrix
  // goes on the left in the same way, so the object's own transform is applied before those above
  // it.
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), t.localPosition()) *
                          glm::mat4_cast(t.localRotation()) *
                          glm::scale(glm::mat4(1.0f), t.localScale());
  return t.parent() != nullptr ? FreshLocalToWorld(*t.parent()) * local : local;
}

// The world matrix is kept between reads: every way of moving an object, or one above it, must
// make the next read of a grandchild see the change, exactly as a fresh build would.
TEST(Transform, TheKeptWorldMatrixFollowsEveryChangeAbove) {
  World world;
  GameObject& root = world.CreateObject("Root");
  GameObject& other = world.CreateObject("Other");
  other.transform().SetPosition({-5, 1, 2});
  GameObject& middle = world.CreateObject("Middle", &root);
  GameObject& leaf = world.CreateObject("Leaf", &middle);
  leaf.transform().SetLocalPosition({0, 0, 1});
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The changes run in this order on one tree and build on each other. The reparenting cases
  // depend on it: the middle has to be back under the root, and the leaf back under the middle,
  // for the last rotation check to apply.
  const Case cases[] = {
      {"root local position",
       [&] {
         root.transform().SetLocalPosition({3, 0, 0});
       }},
      {"root position",
       [&] {
         root.transform().SetPosition({1, 2, 3});
       }},
      {"root rotation",
       [&] {
         root.transform().SetRotation(QuatFromEuler({0, 90, 0}));
       }},
      {"root euler",
       [&] {
         root.transform().SetEulerAngles({10, 20, 30});
       }},
      {"root scale",
       [&] {
         root.transform().SetLocalScale({2, 1, 3});
       }},
      {"middle position",
       [&] {
         middle.transform().SetPosition({0, 5, 0});
       }},
      {"middle local rotation",
       [&] {
         middle.transform().SetLocalRotation(QuatFromEuler({0, 45, 0}));
       }},
      {"middle local euler",
       [&] {
         middle.transform().SetLocalEulerAngles({0, 0, 90});
       }},
      {"middle looks",
       [&] {
         middle.transform().LookAt({9, 0, 9});
       }},
      {"middle moves under another", [&] { middle.SetParent(&other); }},
      {"middle moves as it is", [&] { middle.SetParent(&root, /*keepWorld=*/false); }},
      {"leaf becomes a root", [&] { leaf.SetParent(nullptr); }},
      {"leaf comes back", [&] { leaf.SetParent(&middle); }},
  };
  // The reads before each change matter: they fill the kept values. Without them the read after
  // the change might have to build everything anyway, and a missed invalidation would go
  // unnoticed.
  for (const Case& c : cases) {
    (void)leaf.transform().localToWorld();  // the chain is kept now
    (void)leaf.transform().rotation();
    const uint64_t before = leaf.transform().version();
    c.change();
    // The version has to differ even where the world placement is kept, as when the leaf becomes a
    // root.
    EXPECT_NE(leaf.transform().version(), before) << c.what;
    const glm::mat4 fresh = FreshLocalToWorld(leaf.transform());
    // Equality is exact, with no tolerance, so the kept matrix has to come from the same
    // operations in the same order as the fresh one. Another order of multiplication may round
    // differently.
    EXPECT_EQ(leaf.transform().localToWorld(), fresh) << c.what;
    ExpectNear(leaf.transform().position(), glm::vec3(fresh[3]));
    const glm::quat turn = root.transform().localRotation() * middle.transform().localRotation() *
                           leaf.transform().localRotation();
    // The product above only describes the chain root, middle, leaf. It does not hold while the
    // middle is under the other object or the leaf is a root, so those cases skip this check.
    if (leaf.parent() == &middle && middle.parent() == &root) {
      EXPECT_EQ(leaf.transform().rotation(), turn) << c.what;
    }
  }
  // Reading changes nothing, and neither does writing what is there already.
  const uint64_t settled = leaf.transform().version();
  (void)leaf.transform().localToWorld();
  EXPECT_EQ(leaf.transform().version(), settled);
  // Writing back the very value just read must not bump the version, or everything below would be
  // rebuilt for nothing.
  middle.transform().SetLocalPosition(middle.transform().localPosition());
  middle.transform().SetLocalRotation(middle.transform().localRotation());
  middle.transform().SetLocalScale(middle.transform().localScale());
  EXPECT_EQ(leaf.transform().version(), settled);
  // A zero of the other sign is another value: it is written and the chain is made again.
  middle.transform().SetLocalPosition({-0.0f, 5, 0});
  // Differs from the write before it only in the sign of x. Since -0.0f == 0.0f is true, a
  // comparison by value would take this for no change.
  middle.transform().SetLocalPosition({0.0f, 5, 0});
  EXPECT_NE(leaf.transform().version(), settled);
  EXPECT_EQ(leaf.transform().localToWorld(), FreshLocalToWorld(leaf.transform()));
}

TEST(Format, N0GroupsThousands) {
  struct Case {
    int64_t value;
    const char* want;
  };
  // 999 and 1000 sit on either side of the first separator. INT64_MIN has no positive counterpart
  // in int64_t, so negating it before formatting would overflow.
  const Case cases[] = {{0, "0"},
                        {999, "999"},
                        {1000, "1,000"},
                        {12345, "12,345"},
                        {-1234567, "-1,234,567"},
                        {100000, "100,000"},
                        {INT64_MIN, "-9,223,372,036,854,775,808"}};
  for (const Case& c : cases) EXPECT_EQ(FormatN0(c.value), c.want);
}

// A locale with its own separator and grouping, so the test needs no installed locales.
struct DotGrouping : std::numpunct<char> {
  char do_thousands_sep() const override { return '.'; }
  char do_decimal_point() const override { return ','; }
  // Group sizes are character values, not digits: "\3" means three, and the last size repeats for
  // the remaining digits, which gives 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

TEST(Format, FollowsTheNumberLocale) {
  // The locale takes ownership of the facet, which is deleted with the last locale that holds it,
  // so the plain `new` needs no matching delete.
  ScopedNumberLocale pinned(std::locale(std::locale::classic(), new DotGrouping));
  EXPECT_EQ(FormatN0(1234567), "1.234.567");
  EXPECT_EQ(FormatG(2.5), "2,5");
}

TEST(Format, GKeepsSevenSignificantDigits) {
  struct Case {
    double value;
    const char* want;
  };
  // 0.1f is slightly more than 0.1 as a double, but the excess lies beyond the seventh digit. 1e7
  // needs eight digits before the point, so it switches to an exponent of at least two digits, and
  // trailing zeros are dropped.
  const Case cases[] = {{0, "0"},
                        {1.5, "1.5"},
                        {0.1f, "0.1"},
                        {15, "15"},
                        {123456789, "1.234568E+08"},
                        {-0.25, "-0.25"},
                        {1e7, "1E+07"},
                        {3.14159265, "3.141593"}};
  for (const Case& c : cases) EXPECT_EQ(FormatG(c.value), c.want) << c.value;
}

TEST(Random, SameSeedSameNumbersAndRangesHold) {
  Random a(42);
  Random b(42);
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) {
    const int x = a.Range(0, 5);
    EXPECT_EQ(x, b.Range(0, 5));
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 5) << "the maximum is exclusive";
    seen.insert(x);
    const float f = a.Range(-2.0f, 3.0f);
    // The result is not needed, but `b` has to make every draw that `a` makes. Skip one and the
    // two sequences drift apart, and the next comparison fails.
    b.Range(-2.0f, 3.0f);
    EXPECT_GE(f, -2.0f);
    EXPECT_LE(f, 3.0f);
    const glm::vec2 p = a.InsideUnitCircle();
    b.InsideUnitCircle();
    EXPECT_LE(glm::length(p), 1.0f + 1e-6f);
  }
  // All of 0 to 4 turned up, so the exclusive maximum does not cost the range its top value.
  EXPECT_EQ(seen.size(), 5u);
  // An empty range and a reversed one both give the minimum.
  EXPECT_EQ(a.Range(3, 3), 3);
  EXPECT_EQ(a.Range(3, 1), 3);
}

// The innermost capture takes a line for itself: "two 2" never reaches the outer one. Once the
// inner capture goes out of scope, lines go to the outer one again.
TEST(Log, CaptureCollectsLinesAndNests) {
  LogCapture outer;
  Log("one");
  {
    LogCapture inner;
    Logf("two {}", 2);
    EXPECT_TRUE(inner.Contains("two 2"));
  }
  Log("three");
  EXPECT_EQ(outer.lines(), (std::vector<std::string>{"one", "three"}));
}

class Plain : public ComponentT<Plain> {
 public:
  static constexpr std::string_view kTypeName = "Plain";
};

// Misuse that would break what the rest of the engine relies on: a Ref never dangles, nothing is
// made under an object on its way out, batches nest, the template library and the scene never
// exchange objects, and a Ref's component index always fits.
TEST(CoreMisuseDeathTest, AssertsStopWhatWouldBreakTheTree) {
  CB_SKIP_WITHOUT_ASSERTS();
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas can capture nothing and each builds its own World.
    void (*misuse)();
    const char* message;
  };
  const Case cases[] = {
      {"a Ref to a removed object dereferenced",
       [] {
         World w;
         GameObject& o = w.CreateObject("O");
         const Ref<GameObject> r = &o;
         w.Destroy(o);
         // Removal waits for the end of the frame. Without this step the object would still exist
         // and the Ref would still be valid.
         w.Step(0.1f);
         static_cast<void>(r->name());
       },
       "dereferencing a null or dead Ref"},
      {"an object created under a destroyed one",
       [] {
         World w;
         GameObject& o = w.CreateObject("O");
         w.Destroy(o);
         w.CreateObject("Late", &o);
       },
       "creating under a destroyed object"},
      {"EndBatch without BeginBatch", [] { World().EndBatch(); }, "EndBatch without BeginBatch"},
      {"a scene object moved into the template library",
       [] {
         World w;
         w.CreateObject("O").SetParent(&w.templateRoot());
       },
       "objects do not move in or out of the template library"},
      {"a template moved into the scene",
       [] {
         World w;
         w.CreateObject("T", &w.templateRoot()).SetParent(nullptr);
       },
       "objects do not move in or out of the template library"},
      {"more components on one object than a Ref can point at",
       [] {
         World w;
         GameObject& o = w.CreateObject("O");
         // The bound is inclusive, so the loop asks for kRefTransform + 1 components and the
         // assertion has to fire by the last of them.
         for (int i = 0; i <= detail::kRefTransform; ++i) o.AddComponent<Plain>();
       },
       "too many components on one object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The misuse runs in a child process, so its abort does not end the test run. The message is
    // matched as a regular expression against what the child wrote to stderr.
    EXPECT_DEATH(c.misuse(), c.message);
  }
}

}  // namespace
}  // namespace cb
