// Index: validating the input, turning boxes into triangles, sizing the tile grid, building and
// adding the tiles.
#include "platform/nav/navmesh_build.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <fmt/format.h>
#include <glm/common.hpp>

#include "platform/nav/navmesh_tile.h"

namespace cb::nav {

void NavMeshDeleter::operator()(dtNavMesh* mesh) const {
  dtFreeNavMesh(mesh);
}

// A tile as the last build left it: the boxes it was built from, in build order, and its data.
struct CachedTile {
  std::vector<Box> boxes;
  std::vector<int> obstacle;  // one a box: 1 for an obstacle
  std::vector<unsigned char> data;
  int polygons = 0;
};

struct TileCache::Level {
  rcConfig config = {};
  std::vector<CachedTile> tiles;  // in row order
};

TileCache::TileCache() = default;
TileCache::~TileCache() = default;
TileCache::TileCache(TileCache&&) noexcept = default;
TileCache& TileCache::operator=(TileCache&&) noexcept = default;

void TileCache::Clear() {
  level_.reset();
}

namespace {

using detail::PreparedBox;
using detail::PreparedGeometry;

// Detour packs salt, tile and polygon into a 32-bit reference and wants at least 10 salt bits.
constexpr int kRefBits = 22;
constexpr int kMaxTileBits = 12;
static_assert(kMaxNavTiles == 1 << kMaxTileBits);
// Recast stores span heights in 13 bits.
constexpr int kMaxHeightCells = 8000;

int BitsFor(int count) {
  int bits = 0;
  while ((1 << bits) < count) ++bits;
  return bits;
}

BuildReport Failure(std::string message) {
  BuildReport report;
  report.message = std::move(message);
  return report;
}

std::string CheckSettings(const BuildSettings& s) {
  const auto bad = [](float v, float lo, float hi) { return !(v >= lo && v <= hi); };
  if (bad(s.cellSize, 0.01f, 10.0f)) {
    return fmt::format("cellSize {} is not in 0.01..10 m", s.cellSize);
  }
  const float cellHeight = s.cellSize * 0.5f;
  if (bad(s.agentRadius, 0.0f, 250.0f * s.cellSize)) {
    return fmt::format("agentRadius {} is not in 0..{} m", s.agentRadius, 250.0f * s.cellSize);
  }
  if (bad(s.agentHeight, 3.0f * cellHeight, 250.0f * cellHeight)) {
    return fmt::format("agentHeight {} is not in {}..{} m", s.agentHeight, 3.0f * cellHeight,
                       250.0f * cellHeight);
  }
  if (bad(s.maxClimb, 0.0f, 250.0f * cellHeight)) {
    return fmt::format("maxClimb {} is not in 0..{} m", s.maxClimb, 250.0f * cellHeight);
  }
  if (bad(s.maxSlopeDegrees, 0.0f, 89.0f)) {
    return fmt::format("maxSlopeDegrees {} is not in 0..89", s.maxSlopeDegrees);
  }
  if (s.tileCells < 16 || s.tileCells > 512) {
    return fmt::format("tileCells {} is not in 16..512", s.tileCells);
  }
  return {};
}

std::string CheckInput(const BuildInput& input) {
  if (std::string why = CheckSettings(input.settings); !why.empty()) return why;
  if (input.walkable.empty()) return "there are no walkable boxes";
  for (size_t i = 0; i < input.walkable.size(); ++i) {
    if (std::string why = CheckBox(input.walkable[i]); !why.empty()) {
      return fmt::format("walkable box {}: {}", i, why);
    }
  }
  for (size_t i = 0; i < input.obstacles.size(); ++i) {
    if (std::string why = CheckBox(input.obstacles[i]); !why.empty()) {
      return fmt::format("obstacle box {}: {}", i, why);
    }
  }
  return {};
}

void AddBox(const Box& box, bool obstacle, float maxSlope, PreparedGeometry& g) {
  PreparedBox& p = g.boxes.emplace_back();
  BoxBounds(box, p.min, p.max);
  p.obstacle = obstacle;
  p.firstTriangle = static_cast<int>(g.triangles.size() / 3);
  const int firstVertex = static_cast<int>(g.vertices.size() / 3);
  AppendBoxTriangles(box, g.vertices, g.triangles);
  g.areas.resize(g.triangles.size() / 3, RC_NULL_AREA);
  if (obstacle) {
    p.footprintCount = BoxFootprint(box, p.footprint);
    return;
  }
  // rcMarkWalkableTriangles reads vertex indices relative to the array it is given.
  int local[12 * 3];
  for (int k = 0; k < 12 * 3; ++k) local[k] = g.triangles[p.firstTriangle * 3 + k] - firstVertex;
  rcContext quiet(false);
  rcMarkWalkableTriangles(&quiet, maxSlope, g.vertices.data() + firstVertex * 3, 8, local, 12,
                          g.areas.data() + p.firstTriangle);
}

PreparedGeometry Prepare(const BuildInput& input) {
  PreparedGeometry g;
  const size_t count = input.walkable.size() + input.obstacles.size();
  g.boxes.reserve(count);
  g.vertices.reserve(count * 8 * 3);
  g.triangles.reserve(count * 12 * 3);
  for (const Box& b : input.walkable) AddBox(b, false, input.settings.maxSlopeDegrees, g);
  for (const Box& b : input.obstacles) AddBox(b, true, input.settings.maxSlopeDegrees, g);
  return g;
}

// Recast rounds the top of every surface up to the next cell boundary above the heightfield's
// bottom. Lining the cells up with the top of the first walkable box puts the mesh exactly on the
// floor instead of up to a cell height above it (and every floor a whole number of cells higher
// or lower, too); the nudge keeps rounding error from pushing a top into the next cell.
float AlignedBottom(const PreparedGeometry& g, float lowY, float cellHeight) {
  const float top = g.boxes[0].max.y;
  const float cells = std::ceil((top - lowY) / cellHeight) + 1.0f;
  return top - cells * cellHeight + 1e-3f * cellHeight;
}

// The level's configuration: its x and z span the walkable boxes (the floor ends there), its y
// spans every box so that an obstacle above the floor still takes headroom away.
rcConfig LevelConfig(const BuildSettings& s, const PreparedGeometry& g) {
  rcConfig cfg = {};
  glm::vec3 lo = g.boxes[0].min, hi = g.boxes[0].max;
  float lowY = lo.y, highY = hi.y;
  for (const PreparedBox& b : g.boxes) {
    lowY = std::min(lowY, b.min.y);
    highY = std::max(highY, b.max.y);
    if (b.obstacle) continue;
    lo = glm::min(lo, b.min);
    hi = glm::max(hi, b.max);
  }
  cfg.cs = s.cellSize;
  cfg.ch = s.cellSize * 0.5f;
  const float bmin[3] = {lo.x, AlignedBottom(g, lowY, cfg.ch), lo.z};
  const float bmax[3] = {hi.x, highY + cfg.ch, hi.z};
  rcVcopy(cfg.bmin, bmin);
  rcVcopy(cfg.bmax, bmax);
  cfg.walkableSlopeAngle = s.maxSlopeDegrees;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Islands under 1 m² are dropped; regions under 16 m² merge with a neighbour.
  cfg.minRegionArea = static_cast<int>(std::ceil(1.0f / (cfg.cs * cfg.cs)));
  cfg.mergeRegionArea = static_cast<int>(std::ceil(16.0f / (cfg.cs * cfg.cs)));
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.tileSize = s.tileCells;
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;
  return cfg;
}

struct TileGrid {
  int columns = 0, rows = 0;  // tiles along x and z
  int polygonBits = 0;
};

std::string SizeGrid(const rcConfig& cfg, TileGrid& grid) {
  const float tileWidth = static_cast<float>(cfg.tileSize) * cfg.cs;
  const float width = cfg.bmax[0] - cfg.bmin[0], depth = cfg.bmax[2] - cfg.bmin[2];
  const float height = cfg.bmax[1] - cfg.bmin[1];
  if (height / cfg.ch > static_cast<float>(kMaxHeightCells)) {
    return fmt::format("the boxes span {} m of height, more than {} m", height,
                       static_cast<float>(kMaxHeightCells) * cfg.ch);
  }
  const float columns = std::ceil(width / tileWidth), rows = std::ceil(depth / tileWidth);
  if (columns * rows > static_cast<float>(1 << kMaxTileBits)) {
    return fmt::format("the walkable area ({} m x {} m) needs {} tiles, more than {}", width, depth,
                       columns * rows, 1 << kMaxTileBits);
  }
  grid.columns = std::max(1, static_cast<int>(columns));
  grid.rows = std::max(1, static_cast<int>(rows));
  grid.polygonBits = kRefBits - BitsFor(grid.columns * grid.rows);
  return {};
}

std::string InitMesh(const rcConfig& cfg, const TileGrid& grid, dtNavMesh& mesh) {
  dtNavMeshParams params = {};
  rcVcopy(params.orig, cfg.bmin);
  params.tileWidth = params.tileHeight = static_cast<float>(cfg.tileSize) * cfg.cs;
  params.maxTiles = grid.columns * grid.rows;
  params.maxPolys = 1 << grid.polygonBits;
  if (dtStatusFailed(mesh.init(&params))) return "the navigation mesh could not be set up";
  return {};
}

// How many threads build the tiles: as asked, else one a core; never more than there are tiles.
int BuildThreads(int asked, int tiles) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int wanted = asked > 0 ? asked : cores;
  return std::clamp(std::min(wanted, kMaxBuildThreads), 1, std::max(tiles, 1));
}

// The tiles of `todo` built, on `threads` threads (the calling one among them); tiles go to
// whichever thread is free next, and each result lands in its own slot, so what the mesh is given
// does not depend on the threads.
void BuildTiles(const PreparedGeometry& g, const rcConfig& cfg, const TileGrid& grid,
                int threadCount, const std::vector<int>& todo,
                std::vector<detail::TileResult>& tiles) {
  const int count = static_cast<int>(todo.size());
  std::atomic<int> next{0};
  auto work = [&] {
    for (int k = next++; k < count; k = next++) {
      const int i = todo[static_cast<size_t>(k)];
      tiles[static_cast<size_t>(i)] =
          detail::BuildTile(g, cfg, i % grid.columns, i / grid.columns, 1 << grid.polygonBits);
    }
  };
  if (count == 0) return;
  const int helpers = BuildThreads(threadCount, count) - 1;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(helpers));
  for (int t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}

const Box& InputBox(const BuildInput& input, size_t index) {
  return index < input.walkable.size() ? input.walkable[index]
                                       : input.obstacles[index - input.walkable.size()];
}

// The boxes tile `index` is built from, in the order the build reads them.
void TileBoxes(const PreparedGeometry& g, const rcConfig& cfg, const TileGrid& grid, int index,
               const BuildInput& input, CachedTile& tile) {
  const rcConfig bounds = detail::TileConfig(cfg, index % grid.columns, index / grid.columns);
  for (size_t b = 0; b < g.boxes.size(); ++b) {
    if (!detail::Overlaps(g.boxes[b], bounds)) continue;
    tile.boxes.push_back(InputBox(input, b));
    tile.obstacle.push_back(g.boxes[b].obstacle ? 1 : 0);
  }
}

// Bit for bit: a box whose numbers differ at all may voxelise differently.
bool SameBoxes(const CachedTile& a, const CachedTile& b) {
  static_assert(std::is_trivially_copyable_v<Box>);
  return a.obstacle == b.obstacle && a.boxes.size() == b.boxes.size() &&
         (a.boxes.empty() ||
          std::memcmp(a.boxes.data(), b.boxes.data(), a.boxes.size() * sizeof(Box)) == 0);
}

// Fills `tiles` from the cache where a tile's boxes are as they were; returns the tiles to build.
std::vector<int> ReuseTiles(const TileCache::Level* cached, const rcConfig& cfg,
                            std::vector<CachedTile>& now, std::vector<detail::TileResult>& tiles) {
  static_assert(std::is_trivially_copyable_v<rcConfig>);
  const bool sameLevel = cached != nullptr && cached->tiles.size() == now.size() &&
                         std::memcmp(&cached->config, &cfg, sizeof(rcConfig)) == 0;
  std::vector<int> todo;
  for (size_t i = 0; i < now.size(); ++i) {
    if (!sameLevel || !SameBoxes(cached->tiles[i], now[i])) {
      todo.push_back(static_cast<int>(i));
      continue;
    }
    const CachedTile& from = cached->tiles[i];
    detail::TileResult& tile = tiles[i];
    tile.polygons = from.polygons;
    if (from.data.empty()) continue;
    tile.data = static_cast<unsigned char*>(dtAlloc(from.data.size(), DT_ALLOC_PERM));
    if (tile.data == nullptr) {
      tile.error = "out of memory for the navigation mesh";
      continue;
    }
    std::memcpy(tile.data, from.data.data(), from.data.size());
    tile.size = static_cast<int>(from.data.size());
  }
  return todo;
}

// Adds the tiles in row order, as a build on one thread would; the first failure in that order
// is the one reported.
std::string AddTiles(const PreparedGeometry& g, const rcConfig& cfg, const TileGrid& grid,
                     const BuildInput& input, std::unique_ptr<TileCache::Level>& cache,
                     dtNavMesh& mesh, BuildReport& report) {
  const auto count = static_cast<size_t>(grid.columns * grid.rows);
  std::vector<detail::TileResult> tiles(count);
  std::vector<CachedTile> now(count);
  for (size_t i = 0; i < count; ++i) TileBoxes(g, cfg, grid, static_cast<int>(i), input, now[i]);
  const std::vector<int> todo = ReuseTiles(cache.get(), cfg, now, tiles);
  BuildTiles(g, cfg, grid, input.threads, todo, tiles);
  report.builtTiles = static_cast<int>(todo.size());
  std::string failure;
  for (size_t i = 0; i < tiles.size(); ++i) {
    detail::TileResult& tile = tiles[i];
    now[i].polygons = tile.polygons;
    if (tile.data != nullptr && tile.error.empty())
      now[i].data.assign(tile.data, tile.data + tile.size);
    if (!failure.empty() || !tile.error.empty() || !tile.data) {
      if (failure.empty()) failure = tile.error;
      dtFree(tile.data);
      continue;
    }
    if (dtStatusFailed(mesh.addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(tile.data);
      failure = fmt::format("tile ({}, {}) could not be added to the mesh",
                            static_cast<int>(i) % grid.columns, static_cast<int>(i) / grid.columns);
      continue;
    }
    ++report.tiles;
    report.polygons += tile.polygons;
  }
  if (!failure.empty()) return failure;
  if (report.polygons == 0) {
    return "no walkable surface is left: the walkable boxes are too steep, too small for the agent "
           "or covered by obstacles";
  }
  if (!cache) cache = std::make_unique<TileCache::Level>();
  cache->config = cfg;
  cache->tiles = std::move(now);
  return {};
}

}  // namespace

void TileSpan::Add(const Box& walkable) {
  glm::vec3 lo, hi;
  BoxBounds(walkable, lo, hi);
  const glm::vec2 lo2(lo.x, lo.z), hi2(hi.x, hi.z);
  lo_ = any_ ? glm::min(lo_, lo2) : lo2;
  hi_ = any_ ? glm::max(hi_, hi2) : hi2;
  any_ = true;
}

double TileSpan::Tiles(const BuildSettings& settings) const {
  if (!any_) return 0.0;
  const double tileWidth = static_cast<double>(settings.tileCells) * settings.cellSize;
  const glm::vec2 size = Size();
  return std::max(1.0, std::ceil(size.x / tileWidth)) *
         std::max(1.0, std::ceil(size.y / tileWidth));
}

BuildReport BuildNavMesh(const BuildInput& input, NavMeshPtr& mesh, TileCache* cache) {
  const auto start = std::chrono::steady_clock::now();
  mesh.reset();
  // Whatever fails below leaves the cache cleared; only a build that succeeds fills it again.
  std::unique_ptr<TileCache::Level> level;
  if (cache != nullptr) level = std::move(cache->level_);
  if (std::string why = CheckInput(input); !why.empty()) return Failure(std::move(why));
  const PreparedGeometry geometry = Prepare(input);
  const rcConfig cfg = LevelConfig(input.settings, geometry);
  TileGrid grid;
  if (std::string why = SizeGrid(cfg, grid); !why.empty()) return Failure(std::move(why));
  NavMeshPtr built(dtAllocNavMesh());
  if (!built) return Failure("out of memory for the navigation mesh");
  if (std::string why = InitMesh(cfg, grid, *built); !why.empty()) return Failure(std::move(why));
  BuildReport report;
  if (std::string why = AddTiles(geometry, cfg, grid, input, level, *built, report); !why.empty()) {
    return Failure(std::move(why));
  }
  if (cache != nullptr) cache->level_ = std::move(level);
  report.ok = true;
  report.buildSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  mesh = std::move(built);
  return report;
}

}  // namespace cb::nav
