// One tile of the walkable mesh in the browser: the same Recast stages as navmesh_tile.cpp, run by
// the bridge inside the navigation module (nav_bridge.js, cbnav_build_tile), with the same
// configuration and the same boxes.
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "platform/nav/navmesh_build.h"
#include "platform/nav/navmesh_tile.h"

extern "C" int cbnav_build_tile(const rcConfig* cfg, const float* verts, int nverts,
                                const int* tris, const unsigned char* areas, const float* boxes,
                                int nboxes, int maxPolys, int tx, int tz, int* out, char* error,
                                int errorSize);

namespace cb::nav::detail {

namespace {

// A box as the bridge reads it (nav_bridge.js): bounds, first triangle, obstacle flag, footprint.
constexpr int kBoxFloats = 33;

std::vector<float> PackBoxes(const PreparedGeometry& geometry) {
  std::vector<float> packed(geometry.boxes.size() * kBoxFloats, 0.0f);
  for (size_t i = 0; i < geometry.boxes.size(); ++i) {
    const PreparedBox& b = geometry.boxes[i];
    float* p = packed.data() + i * kBoxFloats;
    p[0] = b.min.x, p[1] = b.min.y, p[2] = b.min.z;
    p[3] = b.max.x, p[4] = b.max.y, p[5] = b.max.z;
    p[6] = static_cast<float>(b.firstTriangle);
    p[7] = b.obstacle ? 1.0f : 0.0f;
    p[8] = static_cast<float>(b.footprintCount);
    for (int k = 0; k < b.footprintCount * 3; ++k) p[9 + k] = b.footprint[static_cast<size_t>(k)];
  }
  return packed;
}

}  // namespace

TileResult BuildTile(const PreparedGeometry& geometry, const rcConfig& base, int tx, int tz,
                     int maxPolygons) {
  TileResult result;
  const rcConfig cfg = TileConfig(base, tx, tz);
  const std::vector<float> boxes = PackBoxes(geometry);
  int out[2] = {0, 0};
  char stage[64] = {};
  const int polygons = cbnav_build_tile(
      &cfg, geometry.vertices.data(), static_cast<int>(geometry.vertices.size() / 3),
      geometry.triangles.data(), geometry.areas.data(), boxes.data(),
      static_cast<int>(geometry.boxes.size()), maxPolygons, tx, tz, out, stage, sizeof stage);
  if (polygons < 0) {
    result.error = fmt::format("tile ({}, {}): {} failed", tx, tz, stage);
  } else if (polygons > maxPolygons) {
    result.error = fmt::format("tile ({}, {}) has {} polygons, more than the {} a tile may hold",
                               tx, tz, polygons, maxPolygons);
  } else if (polygons > 0) {
    result.data = reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(out[0]));
    result.size = out[1];
    result.polygons = polygons;
  }
  return result;
}

}  // namespace cb::nav::detail
