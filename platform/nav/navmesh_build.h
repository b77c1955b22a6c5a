// Building the walkable mesh from boxes: the top faces of walkable boxes become floor, obstacle
// boxes block their whole volume, and what is left is kept agentRadius away from every edge.
//
// Not for: changing the mesh while agents walk (rebuild instead), meshes of arbitrary triangles,
// off-mesh links, area costs.
// Implicitly: the mesh is tiled (Detour limits a single tile's vertex count, which a 100 m level
// at 0.2 m cells would exceed); tiles are built side by side on up to 8 threads (the calling one
// among them) and added in row order, so the mesh is the same as one built on a single thread.
// Limits: at most 4096 tiles (about 800 m square at the default cell and tile size) and 800 m of
// height between the lowest and highest box.
#pragma once

#include <memory>
#include <span>
#include <string>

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
};

// What a build did. On failure `message` says what was wrong with the input, naming the box or
// setting, and no mesh is produced.
struct BuildReport {
  bool ok = false;
  std::string message;
  double buildSeconds = 0.0;  // wall time of the whole build, for the load log [Units: s]
  int tiles = 0;              // tiles that hold any polygon
  int polygons = 0;

  explicit operator bool() const { return ok; }
};

// The flag the build sets on every walkable polygon; query filters include it.
inline constexpr unsigned short kWalkablePolygonFlag = 1;

struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// Builds the mesh. On success `mesh` holds it; on failure `mesh` is reset.
BuildReport BuildNavMesh(const BuildInput& input, NavMeshPtr& mesh);

}  // namespace cb::nav
