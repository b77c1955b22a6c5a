// NavWorld, first half: owning the mesh, its query object and crowd, and the queries. The agents
// are in nav_agents.cpp.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

#include <glm/gtc/type_ptr.hpp>

#include "platform/nav/nav_world_internal.h"

namespace cb::nav {

namespace {

// Search nodes of the query object; enough for a path across a 100 m level with obstacles.
constexpr int kQueryNodes = 4096;
// moveAlongSurface visits a handful of polygons for a frame's step.
constexpr int kMaxVisited = 16;
// dtCrowd sizes its neighbour grid from this (cells three times as wide) and gathers at most 32
// agents from the cells a query touches, whether near or not. With 1 m cells and the short query
// range of CrowdParams, a tightly packed group still finds its nearest neighbours; with cells
// sized for the largest agent it would not, and agents would settle inside one another.
constexpr float kCrowdGridRadius = 1.0f / 3.0f;  // [Units: m]

// Crowd avoidance sampling: 7 directions, 2 rings, 3 refinements, a fair trade of quality against
// cost for a few hundred agents.
void TuneAvoidance(dtCrowd& crowd) {
  dtObstacleAvoidanceParams params = *crowd.getObstacleAvoidanceParams(0);
  params.velBias = 0.5f;
  params.adaptiveDivs = 7;
  params.adaptiveRings = 2;
  params.adaptiveDepth = 3;
  crowd.setObstacleAvoidanceParams(0, &params);
}

// The crowd's settings beyond its size: the same for every crowd a world makes.
void SetUpCrowd(dtCrowd& crowd) {
  TuneAvoidance(crowd);
  crowd.getEditableFilter(0)->setIncludeFlags(kWalkablePolygonFlag);
}

// Makes `to`, freshly added to a bigger crowd, what `from` is in the old one. The local boundary
// (the walls near the agent, kept between frames) is copied byte for byte: Detour forbids copying
// it only to stop accidents, and it holds nothing but numbers. A path still being planned is asked
// for again: the old crowd's planner goes with it.
void CarryOver(const dtCrowdAgent& from, dtCrowdAgent& to) {
  to.state = from.state;
  to.partial = from.partial;
  if (from.corridor.getPathCount() > 0) {
    to.corridor.reset(from.corridor.getFirstPoly(), from.corridor.getPos());
    to.corridor.setCorridor(from.corridor.getTarget(), from.corridor.getPath(),
                            from.corridor.getPathCount());
  }
  static_assert(std::is_standard_layout_v<dtLocalBoundary>);
  std::memcpy(static_cast<void*>(&to.boundary), &from.boundary, sizeof(dtLocalBoundary));
  to.topologyOptTime = from.topologyOptTime;
  std::copy_n(from.neis, DT_CROWDAGENT_MAX_NEIGHBOURS, to.neis);
  to.nneis = from.nneis;
  to.desiredSpeed = from.desiredSpeed;
  std::copy_n(from.npos, 3, to.npos);
  std::copy_n(from.disp, 3, to.disp);
  std::copy_n(from.dvel, 3, to.dvel);
  std::copy_n(from.nvel, 3, to.nvel);
  std::copy_n(from.vel, 3, to.vel);
  to.params = from.params;
  std::copy_n(from.cornerVerts, DT_CROWDAGENT_MAX_CORNERS * 3, to.cornerVerts);
  std::copy_n(from.cornerFlags, DT_CROWDAGENT_MAX_CORNERS, to.cornerFlags);
  std::copy_n(from.cornerPolys, DT_CROWDAGENT_MAX_CORNERS, to.cornerPolys);
  to.ncorners = from.ncorners;
  to.targetState = from.targetState;
  to.targetRef = from.targetRef;
  std::copy_n(from.targetPos, 3, to.targetPos);
  to.targetPathqRef = from.targetPathqRef;
  to.targetReplan = from.targetReplan;
  to.targetReplanTime = from.targetReplanTime;
  if (to.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) {
    to.targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    to.targetPathqRef = DT_PATHQ_INVALID;
  }
}

}  // namespace

void NavWorld::QueryDeleter::operator()(dtNavMeshQuery* q) const {
  dtFreeNavMeshQuery(q);
}
void NavWorld::CrowdDeleter::operator()(dtCrowd* c) const {
  dtFreeCrowd(c);
}

NavWorld::NavWorld()
    : filter_(std::make_unique<dtQueryFilter>()),
      scratch_(std::make_unique<Scratch>()),
      agents_(static_cast<size_t>(kDefaultAgentCapacity)) {
  filter_->setIncludeFlags(kWalkablePolygonFlag);
}

NavWorld::~NavWorld() = default;

void NavWorld::Clear() {
  for (Agent& agent : agents_) {
    if (agent.live) ++agent.generation;
    agent.live = false;
  }
  agentCount_ = 0;
  crowd_.reset();
  query_.reset();
  mesh_.reset();
}

BuildReport NavWorld::Build(const BuildInput& input) {
  Clear();
  capacity_ = buildCapacity_;
  // Never shrunk: the slots past the capacity keep their generations, so that no stale handle
  // names an agent of a later, bigger crowd.
  if (agents_.size() < static_cast<size_t>(capacity_))
    agents_.resize(static_cast<size_t>(capacity_));
  BuildReport report = BuildNavMesh(input, mesh_, &tileCache_);
  if (!report) return report;
  query_.reset(dtAllocNavMeshQuery());
  crowd_.reset(dtAllocCrowd());
  const bool ready = query_ && crowd_ && dtStatusSucceed(query_->init(mesh_.get(), kQueryNodes)) &&
                     crowd_->init(capacity_, kCrowdGridRadius, mesh_.get());
  if (!ready) {
    Clear();
    report.ok = false;
    report.message = "out of memory for the navigation queries and crowd";
    return report;
  }
  SetUpCrowd(*crowd_);
  return report;
}

void NavWorld::SetAgentCapacity(int count) {
  buildCapacity_ = std::clamp(count, 1, kMaxAgents);
}

// Every slot up to the last live one is taken again in order, so that each agent keeps its index
// (and its handle), and the free ones among them are let go again.
bool NavWorld::GrowCrowd(int capacity) {
  std::unique_ptr<dtCrowd, CrowdDeleter> grown(dtAllocCrowd());
  if (!grown || !grown->init(capacity, kCrowdGridRadius, mesh_.get())) return false;
  SetUpCrowd(*grown);
  int last = -1;
  for (int slot = 0; slot < capacity_; ++slot) {
    if (agents_[slot].live) last = slot;
  }
  for (int slot = 0; slot <= last; ++slot) {
    const dtCrowdAgent& from = *crowd_->getAgent(slot);
    const int index = grown->addAgent(from.npos, &from.params);
    assert(index == slot && "a fresh crowd hands out its slots in order");
    if (index != slot) return false;
    if (agents_[slot].live) CarryOver(from, *grown->getEditableAgent(slot));
  }
  for (int slot = 0; slot <= last; ++slot) {
    if (!agents_[slot].live) grown->removeAgent(slot);
  }
  crowd_ = std::move(grown);
  capacity_ = capacity;
  if (agents_.size() < static_cast<size_t>(capacity)) agents_.resize(static_cast<size_t>(capacity));
  return true;
}

std::optional<SurfacePoint> NavWorld::FindNearest(glm::vec3 point) const {
  if (!query_ || !IsFinite(point)) return std::nullopt;
  dtPolyRef polygon = 0;
  float nearest[3];
  const dtStatus status = query_->findNearestPoly(
      glm::value_ptr(point), glm::value_ptr(searchHalfExtents_), filter_.get(), &polygon, nearest);
  if (dtStatusFailed(status) || polygon == 0) return std::nullopt;
  return SurfacePoint{ToVec(nearest), polygon};
}

PathStatus NavWorld::FindStraightPath(glm::vec3 from, glm::vec3 to,
                                      std::vector<glm::vec3>& corners) {
  corners.clear();
  if (!query_) return PathStatus::NoMesh;
  const std::optional<SurfacePoint> start = FindNearest(from);
  if (!start) return PathStatus::StartOffMesh;
  const std::optional<SurfacePoint> end = FindNearest(to);
  if (!end) return PathStatus::EndOffMesh;
  const auto startPolygon = static_cast<dtPolyRef>(start->polygon);
  const auto endPolygon = static_cast<dtPolyRef>(end->polygon);
  Scratch& s = *scratch_;
  int count = 0;
  query_->findPath(startPolygon, endPolygon, glm::value_ptr(start->position),
                   glm::value_ptr(end->position), filter_.get(), s.path, &count, kMaxPathPolygons);
  if (count == 0) s.path[count++] = startPolygon;
  // A path that stops short ends at the point of its last polygon nearest to the goal.
  const bool partial = s.path[count - 1] != endPolygon;
  glm::vec3 goal = end->position;
  if (partial)
    query_->closestPointOnPoly(s.path[count - 1], glm::value_ptr(end->position),
                               glm::value_ptr(goal), nullptr);
  int cornerCount = 0;
  query_->findStraightPath(glm::value_ptr(start->position), glm::value_ptr(goal), s.path, count,
                           s.corners, s.cornerFlags, s.cornerPolygons, &cornerCount, kMaxCorners);
  for (int i = 0; i < cornerCount; ++i) corners.push_back(ToVec(s.corners + i * 3));
  return partial ? PathStatus::Partial : PathStatus::Complete;
}

bool NavWorld::MoveAlongSurface(SurfacePoint& point, glm::vec3 target) const {
  if (!query_ || !IsFinite(target) || !IsFinite(point.position)) return false;
  auto start = static_cast<dtPolyRef>(point.polygon);
  glm::vec3 from = point.position;
  // Something else (a collision, a tween) may have carried the body off its polygon since the
  // last call; starting from the old polygon would pull it back, so look it up again.
  bool over = false;
  glm::vec3 onPolygon;
  if (start == 0 || !mesh_->isValidPolyRef(start) ||
      dtStatusFailed(query_->closestPointOnPoly(start, glm::value_ptr(from),
                                                glm::value_ptr(onPolygon), &over)) ||
      !over) {
    const std::optional<SurfacePoint> found = FindNearest(from);
    if (!found) return false;
    start = static_cast<dtPolyRef>(found->polygon);
    from = found->position;
  }
  float result[3];
  dtPolyRef visited[kMaxVisited];
  int visitedCount = 0;
  const dtStatus status =
      query_->moveAlongSurface(start, glm::value_ptr(from), glm::value_ptr(target), filter_.get(),
                               result, visited, &visitedCount, kMaxVisited);
  if (dtStatusFailed(status) || visitedCount == 0) return false;
  const dtPolyRef last = visited[visitedCount - 1];
  float height = result[1];
  if (dtStatusSucceed(query_->getPolyHeight(last, result, &height))) result[1] = height;
  point = SurfacePoint{ToVec(result), last};
  return true;
}

}  // namespace cb::nav
