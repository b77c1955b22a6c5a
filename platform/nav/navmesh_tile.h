// One tile of the walkable mesh, from boxes to Detour tile data: the Recast stages of rasterising,
// filtering, carving, eroding, partitioning and triangulating. Used by the mesh build only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <Recast.h>
#include <glm/vec3.hpp>

#include "platform/nav/nav_box.h"

namespace cb::nav::detail {

// A box ready to be rasterised: its triangles live in PreparedGeometry, 12 from `firstTriangle`.
struct PreparedBox {
  glm::vec3 min{0.0f}, max{0.0f};  // world bounds [Units: m]
  int firstTriangle = 0;
  bool obstacle = false;
  int footprintCount = 0;  // obstacles only: the ground outline carved out of the floor
  std::array<float, 8 * 3> footprint{};
};

// Every box of the level, turned into triangles once and shared by all tiles.
struct PreparedGeometry {
  std::vector<float> vertices;       // x, y, z triples
  std::vector<int> triangles;        // vertex index triples
  std::vector<unsigned char> areas;  // one a triangle: Recast's walkable area or RC_NULL_AREA
  std::vector<PreparedBox> boxes;
};

// The tile's Detour data (allocated with dtAlloc; whoever adds it to a mesh owns it), or no data
// for a tile without floor, or an error.
struct TileResult {
  unsigned char* data = nullptr;
  int size = 0;  // [Units: bytes]
  int polygons = 0;
  std::string error;
};

// Tile (tx, tz)'s configuration: `base` with its bounds narrowed to the tile plus its border.
rcConfig TileConfig(const rcConfig& base, int tx, int tz);

// Whether the box's ground bounds touch the tile's bounds (border included): only such boxes
// are rasterised or carved into the tile, so a tile whose boxes are unchanged builds the same.
bool Overlaps(const PreparedBox& box, const rcConfig& tile);

// Builds tile (tx, tz). `base` holds the level's configuration with bmin at the level's origin;
// the tile's own bounds are derived from it. A tile may hold at most `maxPolygons` polygons.
TileResult BuildTile(const PreparedGeometry& geometry, const rcConfig& base, int tx, int tz,
                     int maxPolygons);

}  // namespace cb::nav::detail
