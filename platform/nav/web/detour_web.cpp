// The browser's Recast/Detour objects (include/*.h): thin holders of the bridge's handles, whose
// calls go to nav_bridge.js. The crowd keeps a copy of each agent (see DetourCrowd.h).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <Recast.h>

extern "C" {
// Implements the Recast and Detour classes by passing integer handles, 0 meaning no object, to the
// bridge functions declared here. Mesh, filter and query methods do little but forward, while
// dtCrowd also holds one local dtCrowdAgent per slot. Edits to an agent stay local until
// PushEdited sends them; addAgent, updateAgentParameters, removeAgent, requestMoveTarget,
// resetMoveTarget and update run it first, so that the module works on current values and a later
// Pull cannot overwrite unsent ones. Marking walkable triangles and allocating tile data are done
// here, without the bridge.
int cbnav_mesh_init(const float* orig, float tileWidth, float tileHeight, int maxTiles,
                    int maxPolys);
unsigned cbnav_mesh_add_tile(int mesh, unsigned char* data, int size);
int cbnav_mesh_valid_ref(int mesh, dtPolyRef ref);
void cbnav_free(int handle);
int cbnav_filter_new();
void cbnav_filter_include(int filter, int flags);
int cbnav_query_new(int mesh, int maxNodes);
unsigned cbnav_find_nearest(int q, const float* center, const float* extents, int filter,
                            dtPolyRef* ref, float* point);
unsigned cbnav_find_path(int q, dtPolyRef startRef, dtPolyRef endRef, const float* startPos,
                         const float* endPos, int filter, dtPolyRef* path, int* count, int maxPath);
unsigned cbnav_closest_point(int q, dtPolyRef ref, const float* pos, float* closest, bool* over);
unsigned cbnav_straight_path(int q, const float* startPos, const float* endPos,
                             const dtPolyRef* path, int pathSize, float* corners,
                             unsigned char* flags, dtPolyRef* refs, int* count, int maxCorners,
                             int options);
unsigned cbnav_move_along(int q, dtPolyRef startRef, const float* startPos, const float* endPos,
                          int filter, float* result, dtPolyRef* visited, int* count,
                          int maxVisited);
unsigned cbnav_poly_height(int q, dtPolyRef ref, const float* pos, float* height);
unsigned cbnav_raycast(int q, dtPolyRef startRef, const float* startPos, const float* endPos,
                       int filter, float* t, float* normal, dtPolyRef* path, int* count,
                       int maxPath);
int cbnav_crowd_new(int maxAgents, float maxRadius, int mesh);
int cbnav_crowd_filter(int crowd, int i);
// One entry serves both directions: `write` 1 sends the parameters to the module, 0 fills `params`
// from it.
void cbnav_crowd_avoidance(int crowd, int idx, dtObstacleAvoidanceParams* params, int write);
int cbnav_crowd_add(int crowd, const float* pos, const dtCrowdAgentParams* params);
void cbnav_crowd_params(int crowd, int idx, const dtCrowdAgentParams* params);
void cbnav_crowd_remove(int crowd, int idx);
int cbnav_crowd_request(int crowd, int idx, dtPolyRef ref, const float* pos);
int cbnav_crowd_reset_target(int crowd, int idx);
void cbnav_crowd_update(int crowd, float dt);
void cbnav_agent_pull(int crowd, int idx, void* record);
// Corridor and boundary changes travel as separate arguments, beside the record: a reset flag with
// its polygon and position, then a whole path of `setCount` polygons, 0 meaning none.
void cbnav_agent_push(int crowd, int idx, const void* record, int resetCorridor,
                      dtPolyRef corridorRef, const float* corridorPos, int setCount,
                      const float* setTarget, const dtPolyRef* setPath, int resetBoundary);
int cbnav_agent_path(int crowd, int idx, dtPolyRef* path, int maxPath);
void cbnav_agent_copy_boundary(int crowd, int idx, int fromCrowd, int fromIdx);
}

// The record an agent crosses the bridge in (nav_bridge.js: cbnav_agent_pull / _push), 4-byte
// fields throughout; the indices are the bridge's.
namespace {

// The number beside each field is its index in 4-byte steps, so a field's byte offset is four
// times that. The four corner flags are single bytes that together fill step 31. Any change of
// order or size here has to be matched in the bridge.
struct AgentRecord {
  float npos[3], vel[3], nvel[3], dvel[3];               // 0..11
  float desiredSpeed;                                    // 12
  float corners[DT_CROWDAGENT_MAX_CORNERS * 3];          // 13..24
  int32_t active, state, targetState, ncorners;          // 25..28
  uint32_t firstPoly, targetRef;                         // 29, 30
  unsigned char cornerFlags[DT_CROWDAGENT_MAX_CORNERS];  // 31
  int32_t nneis;                                         // 32
  int32_t neis[DT_CROWDAGENT_MAX_NEIGHBOURS];            // 33..38
  float disp[3];                                         // 39..41
  float topologyOptTime, targetReplanTime;               // 42, 43
  float targetPos[3];                                    // 44..46
  uint32_t targetPathqRef;                               // 47
  int32_t targetReplan;                                  // 48
  float corridorPos[3], corridorTarget[3];               // 49..54
  int32_t pathCount;                                     // 55
};
// For example, four vectors (12), the speed (1) and four corners of three floats (12) put `active`
// at step 25, byte 100.
static_assert(offsetof(AgentRecord, active) == 25 * 4 && offsetof(AgentRecord, nneis) == 32 * 4);
static_assert(offsetof(AgentRecord, pathCount) == 55 * 4);
// Both parameter structs cross the bridge as raw pointers, so their layout is fixed too: the byte
// fields start after seven floats here (28 bytes) and after six in the avoidance parameters (24).
static_assert(offsetof(dtCrowdAgentParams, updateFlags) == 28);
static_assert(offsetof(dtObstacleAvoidanceParams, gridSize) == 24);

// The longest corridor the module's crowd keeps (its agents' path result size).
constexpr int kMaxCorridor = 256;

}  // namespace

// ---- Recast --------------------------------------------------------------------------------

void rcMarkWalkableTriangles(rcContext*, float walkableSlopeAngle, const float* verts, int,
                             const int* tris, int nt, unsigned char* areas) {
  // The slope test compares cosines: at 45 degrees the threshold is about 0.707, and a flat
  // floor's normal has a vertical part of 1, which passes.
  const float threshold = std::cos(walkableSlopeAngle / 180.0f * 3.14159265f);
  for (int i = 0; i < nt; ++i) {
    const float* v0 = verts + tris[i * 3] * 3;
    const float* v1 = verts + tris[i * 3 + 1] * 3;
    const float* v2 = verts + tris[i * 3 + 2] * 3;
    const float e0[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    const float e1[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
    // The normal's direction follows the winding, so a floor triangle wound the other way gets a
    // negative vertical part and fails the test for slopes up to 90 degrees.
    const float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                        e0[0] * e1[1] - e0[1] * e1[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area has length 0 and is skipped before the division. Triangles that fail
    // keep the value already in `areas`, so the caller must fill it beforehand.
    if (length > 0.0f && n[1] / length > threshold) areas[i] = RC_WALKABLE_AREA;
  }
}

// ---- Detour: mesh --------------------------------------------------------------------------

void* dtAlloc(std::size_t size, dtAllocHint) {
  // The hint makes no difference here. Plain malloc is needed because addTile and dtFree release
  // tile data with free.
  return std::malloc(size);
}

void dtFree(void* ptr) {
  std::free(ptr);
}

dtNavMesh::dtNavMesh() = default;
dtNavMesh::~dtNavMesh() {
  // Handle 0 means init did not run or failed, so there is nothing to release.
  if (handle_ != 0) cbnav_free(handle_);
}

dtStatus dtNavMesh::init(const dtNavMeshParams* params) {
  handle_ = cbnav_mesh_init(params->orig, params->tileWidth, params->tileHeight, params->maxTiles,
                            params->maxPolys);
  return handle_ != 0 ? DT_SUCCESS : DT_FAILURE;
}

dtStatus dtNavMesh::addTile(unsigned char* data, int dataSize, int flags, dtTileRef,
                            dtTileRef* result) {
  // If the add fails, `data` stays the caller's to free, even with DT_TILE_FREE_DATA set.
  const dtStatus status = cbnav_mesh_add_tile(handle_, data, dataSize);
  // The bridge returns only a status, so the caller gets 0 for the tile's reference even on
  // success.
  if (result) *result = 0;
  // The module keeps its own copy; ours goes now if the mesh was to own it.
  if (dtStatusSucceed(status) && (flags & DT_TILE_FREE_DATA)) std::free(data);
  return status;
}

bool dtNavMesh::isValidPolyRef(dtPolyRef ref) const {
  return cbnav_mesh_valid_ref(handle_, ref) != 0;
}

dtNavMesh* dtAllocNavMesh() {
  return new dtNavMesh();
}
void dtFreeNavMesh(dtNavMesh* navmesh) {
  delete navmesh;
}

// ---- Detour: queries -----------------------------------------------------------------------

dtQueryFilter::dtQueryFilter() : handle_(cbnav_filter_new()) {}
dtQueryFilter::~dtQueryFilter() {
  // A filter wrapped by dtCrowd::init belongs to the module's crowd, so only filters made by the
  // public constructor are released here.
  if (owned_ && handle_ != 0) cbnav_free(handle_);
}
void dtQueryFilter::setIncludeFlags(unsigned short flags) {
  cbnav_filter_include(handle_, flags);
}

dtNavMeshQuery::~dtNavMeshQuery() {
  if (handle_ != 0) cbnav_free(handle_);
}

dtStatus dtNavMeshQuery::init(const dtNavMesh* nav, int maxNodes) {
  // Only the mesh's handle is taken, so the mesh must have been initialised before this call.
  handle_ = cbnav_query_new(nav->handle(), maxNodes);
  return handle_ != 0 ? DT_SUCCESS : DT_FAILURE;
}

dtStatus dtNavMeshQuery::findNearestPoly(const float* center, const float* halfExtents,
                                         const dtQueryFilter* filter, dtPolyRef* nearestRef,
                                         float* nearestPt) const {
  // The status comes back unchanged, to be read with dtStatusSucceed and dtStatusFailed. The
  // filter is dereferenced for its handle and must not be null; the same holds for the other
  // queries that take one.
  return cbnav_find_nearest(handle_, center, halfExtents, filter->handle(), nearestRef, nearestPt);
}

dtStatus dtNavMeshQuery::findPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos,
                                  const float* endPos, const dtQueryFilter* filter, dtPolyRef* path,
                                  int* pathCount, int maxPath) const {
  return cbnav_find_path(handle_, startRef, endRef, startPos, endPos, filter->handle(), path,
                         pathCount, maxPath);
}

dtStatus dtNavMeshQuery::closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest,
                                            bool* posOverPoly) const {
  return cbnav_closest_point(handle_, ref, pos, closest, posOverPoly);
}

dtStatus dtNavMeshQuery::findStraightPath(const float* startPos, const float* endPos,
                                          const dtPolyRef* path, int pathSize, float* straightPath,
                                          unsigned char* straightPathFlags,
                                          dtPolyRef* straightPathRefs, int* straightPathCount,
                                          int maxStraightPath, int options) const {
  return cbnav_straight_path(handle_, startPos, endPos, path, pathSize, straightPath,
                             straightPathFlags, straightPathRefs, straightPathCount,
                             maxStraightPath, options);
}

dtStatus dtNavMeshQuery::moveAlongSurface(dtPolyRef startRef, const float* startPos,
                                          const float* endPos, const dtQueryFilter* filter,
                                          float* resultPos, dtPolyRef* visited, int* visitedCount,
                                          int maxVisitedSize) const {
  return cbnav_move_along(handle_, startRef, startPos, endPos, filter->handle(), resultPos, visited,
                          visitedCount, maxVisitedSize);
}

dtStatus dtNavMeshQuery::getPolyHeight(dtPolyRef ref, const float* pos, float* height) const {
  return cbnav_poly_height(handle_, ref, pos, height);
}

dtStatus dtNavMeshQuery::raycast(dtPolyRef startRef, const float* startPos, const float* endPos,
                                 const dtQueryFilter* filter, float* t, float* hitNormal,
                                 dtPolyRef* path, int* pathCount, int maxPath) const {
  return cbnav_raycast(handle_, startRef, startPos, endPos, filter->handle(), t, hitNormal, path,
                       pathCount, maxPath);
}

dtNavMeshQuery* dtAllocNavMeshQuery() {
  return new dtNavMeshQuery();
}
void dtFreeNavMeshQuery(dtNavMeshQuery* query) {
  delete query;
}

// ---- Detour: the crowd ---------------------------------------------------------------------

void dtPathCorridor::reset(dtPolyRef ref, const float* p) {
  // The reset is only noted here and reaches the module with the next Push. The local fields
  // change at once, so that getFirstPoly, getPos, getTarget and getPathCount already show a
  // corridor of one polygon.
  firstPoly = resetRef = ref;
  resetPending = true;
  // Drops a corridor set earlier but not yet sent. In the other order, reset and then setCorridor,
  // both stay pending and go out in the same push.
  setPending = 0;
  std::memcpy(resetPos, p, sizeof resetPos);
  std::memcpy(pos, p, sizeof pos);
  std::memcpy(target, p, sizeof target);
  pathCount = 1;
}

const dtPolyRef* dtPathCorridor::getPath() const {
  // One buffer serves all agents, so a caller that needs two paths at once must copy the first.
  // The number of polygons to read is the corridor's getPathCount, not something this call
  // returns.
  static dtPolyRef polys[kMaxCorridor];
  // Unsent changes come before the module's path, which does not know of them yet. A set corridor
  // comes before a reset, as it replaces the single polygon the reset leaves.
  if (setPending > 0) return pending;
  if (resetPending) return &resetRef;
  cbnav_agent_path(crowd, index, polys, kMaxCorridor);
  return polys;
}

void dtPathCorridor::setCorridor(const float* t, const dtPolyRef* polys, int npath) {
  // Allocated on first use and then reused. The corridor has no destructor; dtCrowd's destructor
  // frees this buffer.
  if (pending == nullptr) pending = new dtPolyRef[kMaxCorridor];
  // Paths longer than the buffer lose their end: with 300 polygons, the first 256 are kept and
  // pathCount becomes 256.
  setPending = npath < kMaxCorridor ? npath : kMaxCorridor;
  std::memcpy(pending, polys, sizeof(dtPolyRef) * static_cast<size_t>(setPending));
  std::memcpy(pendingTarget, t, sizeof pendingTarget);
  std::memcpy(target, t, sizeof target);
  pathCount = setPending;
  // An empty path leaves setPending at 0, which means nothing to send, and there is no first
  // polygon to take. `pos` is untouched in either case.
  if (setPending > 0) firstPoly = pending[0];
}

dtCrowd::dtCrowd() = default;
dtCrowd::~dtCrowd() {
  // Deletes only the wrapper: the filter's handle is not owned by it. After a failed init
  // maxAgents_ is 0 and the arrays are null, so the rest does nothing.
  delete filter_;
  if (handle_ != 0) cbnav_free(handle_);
  for (int i = 0; i < maxAgents_; ++i) delete[] agents_[i].corridor.pending;
  delete[] agents_;
  delete[] edited_;
}

bool dtCrowd::init(int maxAgents, float maxAgentRadius, dtNavMesh* nav) {
  handle_ = cbnav_crowd_new(maxAgents, maxAgentRadius, nav->handle());
  // Leaving before maxAgents_ is set makes getAgent and getEditableAgent return null for any
  // index.
  if (handle_ == 0) return false;
  maxAgents_ = maxAgents;
  // The parentheses zero the fields without an initialiser, such as `active`, so update skips
  // slots that have not been filled yet.
  agents_ = new dtCrowdAgent[maxAgents]();
  for (int i = 0; i < maxAgents; ++i) {
    // Each slot is stamped with its crowd and index. getPath uses the corridor's stamp to fetch
    // polygons, and Push uses the boundary's to notice an agent copied from elsewhere.
    agents_[i].corridor.crowd = agents_[i].boundary.crowd = handle_;
    agents_[i].corridor.index = agents_[i].boundary.index = i;
  }
  edited_ = new bool[maxAgents]();
  filter_ = new dtQueryFilter(cbnav_crowd_filter(handle_, 0));
  return true;
}

void dtCrowd::setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params) {
  cbnav_crowd_avoidance(handle_, idx, const_cast<dtObstacleAvoidanceParams*>(params), 1);
}

const dtObstacleAvoidanceParams* dtCrowd::getObstacleAvoidanceParams(int idx) const {
  // The result lives in a single member that the next call overwrites, whatever its index. Changes
  // to a copy take effect only through setObstacleAvoidanceParams.
  cbnav_crowd_avoidance(handle_, idx, &avoidance_, 0);
  return &avoidance_;
}

dtQueryFilter* dtCrowd::getEditableFilter(int) {
  // The index is ignored: all callers share the crowd's filter 0. Its setIncludeFlags goes
  // straight to the bridge and needs no push.
  return filter_;
}

const dtCrowdAgent* dtCrowd::getAgent(int idx) {
  // Reads the local copy without a bridge call and without marking it for sending.
  return idx >= 0 && idx < maxAgents_ ? &agents_[idx] : nullptr;
}

dtCrowdAgent* dtCrowd::getEditableAgent(int idx) {
  if (idx < 0 || idx >= maxAgents_) return nullptr;
  // The mark is set when the agent is fetched, not when it is written, and Push clears it. Code
  // that keeps the pointer across an update must call this again before its next edits, or they
  // are not sent.
  edited_[idx] = true;
  return &agents_[idx];
}

// Overwrites the local copy with the module's values, so unsent edits have to be pushed first.
// `params`, `partial`, cornerPolys and the pending corridor and boundary changes are not part of
// the record and keep their values.
void dtCrowd::Pull(int idx) {
  AgentRecord r;
  cbnav_agent_pull(handle_, idx, &r);
  dtCrowdAgent& a = agents_[idx];
  std::memcpy(a.npos, r.npos, sizeof a.npos);
  std::memcpy(a.vel, r.vel, sizeof a.vel);
  std::memcpy(a.nvel, r.nvel, sizeof a.nvel);
  std::memcpy(a.dvel, r.dvel, sizeof a.dvel);
  std::memcpy(a.disp, r.disp, sizeof a.disp);
  a.desiredSpeed = r.desiredSpeed;
  a.active = r.active != 0;
  a.state = static_cast<unsigned char>(r.state);
  a.targetState = static_cast<unsigned char>(r.targetState);
  a.ncorners = r.ncorners;
  // Only the filled corners are copied: with ncorners 2, that is 24 bytes of positions and two
  // flags. Entries past ncorners keep old values and must not be read. The count has to lie within
  // 0 to DT_CROWDAGENT_MAX_CORNERS.
  std::memcpy(a.cornerVerts, r.corners, sizeof(float) * 3 * static_cast<size_t>(r.ncorners));
  std::memcpy(a.cornerFlags, r.cornerFlags, static_cast<size_t>(r.ncorners));
  a.targetRef = r.targetRef;
  a.nneis = r.nneis;
  // Only the neighbour's index crosses the bridge; `dist` is left as it was.
  for (int k = 0; k < r.nneis; ++k) a.neis[k].idx = r.neis[k];
  a.topologyOptTime = r.topologyOptTime;
  a.targetReplanTime = r.targetReplanTime;
  std::memcpy(a.targetPos, r.targetPos, sizeof a.targetPos);
  a.targetPathqRef = r.targetPathqRef;
  a.targetReplan = r.targetReplan != 0;
  dtPathCorridor& c = a.corridor;
  c.firstPoly = r.firstPoly;
  std::memcpy(c.pos, r.corridorPos, sizeof c.pos);
  std::memcpy(c.target, r.corridorTarget, sizeof c.target);
  c.pathCount = r.pathCount;
}

void dtCrowd::Push(int idx) {
  dtCrowdAgent& a = agents_[idx];
  // Zeroed because some fields are not filled below: `active`, firstPoly, the neighbour indices
  // and the corridor's position, target and length. Writing those in the local copy does not reach
  // the module; corridor changes go through reset or setCorridor.
  AgentRecord r = {};
  std::memcpy(r.npos, a.npos, sizeof a.npos);
  std::memcpy(r.vel, a.vel, sizeof a.vel);
  std::memcpy(r.nvel, a.nvel, sizeof a.nvel);
  std::memcpy(r.dvel, a.dvel, sizeof a.dvel);
  std::memcpy(r.disp, a.disp, sizeof a.disp);
  r.desiredSpeed = a.desiredSpeed;
  r.state = a.state;
  r.targetState = a.targetState;
  r.ncorners = a.ncorners;
  std::memcpy(r.corners, a.cornerVerts, sizeof r.corners);
  std::memcpy(r.cornerFlags, a.cornerFlags, sizeof r.cornerFlags);
  r.targetRef = a.targetRef;
  r.nneis = a.nneis;
  r.topologyOptTime = a.topologyOptTime;
  r.targetReplanTime = a.targetReplanTime;
  std::memcpy(r.targetPos, a.targetPos, sizeof r.targetPos);
  r.targetPathqRef = a.targetPathqRef;
  r.targetReplan = a.targetReplan ? 1 : 0;
  dtPathCorridor& c = a.corridor;
  dtLocalBoundary& b = a.boundary;
  // A mismatch means the agent was copied from another slot or crowd. If it came from crowd 3,
  // slot 5, the module's boundary is copied from there and the stamp is then corrected, so it
  // happens once. The source crowd must still exist at this point.
  if (b.crowd != handle_ || b.index != idx) {
    cbnav_agent_copy_boundary(handle_, idx, b.crowd, b.index);
    b.crowd = handle_;
    b.index = idx;
  }
  cbnav_crowd_params(handle_, idx, &a.params);
  // Comes after the boundary copy, so that a requested boundary reset applies to the copied
  // boundary instead of being undone by it.
  cbnav_agent_push(handle_, idx, &r, c.resetPending ? 1 : 0, c.resetRef, c.resetPos, c.setPending,
                   c.pendingTarget, c.pending, a.boundary.resetPending ? 1 : 0);
  // Once sent, the changes are cleared, or the next push would repeat them and throw away the
  // corridor's progress. From here on getPath asks the module again.
  c.resetPending = false;
  c.setPending = 0;
  a.boundary.resetPending = false;
  edited_[idx] = false;
}

void dtCrowd::PushEdited() {
  for (int i = 0; i < maxAgents_; ++i) {
    if (edited_[i]) Push(i);
  }
}

int dtCrowd::addAgent(const float* pos, const dtCrowdAgentParams* params) {
  PushEdited();
  const int idx = cbnav_crowd_add(handle_, pos, params);
  if (idx >= 0) {
    // Pull does not bring the parameters, and a later Push sends the local ones, so they have to
    // be stored here. A negative index means no agent was added and leaves the copies alone.
    agents_[idx].params = *params;
    Pull(idx);
  }
  return idx;
}

void dtCrowd::updateAgentParameters(int idx, const dtCrowdAgentParams* params) {
  PushEdited();
  // Stored locally as well as sent, since the next Push of this agent would otherwise restore the
  // old parameters. The index is not checked and must be a valid slot.
  agents_[idx].params = *params;
  cbnav_crowd_params(handle_, idx, params);
}

void dtCrowd::removeAgent(int idx) {
  PushEdited();
  cbnav_crowd_remove(handle_, idx);
  // Stops update from pulling this slot. Its other fields keep their last values until addAgent
  // fills the slot again.
  agents_[idx].active = false;
}

bool dtCrowd::requestMoveTarget(int idx, dtPolyRef ref, const float* pos) {
  PushEdited();
  const bool ok = cbnav_crowd_request(handle_, idx, ref, pos) != 0;
  // Refreshes the target fields whether or not the request was accepted, so the caller can read
  // the new targetState straight away.
  Pull(idx);
  return ok;
}

bool dtCrowd::resetMoveTarget(int idx) {
  PushEdited();
  const bool ok = cbnav_crowd_reset_target(handle_, idx) != 0;
  Pull(idx);
  return ok;
}

void dtCrowd::update(float dt, dtCrowdAgentDebugInfo*) {
  // Edits go out before the step so that it uses them; the pull afterwards replaces the local
  // copies with its results. The debug argument is ignored.
  PushEdited();
  cbnav_crowd_update(handle_, dt);
  for (int i = 0; i < maxAgents_; ++i) {
    if (agents_[i].active) Pull(i);
  }
}

dtCrowd* dtAllocCrowd() {
  return new dtCrowd();
}
void dtFreeCrowd(dtCrowd* crowd) {
  delete crowd;
}
