// A tile's bounds, shared by the desktop's tile builder and the browser's bridge.
#include "platform/nav/navmesh_tile.h"

namespace cb::nav::detail {

// Places a tile on the ground grid, padded by a border on each side, and tests boxes against that
// area. With tileSize 32, cs 0.5 and borderSize 4, tile 1 spans 14 to 34 from the origin: 20
// units, or 40 cells.
rcConfig TileConfig(const rcConfig& base, int tx, int tz) {
  rcConfig cfg = base;
  const float tileWidth = static_cast<float>(base.tileSize) * base.cs;
  const float border = static_cast<float>(base.borderSize) * base.cs;
  cfg.bmin[0] = base.bmin[0] + static_cast<float>(tx) * tileWidth - border;
  cfg.bmin[2] = base.bmin[2] + static_cast<float>(tz) * tileWidth - border;
  cfg.bmax[0] = base.bmin[0] + static_cast<float>(tx + 1) * tileWidth + border;
  cfg.bmax[2] = base.bmin[2] + static_cast<float>(tz + 1) * tileWidth + border;
  cfg.width = cfg.height = base.tileSize + base.borderSize * 2;
  return cfg;
}

bool Overlaps(const PreparedBox& box, const rcConfig& tile) {
  // Heights are not compared, and a shared edge counts as touching.
  return box.min.x <= tile.bmax[0] && box.max.x >= tile.bmin[0] && box.min.z <= tile.bmax[2] &&
         box.max.z >= tile.bmin[2];
}

}  // namespace cb::nav::detail
