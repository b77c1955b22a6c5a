// The narrow phase: hand-made cases where a bounding-box or face-only test would answer wrong,
// random cross-checks against independent slow references, and collider volumes under rotated,
// scaled parents.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/shapes.h"

namespace cb {
namespace {

// Checks the overlap, containment, distance and bounds functions for spheres, boxes and capsules,
// and the world volumes that colliders hand to them. A table of hand-made pairs pins down cases
// with known answers. Seeded random shapes are then compared with slower methods that reach the
// same answer another way, such as sampling or testing edges. The last tests read
// ComputeWorldShape straight after changing transforms or collider fields, with no physics step in
// between, so a stale volume would show.
constexpr float kRoot2 = 1.41421356f;

// The columns of the result serve as the box's axes in world space.
glm::mat3 Rotation(const glm::vec3& eulerDegrees) {
  return glm::mat3_cast(QuatFromEuler(eulerDegrees));
}

// `half` is half the edge length, so Cube(c, 1) is 2 m on a side.
WorldShape Cube(const glm::vec3& c, float half, const glm::vec3& euler = glm::vec3(0.0f)) {
  return WorldShape::Box(c, Rotation(euler), glm::vec3(half));
}

struct OverlapCase {
  std::string name;
  WorldShape a;
  WorldShape b;
  bool overlap;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace;
// failures then show the case name instead of raw bytes.
void PrintTo(const OverlapCase& c, std::ostream* os) {
  *os << c.name;
}

class OverlapTable : public ::testing::TestWithParam<OverlapCase> {};

// The two shapes may be of different kinds, so swapping them checks that the answer does not
// depend on which kind comes first.
TEST_P(OverlapTable, AnswersBothWaysRound) {
  const OverlapCase& c = GetParam();
  EXPECT_EQ(ShapesOverlap(c.a, c.b), c.overlap);
  EXPECT_EQ(ShapesOverlap(c.b, c.a), c.overlap);
}

std::vector<OverlapCase> OverlapCases() {
  const WorldShape unit = Cube(glm::vec3(0.0f), 1.0f);
  // A's edge along Z (turned 45 degrees about Z) faces B's edge along Y (turned about Y) at
  // x = sqrt 2; no face normal of either separates them, only the cross of the two edges does.
  const WorldShape edgeA = Cube(glm::vec3(0.0f), 1.0f, {0, 0, 45});
  // Both half diagonals are sqrt 2, so at gap 0 the edges just touch. A gap of 0.05 puts B's edge
  // at x = 1.464 against A's 1.414; -0.05 makes them cross.
  auto edgeB = [](float gap) { return Cube({2 * kRoot2 + gap, 0, 0}, 1.0f, {0, 45, 0}); };
  return {
      {"SpheresApart", WorldShape::Sphere({0, 0, 0}, 1), WorldShape::Sphere({2.01f, 0, 0}, 1),
       false},
      {"SpheresTouching", WorldShape::Sphere({0, 0, 0}, 1), WorldShape::Sphere({0, 2, 0}, 1), true},
      {"SphereInsideBox", unit, WorldShape::Sphere({0.2f, 0.1f, 0}, 0.1f), true},
      {"SphereNearFace", unit, WorldShape::Sphere({1.4f, 0, 0}, 0.45f), true},
      {"SphereOffCornerInBounds", unit, WorldShape::Sphere({1.5f, 1.5f, 0}, 0.6f), false},
      {"SphereOnCornerDiagonal", unit, WorldShape::Sphere({1.5f, 1.5f, 0}, 0.75f), true},
      {"SphereInsideTurnedCorner", Cube({0, 0, 0}, 1, {0, 45, 0}),
       WorldShape::Sphere({1.3f, 0, 0}, 0.05f), true},
      {"SphereBesideTurnedBox", Cube({0, 0, 0}, 1, {0, 45, 0}),
       WorldShape::Sphere({1.2f, 0, 1.2f}, 0.2f), false},
      {"BoxesFaceToFace", unit, Cube({1.99f, 0, 0}, 1), true},
      {"BoxesApart", unit, Cube({2.01f, 0.5f, 0}, 1), false},
      {"BoxInsideBox", Cube({0, 0, 0}, 3), Cube({0.5f, 0, 0}, 0.5f, {10, 20, 30}), true},
      {"BoxesEdgeToEdgeApart", edgeA, edgeB(0.05f), false},
      {"BoxesEdgeToEdgeCrossing", edgeA, edgeB(-0.05f), true},
      {"CapsulesParallel", WorldShape::Capsule({0, 0, 0}, {0, 4, 0}, 0.5f),
       WorldShape::Capsule({0.9f, 3, 0}, {0.9f, 8, 0}, 0.5f), true},
      {"CapsulesParallelPastTheEnds", WorldShape::Capsule({0, 0, 0}, {0, 4, 0}, 0.5f),
       WorldShape::Capsule({0, 5.1f, 0}, {0, 8, 0}, 0.5f), false},
      {"CapsulesCrossed", WorldShape::Capsule({-5, 0, 0}, {5, 0, 0}, 0.2f),
       WorldShape::Capsule({0, 0.35f, -5}, {0, 0.35f, 5}, 0.2f), true},
      {"CapsulesCrossedApart", WorldShape::Capsule({-5, 0, 0}, {5, 0, 0}, 0.2f),
       WorldShape::Capsule({0, 0.45f, -5}, {0, 0.45f, 5}, 0.2f), false},
      {"CapsuleSkimsBoxTop", unit, WorldShape::Capsule({-3, 1.2f, 0}, {3, 1.2f, 0}, 0.3f), true},
      {"CapsuleOverBoxTop", unit, WorldShape::Capsule({-3, 1.2f, 0}, {3, 1.2f, 0}, 0.1f), false},
      // The segment runs diagonally past the box's edge at z, 0.14 m from it, ends far outside.
      {"CapsuleGrazesEdge", unit, WorldShape::Capsule({-1, 3.2f, 0}, {3.2f, -1, 0}, 0.2f), true},
      {"CapsuleMissesEdge", unit, WorldShape::Capsule({-1, 3.4f, 0}, {3.4f, -1, 0}, 0.2f), false},
      {"CapsuleEndInsideBox", unit, WorldShape::Capsule({0.5f, 0, 0}, {9, 0, 0}, 0.01f), true},
      {"CapsuleAroundSphere", WorldShape::Capsule({0, -3, 0}, {0, 3, 0}, 1),
       WorldShape::Sphere({1.9f, 2.5f, 0}, 1), true},
      {"CapsuleCapBesideSphere", WorldShape::Capsule({0, -3, 0}, {0, 3, 0}, 1),
       WorldShape::Sphere({1.5f, 4.5f, 0}, 1), false},
  };
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Shapes, OverlapTable, ::testing::ValuesIn(OverlapCases()),
                         [](const auto& p) { return p.param.name; });

// --- cross-checks against slow references ---

class RandomShapes : public ::testing::Test {
 protected:
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  // Picks from a cube reaching `extent` either way on each axis, not from a ball. Box() also uses
  // it for Euler angles in degrees.
  glm::vec3 Point(float extent) {
    return {Uniform(-extent, extent), Uniform(-extent, extent), Uniform(-extent, extent)};
  }
  WorldShape Box() {
    const glm::vec3 half(Uniform(0.2f, 2), Uniform(0.2f, 2), Uniform(0.2f, 2));
    return WorldShape::Box(Point(3), Rotation(Point(180)), half);
  }
  // Picks each kind with equal chance. Capsule ends are drawn independently, so segments range
  // from almost a point to about 10.4 m.
  WorldShape Any() {
    switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
      case 0:
        return WorldShape::Sphere(Point(3), Uniform(0.1f, 2));
      case 1:
        return WorldShape::Capsule(Point(3), Point(3), Uniform(0.1f, 1.5f));
      default:
        return Box();
    }
  }
  // The seed is fixed and each test gets its own fixture, so a test draws the same shapes
  // whichever other tests ran before it, and a reported round number can be replayed.
  std::mt19937 rng{1234};
};

// Point to solid box, by clamping in the box's frame.
float PointBoxDistance(const glm::vec3& p, const WorldShape& box) {
  // The axes are orthonormal, so the transpose is the inverse rotation and takes the point into
  // the box's frame.
  const glm::vec3 local = glm::transpose(box.axes) * (p - box.center);
  // Clamping gives the closest point of the box. A point inside clamps to itself, so its distance
  // is 0.
  return glm::length(local - glm::clamp(local, -box.halfExtents, box.halfExtents));
}

TEST_F(RandomShapes, SegmentToBoxMatchesDenseSampling) {
  int checked = 0;
  for (int round = 0; round < 400; ++round) {
    const WorldShape box = Box();
    const glm::vec3 a = Point(5);
    const glm::vec3 b = Point(5);
    float sampled = 1e9f;
    constexpr int kSamples = 4000;
    for (int i = 0; i <= kSamples; ++i)
      sampled = std::min(sampled, PointBoxDistance(glm::mix(a, b, float(i) / kSamples), box));
    // The function returns a squared distance; the root brings it to the same unit as the samples.
    const float exact = std::sqrt(SegmentBoxDistanceSq(a, b, box));
    // Sampling can only overestimate, by at most half a sample step.
    const float step = glm::length(b - a) / kSamples;
    // The true minimum cannot exceed the distance at any sampled point; 1e-4 allows for rounding.
    EXPECT_LE(exact, sampled + 1e-4f) << "round " << round;
    // Moving d along the segment changes the distance to the box by at most d, so the samples
    // cannot miss the minimum by more than their spacing. The longest possible segment, about 17.3
    // m, gives a step of roughly 4 mm.
    EXPECT_GE(exact, sampled - step - 1e-4f) << "round " << round;
    ++checked;
  }
  EXPECT_EQ(checked, 400);
}

// Two boxes meet iff an edge of one touches the other, or one holds the other's centre.
bool BoxesMeetByEdges(const WorldShape& a, const WorldShape& b) {
  // Visits the 12 edges of `from`: three directions, each with four sign combinations of the other
  // two axes.
  auto edgesTouch = [](const WorldShape& from, const WorldShape& to) {
    for (int axis = 0; axis < 3; ++axis) {
      const int u = (axis + 1) % 3;
      const int v = (axis + 2) % 3;
      for (const float su : {-1.0f, 1.0f}) {
        for (const float sv : {-1.0f, 1.0f}) {
          // The midpoint of the edge; `run` below reaches from there to either end.
          const glm::vec3 base = from.center + from.axes[u] * (su * from.halfExtents[u]) +
                                 from.axes[v] * (sv * from.halfExtents[v]);
          const glm::vec3 run = from.axes[axis] * from.halfExtents[axis];
          // Compares squared distances, so 1e-10 means within 1e-5 m counts as touching.
          if (SegmentBoxDistanceSq(base - run, base + run, to) <= 1e-10f) return true;
        }
      }
    }
    return false;
  };
  // Both directions are needed: a thin box can pierce the middle of a large face, where none of
  // the large box's edges come near it.
  return edgesTouch(a, b) || edgesTouch(b, a) || ShapeContains(a, b.center) ||
         ShapeContains(b, a.center);
}

TEST_F(RandomShapes, SeparatingAxesAgreeWithEdgeContacts) {
  int overlaps = 0;
  for (int round = 0; round < 3000; ++round) {
    const WorldShape a = Box();
    const WorldShape b = Box();
    const bool expected = BoxesMeetByEdges(a, b);
    // Calls the box-to-box test directly, so a mismatch points there and not at the choice of test
    // by shape kind.
    EXPECT_EQ(BoxesOverlap(a, b), expected) << "round " << round;
    overlaps += expected ? 1 : 0;
  }
  // Both answers must have been exercised plenty for the agreement to mean anything.
  EXPECT_GT(overlaps, 600);
  // The limits are a fifth and four fifths of the 3000 rounds. Changing the size or position
  // ranges in Box() shifts this share.
  EXPECT_LT(overlaps, 2400);
}

TEST_F(RandomShapes, EveryPointOfAShapeLiesInItsBounds) {
  for (int round = 0; round < 300; ++round) {
    const WorldShape s = Any();
    const Aabb bounds = s.Bounds();
    for (int i = 0; i < 200; ++i) {
      // A box's corner is at most about 3.46 m from its centre (half extents up to 2), so this
      // cube of points covers any box completely.
      const glm::vec3 p = s.center + Point(4);
      if (!ShapeContains(s, p)) continue;
      // The small slack absorbs rounding, since containment and bounds are computed in different
      // ways. Only bounds that cut into the shape fail here; loose ones pass.
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, bounds.min - 1e-4f)) &&
                  glm::all(glm::lessThanEqual(p, bounds.max + 1e-4f)))
          << "round " << round;
    }
  }
}

TEST_F(RandomShapes, ASharedPointMeansOverlap) {
  // Sampling finds a witness only for real overlaps, so it checks the "no" answers.
  for (int round = 0; round < 600; ++round) {
    const WorldShape a = Any();
    const WorldShape b = Any();
    // A reported overlap proves nothing here, as random points may miss a small shared region;
    // those pairs are left to the other tests.
    if (ShapesOverlap(a, b)) continue;
    for (int i = 0; i < 400; ++i) {
      const glm::vec3 p = a.center + Point(3);
      // One point inside both shapes disproves the "no" answer, so the test stops at the first.
      ASSERT_FALSE(ShapeContains(a, p) && ShapeContains(b, p)) << "round " << round;
    }
  }
}

// --- collider volumes ---

TEST(ColliderVolume, FollowsRotatedScaledParents) {
  World world;
  GameObject& parent = world.CreateObject("Parent");
  parent.transform().SetLocalPosition({10, 0, 0});
  parent.transform().SetLocalEulerAngles({0, 90, 0});
  // Three different scales, so a mix-up of axes changes the numbers checked below.
  parent.transform().SetLocalScale({2, 3, 4});
  GameObject& child = world.CreateObject("Child", &parent);
  auto& c = child.AddComponent<Collider>();
  c.center = {1, 0, 0};  // parent's +X is world -Z after the yaw, scaled by 2

  c.shape = ColliderShape::Box;
  c.size = {1, 1, 1};
  WorldShape box = c.ComputeWorldShape();
  EXPECT_NEAR(glm::distance(box.center, glm::vec3(10, 0, -2)), 0.0f, 1e-5f);
  // Half of size 1 times the scale (2, 3, 4). Half extents stay in the box's own axis order; the
  // rotation is only in the axes.
  EXPECT_NEAR(glm::distance(box.halfExtents, glm::vec3(1, 1.5f, 2)), 0.0f, 1e-5f);
  EXPECT_TRUE(ShapeContains(box, {11.9f, 0, -2}));  // local Z (scale 4) now lies along world X
  // Local X, half extent 1, lies along world Z, so the box spans z from -3 to -1 and -3.1 is just
  // outside.
  EXPECT_FALSE(ShapeContains(box, {10, 0, -3.1f}));

  c.shape = ColliderShape::Sphere;
  c.radius = 0.5f;
  // The radius of 0.5 times the largest scale, 4.
  EXPECT_FLOAT_EQ(c.ComputeWorldShape().radius, 2.0f) << "the largest scale axis wins";

  c.shape = ColliderShape::Capsule;
  c.height = 4;  // 12 m tall once scaled by 3; radius 0.5 scaled by max(2, 4)
  const WorldShape capsule = c.ComputeWorldShape();
  EXPECT_FLOAT_EQ(capsule.radius, 2.0f);
  // Half of the 12 m height is 6, less the cap radius of 2. The tips therefore lie at y = 6 and
  // -6, which the two points below straddle.
  EXPECT_FLOAT_EQ(capsule.halfSegment, 4.0f);
  EXPECT_TRUE(ShapeContains(capsule, {10, 5.9f, -2}));
  EXPECT_FALSE(ShapeContains(capsule, {10, 6.1f, -2}));
}

// The volume is kept between steps while nothing it is computed from changes; a change of its
// own fields, of its object or of any object above must show at the next read.
TEST(ColliderVolume, AKeptVolumeFollowsEveryChange) {
  World world;
  GameObject& top = world.CreateObject("Top");
  GameObject& other = world.CreateObject("Other");
  other.transform().SetPosition({0, 0, 7});
  GameObject& middle = world.CreateObject("Middle", &top);
  GameObject& zone = world.CreateObject("Zone", &middle);
  auto& c = zone.AddComponent<Collider>();
  c.size = {1, 2, 3};
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The changes pile up, so the order matters: each case starts from the state the previous ones
  // left. After "middle moves", for example, the zone is at (4, 2, 0) with half extents (1, 2, 3),
  // because top's scale of 2 still applies.
  const Case cases[] = {
      {"top moves",
       [&] {
         top.transform().SetPosition({4, 0, 0});
       }},
      {"top grows",
       [&] {
         top.transform().SetLocalScale({2, 2, 2});
       }},
      {"middle moves",
       [&] {
         middle.transform().SetLocalPosition({0, 1, 0});
       }},
      {"middle goes under another", [&] { middle.SetParent(&other, /*keepWorld=*/false); }},
      {"the zone moves",
       [&] {
         zone.transform().SetPosition({1, 1, 1});
       }},
      {"the zone becomes a root", [&] { zone.SetParent(nullptr, /*keepWorld=*/false); }},
      {"the root zone moves",
       [&] {
         zone.transform().SetLocalPosition({2, 0, 2});
       }},
      {"its centre",
       [&] {
         c.center = {0, 1, 0};
       }},
      {"its size",
       [&] {
         c.size = {4, 4, 4};
       }},
  };
  for (const Case& k : cases) {
    (void)c.ComputeWorldShape();
    // The volume was read just before this and no step follows, so the next read is right only if
    // the change itself is noticed.
    k.change();
    const WorldShape box = c.ComputeWorldShape();
    // The expected values come from the transform as it is now, independent of anything the
    // collider has kept.
    const glm::vec3 centre = zone.transform().TransformPoint(c.center);
    const glm::vec3 half = 0.5f * c.size * zone.transform().lossyScale();
    EXPECT_NEAR(glm::distance(box.center, centre), 0.0f, 1e-5f) << k.what;
    EXPECT_NEAR(glm::distance(box.halfExtents, half), 0.0f, 1e-5f) << k.what;
    const Aabb bounds = box.Bounds();
    // Exact equality, because the collider's bounds must come from the very volume just returned
    // and not from an earlier one.
    EXPECT_EQ(c.WorldBounds().min, bounds.min) << k.what;
    EXPECT_EQ(c.WorldBounds().max, bounds.max) << k.what;
  }
  c.shape = ColliderShape::Sphere;
  EXPECT_EQ(c.ComputeWorldShape().kind, ColliderShape::Sphere) << "a new kind of shape";
}

TEST(ColliderVolume, ARootAndAChildOfAPlainParentAgree) {
  // Roots take a shortcut past the matrix; it must land on the same volume.
  World world;
  GameObject& root = world.CreateObject("Root");
  // Left at its default transform, so the child's local values are also its world values and both
  // objects should give the same volume.
  GameObject& holder = world.CreateObject("Holder");
  GameObject& child = world.CreateObject("Child", &holder);
  for (GameObject* o : {&root, &child}) {
    o->transform().SetLocalPosition({3, -1, 2});
    o->transform().SetLocalEulerAngles({30, 75, -20});
    // The negative y scale checks that both routes treat a mirrored axis alike.
    o->transform().SetLocalScale({1.5f, -2, 0.5f});
  }
  for (const ColliderShape shape :
       {ColliderShape::Sphere, ColliderShape::Box, ColliderShape::Capsule}) {
    WorldShape volumes[2];
    int i = 0;
    for (GameObject* o : {&root, &child}) {
      // Each round adds another collider to the same two objects. The volume is read from the new
      // one, so the earlier ones do not matter.
      auto& c = o->AddComponent<Collider>();
      c.shape = shape;
      c.center = {0.5f, 1, -0.25f};
      c.size = {1, 2, 3};
      c.height = 3;
      volumes[i++] = c.ComputeWorldShape();
    }
    const WorldShape& a = volumes[0];
    const WorldShape& b = volumes[1];
    EXPECT_NEAR(glm::distance(a.center, b.center), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(a.halfExtents, b.halfExtents), 0.0f, 1e-4f);
    EXPECT_NEAR(a.radius, b.radius, 1e-4f);
    EXPECT_NEAR(a.halfSegment, b.halfSegment, 1e-4f);
    for (int axis = 0; axis < 3; ++axis)  // the same line; a negative scale may flip it
      EXPECT_NEAR(std::abs(glm::dot(a.axes[axis], b.axes[axis])), 1.0f, 1e-4f);
  }
}

}  // namespace
}  // namespace cb
