/*
 * Turns the prepared boxes that touch one tile into a block of Detour tile data. BuildTile runs
 * the stages in a fixed order, since each reads what the one before left in the shared TileWork:
 * voxels, open space and regions, contours and polygons, then the packed data. A stage that fails
 * returns false, and the first error Recast logged becomes part of the result's message. The
 * geometry and level configuration are only read and the working state is local to a call, so
 * BuildTiles can run several calls side by side.
 */
#include "platform/nav/navmesh_tile.h"

#include <memory>

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <fmt/format.h>

#include "platform/nav/navmesh_build.h"

namespace cb::nav::detail {

namespace {

// Keeps Recast's first error so that a failed stage can say why.
class BuildContext : public rcContext {
 public:
  // Logging has to be on, or rcContext drops messages before they reach doLog; the timers are
  // switched off because nothing reads them.
  BuildContext() : rcContext(true) { enableTimer(false); }
  const std::string& firstError() const { return firstError_; }

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR && firstError_.empty()) firstError_.assign(msg, len);
  }

 private:
  std::string firstError_;
};

struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContoursDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// The Recast products of one tile, freed together.
struct TileWork {
  // Each of these allocations can yield null, so BuildTile checks all five before the first stage
  // dereferences one.
  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid{rcAllocHeightfield()};
  std::unique_ptr<rcCompactHeightfield, CompactDeleter> open{rcAllocCompactHeightfield()};
  std::unique_ptr<rcContourSet, ContoursDeleter> contours{rcAllocContourSet()};
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polys{rcAllocPolyMesh()};
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail{rcAllocPolyMeshDetail()};
};

bool Rasterise(BuildContext& ctx, const PreparedGeometry& geometry, const rcConfig& cfg,
               rcHeightfield& solid) {
  if (!rcCreateHeightfield(&ctx, solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                           cfg.ch)) {
    return false;
  }
  const int vertexCount = static_cast<int>(geometry.vertices.size() / 3);
  for (const PreparedBox& box : geometry.boxes) {
    if (!Overlaps(box, cfg)) continue;
    // Indices come three to a triangle, areas one: the third box has firstTriangle 24, so its
    // indices start at 72 and its areas at 24. The indices count from the start of the level's
    // vertices, hence the whole vertex array is passed.
    const int* tris = geometry.triangles.data() + box.firstTriangle * 3;
    const unsigned char* areas = geometry.areas.data() + box.firstTriangle;
    if (!rcRasterizeTriangles(&ctx, geometry.vertices.data(), vertexCount, tris, areas, 12, solid,
                              cfg.walkableClimb)) {
      return false;
    }
  }
  // No rcFilterLowHangingWalkableObstacles: boxes have no kerb-like triangle edges for it to mend.
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, solid);
  // Runs after obstacles are voxelised too, so an obstacle hanging over the floor takes headroom
  // away. At the default settings a surface needs 2.0 / 0.1 = 20 free cells above it.
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, solid);
  return true;
}

// Obstacles block their footprint even where they are low enough to be stepped onto, and the
// carving happens before erosion so that agents also keep their radius away from obstacles.
bool CarveAndPartition(BuildContext& ctx, const PreparedGeometry& geometry, const rcConfig& cfg,
                       TileWork& work) {
  rcCompactHeightfield& open = *work.open;
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *work.solid, open)) {
    return false;
  }
  for (const PreparedBox& box : geometry.boxes) {
    if (!box.obstacle || !Overlaps(box, cfg)) continue;
    // The extra cell at both ends allows for surfaces being rounded to cell heights: with 0.1 m
    // cells, an obstacle from 0 to 1 m is carved from -0.1 to 1.1 m.
    rcMarkConvexPolyArea(&ctx, box.footprint.data(), box.footprintCount, box.min.y - cfg.ch,
                         box.max.y + cfg.ch, RC_NULL_AREA, open);
  }
  if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, open)) return false;
  // rcBuildRegions grows its regions from this distance field, so it must come first, and after
  // erosion has settled which cells are walkable.
  if (!rcBuildDistanceField(&ctx, open)) return false;
  return rcBuildRegions(&ctx, open, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
}

bool Triangulate(BuildContext& ctx, const rcConfig& cfg, TileWork& work) {
  if (!rcBuildContours(&ctx, *work.open, cfg.maxSimplificationError, cfg.maxEdgeLen,
                       *work.contours)) {
    return false;
  }
  // Nothing walkable is left in this tile; the polygon mesh stays empty, which BuildTile takes as
  // success.
  if (work.contours->nconts == 0) return true;
  if (!rcBuildPolyMesh(&ctx, *work.contours, cfg.maxVertsPerPoly, *work.polys)) return false;
  return rcBuildPolyMeshDetail(&ctx, *work.polys, *work.open, cfg.detailSampleDist,
                               cfg.detailSampleMaxError, *work.detail);
}

bool CreateTileData(const rcConfig& cfg, int tx, int tz, TileWork& work, TileResult& result) {
  rcPolyMesh& pm = *work.polys;
  // rcBuildPolyMesh leaves the flags at zero, and a Detour query filter passes over polygons that
  // share no flag with it.
  for (int i = 0; i < pm.npolys; ++i) {
    if (pm.areas[i] == RC_WALKABLE_AREA) pm.flags[i] = kWalkablePolygonFlag;
  }
  const rcPolyMeshDetail& dm = *work.detail;
  dtNavMeshCreateParams params = {};
  params.verts = pm.verts;
  params.vertCount = pm.nverts;
  params.polys = pm.polys;
  params.polyAreas = pm.areas;
  params.polyFlags = pm.flags;
  params.polyCount = pm.npolys;
  params.nvp = pm.nvp;
  params.detailMeshes = dm.meshes;
  params.detailVerts = dm.verts;
  params.detailVertsCount = dm.nverts;
  params.detailTris = dm.tris;
  params.detailTriCount = dm.ntris;
  // Back from whole cells to metres, so the rounding stays in: a 0.5 m radius at 0.2 m cells is 3
  // cells, stored as 0.6 m.
  params.walkableHeight = static_cast<float>(cfg.walkableHeight) * cfg.ch;
  params.walkableRadius = static_cast<float>(cfg.walkableRadius) * cfg.cs;
  params.walkableClimb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
  params.tileX = tx;
  params.tileY = tz;
  // The polygon mesh's own bounds, from which rcBuildContours has taken the border off; the
  // vertices are relative to them.
  rcVcopy(params.bmin, pm.bmin);
  rcVcopy(params.bmax, pm.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  // Detour allocates the data; AddTiles later hands it to the mesh or releases it with dtFree.
  return dtCreateNavMeshData(&params, &result.data, &result.size);
}

}  // namespace

TileResult BuildTile(const PreparedGeometry& geometry, const rcConfig& base, int tx, int tz,
                     int maxPolygons) {
  TileResult result;
  BuildContext ctx;
  TileWork work;
  const rcConfig cfg = TileConfig(base, tx, tz);
  const auto fail = [&](const char* stage) {
    result.error = fmt::format("tile ({}, {}): {} failed{}{}", tx, tz, stage,
                               ctx.firstError().empty() ? "" : ": ", ctx.firstError());
    return result;
  };
  if (!work.solid || !work.open || !work.contours || !work.polys || !work.detail) {
    return fail("allocation");
  }
  if (!Rasterise(ctx, geometry, cfg, *work.solid)) return fail("rasterising");
  if (!CarveAndPartition(ctx, geometry, cfg, work)) return fail("partitioning");
  if (!Triangulate(ctx, cfg, work)) return fail("triangulating");
  // An empty tile returns with neither data nor error, and AddTiles skips it without failing the
  // build.
  if (work.polys->npolys == 0) return result;
  // Polygon indices must fit the reference bits the tile count leaves: 100 tiles take 7 of 22
  // bits, leaving 15, or 32768 polygons a tile.
  if (work.polys->npolys > maxPolygons) {
    result.error = fmt::format("tile ({}, {}) has {} polygons, more than the {} a tile may hold",
                               tx, tz, work.polys->npolys, maxPolygons);
    return result;
  }
  if (!CreateTileData(cfg, tx, tz, work, result)) return fail("creating Detour data");
  result.polygons = work.polys->npolys;
  return result;
}

}  // namespace cb::nav::detail
