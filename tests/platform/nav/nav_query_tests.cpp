// Queries on the mesh: paths go around walls, never through them; points off the mesh snap to
// the nearest walkable point; a body moved along the surface slides along walls.
#include <gtest/gtest.h>

#include <limits>

#include <glm/geometric.hpp>

#include "platform/nav/nav_world.h"
#include "tests/platform/nav/nav_levels.h"

namespace cb::nav {
namespace {

using test::Block;
using test::Floor;
using test::Level;

float Length(const std::vector<glm::vec3>& corners) {
  float total = 0.0f;
  for (size_t i = 1; i < corners.size(); ++i) total += glm::distance(corners[i - 1], corners[i]);
  return total;
}

void ExpectClearOf(const Box& wall, const std::vector<glm::vec3>& corners, float margin) {
  for (size_t i = 1; i < corners.size(); ++i) {
    EXPECT_FALSE(test::CrossesFootprint(wall, corners[i - 1], corners[i], margin))
        << "segment " << i << " from (" << corners[i - 1].x << ", " << corners[i - 1].z << ") to ("
        << corners[i].x << ", " << corners[i].z << ")";
  }
}

struct WallCase {
  const char* name;
  Box wall;  // leaves a gap at the +x end only
};

TEST(NavPath, GoesAroundAWallNeverThroughIt) {
  const WallCase cases[] = {
      {"straight across", Block({-3, 0, 0}, 20, 0.4f)},
      {"turned", Block({-3, 0, 0}, 20, 0.4f, 2, 30)},
      {"thin", Block({-3, 0, 0}, 20, 0.05f)},
  };
  for (const WallCase& c : cases) {
    SCOPED_TRACE(c.name);
    NavWorld world;
    ASSERT_TRUE(world.Build(Level{{Floor(20, 20)}, {c.wall}}.Input()));
    const glm::vec3 from(0, 0, -8), to(0, 0, 8);
    std::vector<glm::vec3> corners;
    ASSERT_EQ(world.FindStraightPath(from, to, corners), PathStatus::Complete);
    ASSERT_GE(corners.size(), 3u);
    EXPECT_LT(glm::distance(corners.front(), from), 0.05f);
    EXPECT_LT(glm::distance(corners.back(), to), 0.05f);
    // Corners keep most of the agent radius (0.5 m) from the wall; voxels cost a little of it.
    ExpectClearOf(c.wall, corners, 0.3f);
    EXPECT_GT(Length(corners), 16.0f + 2.0f);
  }
}

TEST(NavPath, ToAPlaceThatCannotBeReachedLeadsAsNearAsPossible) {
  // A closed pen of four walls around (5, 0, 5).
  const Level level{{Floor(20, 20)},
                    {Block({5, 0, 2}, 6.4f, 0.4f), Block({5, 0, 8}, 6.4f, 0.4f),
                     Block({2, 0, 5}, 0.4f, 6.4f), Block({8, 0, 5}, 0.4f, 6.4f)}};
  NavWorld world;
  ASSERT_TRUE(world.Build(level.Input()));
  std::vector<glm::vec3> corners;
  ASSERT_EQ(world.FindStraightPath({-5, 0, -5}, {5, 0, 5}, corners), PathStatus::Partial);
  ASSERT_FALSE(corners.empty());
  for (const Box& wall : level.obstacles) ExpectClearOf(wall, corners, 0.0f);
  EXPECT_LT(glm::distance(corners.back(), glm::vec3(5, 0, 5)), 4.5f);
}

TEST(NavPath, EndsOffTheMeshAreReported) {
  NavWorld world;
  std::vector<glm::vec3> corners{{1, 2, 3}};
  EXPECT_EQ(world.FindStraightPath({0, 0, 0}, {1, 0, 0}, corners), PathStatus::NoMesh);
  EXPECT_TRUE(corners.empty());
  ASSERT_TRUE(world.Build(Level{{Floor(20, 20)}, {}}.Input()));
  EXPECT_EQ(world.FindStraightPath({60, 0, 0}, {1, 0, 0}, corners), PathStatus::StartOffMesh);
  EXPECT_EQ(world.FindStraightPath({0, 0, 0}, {0, 0, -60}, corners), PathStatus::EndOffMesh);
  EXPECT_TRUE(corners.empty());
}

struct SnapCase {
  const char* name;
  glm::vec3 point;
  bool found;
  glm::vec3 expected;  // where it snaps to, when found
  float tolerance;
};

TEST(NavNearest, PointsOffTheMeshSnapToTheNearestWalkablePoint) {
  // A 20 m floor with a 2 m block in the middle; the agent radius is 0.5 m.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const SnapCase cases[] = {
      {"on the floor", {3, 0, 4}, true, {3, 0, 4}, 0.05f},
      {"above the floor", {3, 2, 4}, true, {3, 0, 4}, 0.1f},
      {"inside the block", {0, 0, 0.5f}, true, {0, 0, 1.6f}, 0.3f},
      {"past the floor's edge", {12, 0, 4}, true, {9.4f, 0, 4}, 0.3f},
      {"far away", {40, 0, 0}, false, {}, 0},
      {"not a number", {nan, 0, 0}, false, {}, 0},
  };
  NavWorld world;
  ASSERT_TRUE(world.Build(Level{{Floor(20, 20)}, {Block({0, 0, 0}, 2, 2)}}.Input()));
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<SurfacePoint> snapped = world.FindNearest(c.point);
    ASSERT_EQ(snapped.has_value(), c.found);
    if (!snapped) continue;
    EXPECT_LT(glm::distance(snapped->position, c.expected), c.tolerance)
        << snapped->position.x << ", " << snapped->position.y << ", " << snapped->position.z;
    EXPECT_NE(snapped->polygon, 0u);
  }
}

class MoveAlongSurface : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(world.Build(Level{{Floor(20, 20)}, {wall}}.Input())); }

  // Pushes the body `steps` times by `step`, as a rigid body moved by velocity would be.
  SurfacePoint Push(SurfacePoint body, glm::vec3 step, int steps) {
    for (int i = 0; i < steps; ++i) {
      EXPECT_TRUE(world.MoveAlongSurface(body, body.position + step));
      EXPECT_FALSE(test::InsideFootprint(wall, body.position, 0.3f))
          << "step " << i << " at (" << body.position.x << ", " << body.position.z << ")";
    }
    return body;
  }

  Box wall = Block({0, 0, 0}, 12, 0.4f);  // faces at z = -0.2 and 0.2, ends at x = -6 and 6
  NavWorld world;
};

TEST_F(MoveAlongSurface, ABodyPushedIntoAWallStaysOutOfIt) {
  const SurfacePoint body = Push({{0, 0, -3}}, {0, 0, 0.1f}, 60);
  EXPECT_NEAR(body.position.z, -0.2f - 0.5f, 0.25f);
  EXPECT_NEAR(body.position.x, 0.0f, 0.05f);
}

TEST_F(MoveAlongSurface, ABodyPushedAlongAWallSlidesAlongIt) {
  const SurfacePoint body = Push({{-3, 0, -3}}, glm::normalize(glm::vec3(1, 0, 1)) * 0.1f, 60);
  // 6 m of push, 4.2 m of it along x; about 2.3 m of the rest reaches the wall.
  EXPECT_GT(body.position.x, 0.5f);
  EXPECT_LT(body.position.z, -0.6f);
}

TEST_F(MoveAlongSurface, OnOpenFloorItGoesWhereItIsPushed) {
  SurfacePoint body{{-3, 2, -3}};  // above the floor: looked up first
  ASSERT_TRUE(world.MoveAlongSurface(body, {-2, 0, -4}));
  EXPECT_LT(glm::distance(body.position, glm::vec3(-2, 0, -4)), 1e-3f);
  EXPECT_NE(body.polygon, 0u);
}

TEST_F(MoveAlongSurface, ABodyCarriedOffItsPolygonCarriesOnFromWhereItIs) {
  SurfacePoint body{{-8, 0, -8}};
  ASSERT_TRUE(world.MoveAlongSurface(body, {-8, 0, -7.9f}));
  body.position = {8, 0, 5};  // a collision or a tween moved it; its polygon is from before
  ASSERT_TRUE(world.MoveAlongSurface(body, {8.1f, 0, 5}));
  EXPECT_LT(glm::distance(body.position, glm::vec3(8.1f, 0, 5)), 1e-3f);
}

TEST_F(MoveAlongSurface, FarFromTheMeshItRefusesAndLeavesTheBodyAlone) {
  SurfacePoint body{{40, 0, 40}, 0};
  EXPECT_FALSE(world.MoveAlongSurface(body, {40.1f, 0, 40}));
  EXPECT_EQ(body.position, glm::vec3(40, 0, 40));
}

}  // namespace
}  // namespace cb::nav
