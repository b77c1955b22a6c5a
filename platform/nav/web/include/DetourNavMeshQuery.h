// The part of Detour's query interface the shared nav files use, for the browser build: each
// object holds its handle in the bridge (nav_bridge.js), which forwards the call to the
// navigation module's own object.
#pragma once

#include "DetourNavMesh.h"

// Gives path and surface queries a local face, with the real filter and query objects reached
// through integer handles. A filter gets its handle on construction, a query only from init, which
// takes an initialised mesh. Queries that depend on a filter pass its handle along with their own.
// Copying is deleted in both classes because the destructors release the handles, and a copy would
// release the same one twice.
static const unsigned char DT_STRAIGHTPATH_START = 0x01;
static const unsigned char DT_STRAIGHTPATH_END = 0x02;
static const unsigned char DT_STRAIGHTPATH_OFFMESH_CONNECTION = 0x04;

class dtQueryFilter {
 public:
  dtQueryFilter();
  ~dtQueryFilter();
  dtQueryFilter(const dtQueryFilter&) = delete;
  dtQueryFilter& operator=(const dtQueryFilter&) = delete;
  void setIncludeFlags(unsigned short flags);
  int handle() const { return handle_; }

 private:
  friend class dtCrowd;
  // Lets dtCrowd wrap a filter that the module's crowd owns; the destructor then leaves the handle
  // alone.
  explicit dtQueryFilter(int handle) : handle_(handle), owned_(false) {}
  int handle_ = 0;
  bool owned_ = true;
};

class dtNavMeshQuery {
 public:
  // The handle is 0 until init succeeds, so check init's status before running queries.
  dtNavMeshQuery() = default;
  ~dtNavMeshQuery();
  dtNavMeshQuery(const dtNavMeshQuery&) = delete;
  dtNavMeshQuery& operator=(const dtNavMeshQuery&) = delete;

  dtStatus init(const dtNavMesh* nav, int maxNodes);
  dtStatus findNearestPoly(const float* center, const float* halfExtents,
                           const dtQueryFilter* filter, dtPolyRef* nearestRef,
                           float* nearestPt) const;
  dtStatus findPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos,
                    const float* endPos, const dtQueryFilter* filter, dtPolyRef* path,
                    int* pathCount, int maxPath) const;
  dtStatus closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest,
                              bool* posOverPoly) const;
  // Takes no filter: it works on the polygons in `path`, normally the result of findPath. The
  // output arrays need room for maxStraightPath entries, with three floats per point in
  // straightPath.
  dtStatus findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path,
                            int pathSize, float* straightPath, unsigned char* straightPathFlags,
                            dtPolyRef* straightPathRefs, int* straightPathCount,
                            int maxStraightPath, int options = 0) const;
  dtStatus moveAlongSurface(dtPolyRef startRef, const float* startPos, const float* endPos,
                            const dtQueryFilter* filter, float* resultPos, dtPolyRef* visited,
                            int* visitedCount, int maxVisitedSize) const;
  dtStatus getPolyHeight(dtPolyRef ref, const float* pos, float* height) const;
  dtStatus raycast(dtPolyRef startRef, const float* startPos, const float* endPos,
                   const dtQueryFilter* filter, float* t, float* hitNormal, dtPolyRef* path,
                   int* pathCount, int maxPath) const;
  int handle() const { return handle_; }

 private:
  int handle_ = 0;
};

dtNavMeshQuery* dtAllocNavMeshQuery();
void dtFreeNavMeshQuery(dtNavMeshQuery* query);
