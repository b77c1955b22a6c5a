// The part of Recast's interface the shared mesh build (navmesh_build.cpp) uses, for the browser
// build, where Recast runs inside the navigation module's own wasm (see nav_bridge.js).
#pragma once

static const unsigned char RC_NULL_AREA = 0;
static const unsigned char RC_WALKABLE_AREA = 63;

// The build's settings, laid out as Recast's: the bridge hands them to the module field by field.
struct rcConfig {
  int width, height, tileSize, borderSize;
  float cs, ch;
  float bmin[3], bmax[3];
  float walkableSlopeAngle;
  int walkableHeight, walkableClimb, walkableRadius, maxEdgeLen;
  float maxSimplificationError;
  int minRegionArea, mergeRegionArea, maxVertsPerPoly;
  float detailSampleDist, detailSampleMaxError;
};

// Logging is the module's business; the shared code only makes a quiet context.
class rcContext {
 public:
  explicit rcContext(bool = true) {}
};

inline void rcVcopy(float* dest, const float* v) {
  dest[0] = v[0];
  dest[1] = v[1];
  dest[2] = v[2];
}

// Marks the triangles no steeper than `walkableSlopeAngle` [degrees] walkable, as Recast does.
void rcMarkWalkableTriangles(rcContext* ctx, float walkableSlopeAngle, const float* verts, int nv,
                             const int* tris, int nt, unsigned char* areas);
