// Building the walkable mesh from boxes: the top faces of walkable boxes become floor, obstacle
// boxes block their whole volume, and what is left is kept agentRadius away from every edge.
//
// Not for: changing the mesh while agents walk (rebuild instead), meshes of arbitrary triangles,
// off-mesh links, area costs.
// Implicitly: the mesh is tiled (Detour limits a single tile's vertex count, which a 100 m level
// at 0.2 m cells would exceed); tiles are built side by side on up to kMaxBuildThreads threads
// (the calling one among them, see BuildInput::threads), each tile on its own, and added in row
// order, so the mesh is byte for byte the one a single thread builds.
// Limits: at most kMaxNavTiles tiles (about 800 m square at the default cell and tile size), 800 m
// of height between the lowest and highest box, and every box within kMaxNavCoordinate (10 km) of
// the origin. Input past them is refused with a message, never built.
#pragma once

#include <memory>
#include <span>
#include <string>

#include <glm/vec2.hpp>

#include "platform/nav/nav_box.h"

class dtNavMesh;

namespace cb::nav {

// How the agents that walk the mesh are shaped, and how fine the voxels are.
struct BuildSettings {
  float agentRadius = 0.5f;       // clearance from walls and obstacles [Units: m] [Limit: >= 0]
  float agentHeight = 2.0f;       // headroom needed under overhangs [Units: m] [Limit: > 0]
  float maxClimb = 0.4f;          // highest step walked up [Units: m] [Limit: >= 0]
  float maxSlopeDegrees = 45.0f;  // steepest walkable face [Units: degrees] [Limit: 0..89]
  float cellSize = 0.2f;          // voxel width; the height is half of it [Units: m] [Limit: > 0]
  int tileCells = 64;             // tile edge [Units: cells] [Limit: 16..512]
};

// The boxes are read during the call only.
struct BuildInput {
  std::span<const Box> walkable;   // their top faces are the floor
  std::span<const Box> obstacles;  // carved out of the floor, whatever their height
  BuildSettings settings;
  // Threads the tiles are built on, the calling one among them; 0: one a core, at most
  // kMaxBuildThreads. Whatever the number, the mesh is the same.
  int threads = 0;
};

inline constexpr int kMaxBuildThreads = 8;

// What a build did. On failure `message` says what was wrong with the input, naming the box or
// setting, and no mesh is produced.
struct BuildReport {
  bool ok = false;
  std::string message;
  double buildSeconds = 0.0;  // wall time of the whole build, for the load log [Units: s]
  int tiles = 0;              // tiles that hold any polygon
  int polygons = 0;
  int builtTiles = 0;  // tiles built from their boxes; the rest were taken from the TileCache

  explicit operator bool() const { return ok; }
};

// The most tiles a mesh may have: Detour packs salt, tile and polygon into a 32-bit reference.
inline constexpr int kMaxNavTiles = 4096;

// The tile grid the walkable boxes' ground bounds need at `settings`' cell and tile size, as the
// build lays it out; grows box by box, so a scene check can name the box that makes it too big.
class TileSpan {
 public:
  void Add(const Box& walkable);
  // Columns times rows; 0 before any box. A double: a hostile span must not overflow.
  double Tiles(const BuildSettings& settings) const;
  glm::vec2 Size() const { return any_ ? hi_ - lo_ : glm::vec2(0.0f); }  // x, z [Units: m]

 private:
  glm::vec2 lo_{0.0f}, hi_{0.0f};
  bool any_ = false;
};

// The flag the build sets on every walkable polygon; query filters include it.
inline constexpr unsigned short kWalkablePolygonFlag = 1;

struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// What a build leaves for the next one: every tile's data and the boxes it was built from. A
// build given the cache builds again only the tiles whose bounds (border included) touch a box
// that appeared, went or changed, and takes the others' data as they were; while the level's
// grid, height range or settings differ from the last build's, every tile is built again. Either
// way the mesh is byte for byte the one a build without the cache makes.
class TileCache {
 public:
  TileCache();
  ~TileCache();
  TileCache(TileCache&&) noexcept;
  TileCache& operator=(TileCache&&) noexcept;
  void Clear();  // the next build builds every tile

  struct Level;  // the build's own

 private:
  friend BuildReport BuildNavMesh(const BuildInput&, NavMeshPtr&, TileCache*);
  std::unique_ptr<Level> level_;
};

// Builds the mesh. On success `mesh` holds it; on failure `mesh` is reset. With `cache`, tiles
// whose boxes are unchanged since the last build with it are reused (see TileCache), and the
// cache is brought up to date; a failed build clears it.
BuildReport BuildNavMesh(const BuildInput& input, NavMeshPtr& mesh, TileCache* cache = nullptr);

}  // namespace cb::nav
