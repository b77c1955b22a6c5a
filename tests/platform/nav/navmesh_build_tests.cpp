// The mesh build: bad input is refused with a message, obstacles are carved whatever their shape,
// and a 100 m level with 200 obstacles gives paths that go around every one of them.
#include "platform/nav/navmesh_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <DetourNavMesh.h>

#include "platform/nav/nav_world.h"
#include "tests/platform/nav/nav_levels.h"

namespace cb::nav {
namespace {

using test::Block;
using test::Floor;
using test::Level;

struct BadInput {
  const char* name;
  Level level;
  BuildSettings settings;
  const char* expected;  // part of the message
};

BuildSettings With(void (*change)(BuildSettings&)) {
  BuildSettings s;
  change(s);
  return s;
}

std::vector<BadInput> BadInputs() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Level floor{{Floor(20, 20)}, {}};
  return {
      {"no walkable boxes", Level{}, {}, "no walkable boxes"},
      {"centre not a number", Level{{Box{{nan, 0, 0}}}, {}}, {}, "walkable box 0: centre"},
      {"floor of no width", Level{{Box{{0, 0, 0}, {0, 1, 5}}}, {}}, {}, "walkable box 0: half"},
      {"zero quaternion",
       Level{{Box{{0, 0, 0}, {5, 0.2f, 5}, glm::quat(0, 0, 0, 0)}}, {}},
       {},
       "walkable box 0: rotation"},
      {"obstacle of negative size",
       Level{{Floor(20, 20)}, {Block({0, 0, 0}, 1, 1), Box{{0, 0, 0}, {1, -1, 1}}}},
       {},
       "obstacle box 1: half"},
      {"negative cell size", floor, With([](BuildSettings& s) { s.cellSize = -0.2f; }), "cellSize"},
      {"agent of no height", floor, With([](BuildSettings& s) { s.agentHeight = 0; }),
       "agentHeight"},
      {"radius not a number", floor,
       With([](BuildSettings& s) { s.agentRadius = std::numeric_limits<float>::quiet_NaN(); }),
       "agentRadius"},
      {"tiny tiles", floor, With([](BuildSettings& s) { s.tileCells = 4; }), "tileCells"},
      {"ten kilometres", Level{{Floor(10000, 10000)}, {}}, {}, "tiles"},
      // At 5e7 m a float steps by 4 m and Recast's rasteriser smashed the stack.
      {"floor far off",
       Level{{Box{{5e7f, -0.25f, 2}, {32, 0.25f, 44}}}, {}},
       {},
       "walkable box 0: reaches 5"},
      {"floor past the extent",
       Level{{Box{{10001, 0, 0}, {0.5f, 0.2f, 0.5f}}}, {}},
       {},
       "the walkable mesh ends 10000 m from the origin"},
      {"obstacle far off",
       Level{{Floor(20, 20)}, {Block({0, 0, 0}, 1, 1), Block({0, 0, -2e6f}, 1, 1)}},
       {},
       "obstacle box 1: reaches"},
      {"floor of astronomic size",
       Level{{Box{{0, 0, 0}, {1e30f, 0.2f, 1e30f}}}, {}},
       {},
       "walkable box 0: reaches"},
      {"too steep",
       Level{{Box{{0, 0, 0}, {5, 0.2f, 5}, glm::angleAxis(1.4f, glm::vec3(1, 0, 0))}}, {}},
       {},
       "no walkable surface"},
      {"covered by an obstacle",
       Level{{Floor(10, 10)}, {Block({0, 0, 0}, 12, 12)}},
       {},
       "no walkable surface"},
      {"narrower than the agent", Level{{Floor(0.8f, 10)}, {}}, {}, "no walkable surface"},
  };
}

TEST(NavMeshBuild, BadInputIsRefusedWithAMessageNamingTheCulprit) {
  for (const BadInput& c : BadInputs()) {
    SCOPED_TRACE(c.name);
    NavMeshPtr mesh;
    const BuildReport report = BuildNavMesh(c.level.Input(c.settings), mesh);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.message.find(c.expected), std::string::npos) << report.message;
    EXPECT_EQ(mesh, nullptr);
  }
}

TEST(NavMeshBuild, AFailedBuildLeavesTheWorldWithoutAMesh) {
  NavWorld world;
  const Level good{{Floor(20, 20)}, {}};
  ASSERT_TRUE(world.Build(good.Input()));
  const AgentId agent = world.AddAgent({0, 0, 0}, {});
  ASSERT_FALSE(agent.IsNull());

  EXPECT_FALSE(world.Build(Level{}.Input()));
  EXPECT_FALSE(world.HasMesh());
  EXPECT_FALSE(world.IsValid(agent));
  EXPECT_EQ(world.AgentCount(), 0);
  EXPECT_TRUE(world.AddAgent({0, 0, 0}, {}).IsNull());
  std::vector<glm::vec3> corners;
  EXPECT_EQ(world.FindStraightPath({0, 0, 0}, {1, 0, 1}, corners), PathStatus::NoMesh);
  EXPECT_FALSE(world.FindNearest({0, 0, 0}));
  world.Update(1.0f / 60.0f);
}

TEST(NavMeshBuild, ReportsWhatItBuilt) {
  const Level level{{Floor(20, 20)}, {Block({0, 0, 0}, 2, 2)}};
  NavMeshPtr mesh;
  const BuildReport report = BuildNavMesh(level.Input(), mesh);
  ASSERT_TRUE(report.ok) << report.message;
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(report.tiles, 4);  // 20 m in tiles of 64 cells of 0.2 m
  EXPECT_GT(report.polygons, 4);
  EXPECT_GT(report.buildSeconds, 0.0);
}

// Each tile's bytes, in tile order; a tile without data is an empty string.
std::vector<std::string> TileBytes(const dtNavMesh& m) {
  std::vector<std::string> tiles;
  for (int i = 0; i < m.getMaxTiles(); ++i) {
    const dtMeshTile* tile = m.getTile(i);
    if (tile == nullptr || tile->header == nullptr) {
      tiles.emplace_back();
      continue;
    }
    tiles.emplace_back(reinterpret_cast<const char*>(tile->data),
                       static_cast<size_t>(tile->dataSize));
  }
  return tiles;
}

// The tiles are built side by side on several threads: however many there are, and whichever of
// them builds which tile, the mesh holds the bytes a build on one thread gives, in the same tiles.
TEST(NavMeshBuild, TilesBuiltSideBySideGiveTheMeshOneThreadBuilds) {
  const Level level = test::ScatteredLevel(100, 200, 7);
  auto tilesOf = [&](int threads) {
    BuildInput input = level.Input();
    input.threads = threads;
    NavMeshPtr mesh;
    const BuildReport report = BuildNavMesh(input, mesh);
    EXPECT_TRUE(report.ok) << report.message;
    return TileBytes(*mesh);
  };
  const std::vector<std::string> serial = tilesOf(1);
  EXPECT_EQ(std::count_if(serial.begin(), serial.end(), [](const auto& t) { return !t.empty(); }),
            64);
  for (const int threads : {2, 3, kMaxBuildThreads, 0, 0}) {
    EXPECT_TRUE(tilesOf(threads) == serial) << threads << " threads";
  }
}

// A rebuild with the cache builds only the tiles near what changed, and the mesh is byte for byte
// the one a build from scratch gives: when a box appears, moves or goes, when a floor appears on
// the floor, and when the level's height range changes (then every tile is built again).
TEST(NavMeshBuild, ARebuildWithTheCacheBuildsOnlyChangedTilesAndGivesTheFullBuildsMesh) {
  const Level base = test::ScatteredLevel(100, 200, 7);
  Level wall = base;
  wall.obstacles.push_back(Block({10.0f, 0.0f, 10.0f}, 6.0f, 0.3f, 2.0f));
  Level moved = wall;
  moved.obstacles.back().center.x += 0.01f;
  Level platform = base;
  platform.walkable.push_back(Block({-20.0f, 0.0f, 5.0f}, 4.0f, 4.0f, 0.2f));
  Level tall = base;
  tall.obstacles.push_back(Block({10.0f, 0.0f, 10.0f}, 1.0f, 1.0f, 9.0f));
  struct Step {
    const char* name;
    const Level* level;
    int mostBuilt;  // tiles of the 64
  };
  const Step steps[] = {{"first build", &base, 64},      {"a wall appears", &wall, 4},
                        {"it moves 1 cm", &moved, 4},    {"it goes", &base, 4},
                        {"a platform", &platform, 4},    {"a taller box", &tall, 64},
                        {"back to the start", &base, 64}};
  TileCache cache;
  for (const Step& step : steps) {
    NavMeshPtr partial, full;
    const BuildReport report = BuildNavMesh(step.level->Input(), partial, &cache);
    ASSERT_TRUE(report.ok) << step.name << ": " << report.message;
    ASSERT_TRUE(BuildNavMesh(step.level->Input(), full).ok) << step.name;
    EXPECT_GE(report.builtTiles, 1) << step.name;
    EXPECT_LE(report.builtTiles, step.mostBuilt) << step.name;
    EXPECT_TRUE(TileBytes(*partial) == TileBytes(*full)) << step.name;
  }
  // A failed build leaves nothing to reuse.
  Level broken = base;
  broken.obstacles.push_back(Block({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f));
  broken.obstacles.back().center.x = std::numeric_limits<float>::quiet_NaN();
  NavMeshPtr mesh;
  EXPECT_FALSE(BuildNavMesh(broken.Input(), mesh, &cache).ok);
  const BuildReport after = BuildNavMesh(base.Input(), mesh, &cache);
  ASSERT_TRUE(after.ok) << after.message;
  EXPECT_EQ(after.builtTiles, 64);
}

// Whether a point (looked up in a box a few centimetres wide) is walkable.
struct CarveCase {
  const char* name;
  Box obstacle;
  glm::vec3 probe;
  bool walkable;
};

TEST(NavMeshBuild, ObstaclesBlockTheirFootprintAndTheAgentRadiusAroundIt) {
  const CarveCase cases[] = {
      {"inside a wall", Block({0, 0, 0}, 4, 0.4f), {0, 0, 0}, false},
      {"a kerb low enough to step onto", Block({0, 0, 0}, 2, 2, 0.1f), {0, 0, 0}, false},
      {"beside a wall, within the agent radius", Block({0, 0, 0}, 4, 0.4f), {0, 0, 0.5f}, false},
      {"beside a wall, beyond the agent radius", Block({0, 0, 0}, 4, 0.4f), {0, 0, 1.2f}, true},
      {"under a beam lower than the agent", Block({0, 1, 0}, 2, 2, 0.5f), {0, 0, 0}, false},
      {"under a beam higher than the agent", Block({0, 3, 0}, 2, 2, 0.5f), {0, 0, 0}, true},
      {"inside a turned block", Block({0, 0, 0}, 4, 4, 2, 45), {0, 0, 2.5f}, false},
      {"in the corner of a turned block's bounds",
       Block({0, 0, 0}, 4, 4, 2, 45),
       {2.6f, 0, 2.6f},
       true},
  };
  for (const CarveCase& c : cases) {
    SCOPED_TRACE(c.name);
    NavWorld world;
    const Level level{{Floor(20, 20)}, {c.obstacle}};
    ASSERT_TRUE(world.Build(level.Input()));
    world.SetSearchHalfExtents({0.05f, 0.5f, 0.05f});
    EXPECT_EQ(world.FindNearest(c.probe).has_value(), c.walkable);
  }
}

TEST(NavMeshBuild, AHundredMetreLevelWithTwoHundredObstaclesGivesPathsAroundAllOfThem) {
  const Level level = test::ScatteredLevel(100, 200, 7);
  NavWorld world;
  const BuildReport report = world.Build(level.Input());
  ASSERT_TRUE(report.ok) << report.message;
  EXPECT_EQ(report.tiles, 64);

  test::Rng rng(11);
  std::vector<glm::vec3> corners;
  int complete = 0;
  for (int i = 0; i < 40; ++i) {
    const glm::vec3 from(rng.Uniform(-48, 48), 0, rng.Uniform(-48, 48));
    const glm::vec3 to(rng.Uniform(-48, 48), 0, rng.Uniform(-48, 48));
    const PathStatus status = world.FindStraightPath(from, to, corners);
    ASSERT_TRUE(status == PathStatus::Complete || status == PathStatus::Partial);
    complete += status == PathStatus::Complete;
    for (size_t k = 1; k < corners.size(); ++k) {
      for (size_t o = 0; o < level.obstacles.size(); ++o) {
        ASSERT_FALSE(test::CrossesFootprint(level.obstacles[o], corners[k - 1], corners[k]))
            << "path " << i << " segment " << k << " crosses obstacle " << o;
      }
    }
  }
  // Obstacles may wall in a pocket now and then, but the level is open.
  EXPECT_GE(complete, 36);
  EXPECT_EQ(world.FindStraightPath({-48, 0, -48}, {48, 0, 48}, corners), PathStatus::Complete);
}

}  // namespace
}  // namespace cb::nav
