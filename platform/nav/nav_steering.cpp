// NavWorld, steering: destinations, arrival, when to avoid, turning, and the crowd's step.
#include <algorithm>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "platform/nav/nav_world_internal.h"

namespace cb::nav {

namespace {

constexpr float kPi = 3.14159265358979f;
// A destination that moved less than this is the same destination.
constexpr float kSameDestination = 0.01f;  // [Units: m]
// Agents sent to points closer together than this are one group: see NearerInGroup.
constexpr float kSameGroup = 0.25f;  // [Units: m]
// Agents whose bodies are closer than this touch.
constexpr float kTouching = 0.1f;  // [Units: m]
// On its final stretch, an agent that has not come this much nearer in kStallSeconds is stuck.
constexpr float kProgress = 0.01f;     // [Units: m]
constexpr float kStallSeconds = 1.0f;  // [Units: s]
// Slower than this, an agent keeps its facing instead of turning to its jitter.
constexpr float kTurnMinSpeed = 0.1f;  // [Units: m/s]

bool SamePoint(glm::vec3 a, glm::vec3 b) {
  return Distance2D(a, b) < kSameDestination && std::abs(a.y - b.y) < kSameDestination;
}

float WrapAngle(float radians) {
  return std::remainder(radians, 2.0f * kPi);
}

// The distance left along the steering corners, or infinity when the goal is beyond them.
float DistanceLeft(const dtCrowdAgent& agent) {
  if (agent.ncorners == 0) return 0.0f;
  if (!(agent.cornerFlags[agent.ncorners - 1] & DT_STRAIGHTPATH_END)) return INFINITY;
  float total = Distance2D(ToVec(agent.npos), ToVec(agent.cornerVerts));
  for (int i = 1; i < agent.ncorners; ++i) {
    total += Distance2D(ToVec(agent.cornerVerts + (i - 1) * 3), ToVec(agent.cornerVerts + i * 3));
  }
  return total;
}

// The last stretch before arrival, about a body's width long, where an agent heads straight for
// its destination.
bool OnFinalStretch(float remaining, const AgentParams& params) {
  return remaining <= ArrivalDistance(params) + params.radius;
}

}  // namespace

float NavWorld::RemainingDistance(AgentId id) const {
  const int slot = Expect(id);
  if (slot < 0 || agents_[slot].goal != Goal::Walking) return 0.0f;
  const dtCrowdAgent& crowdAgent = *crowd_->getAgent(slot);
  if (crowdAgent.targetState != DT_CROWDAGENT_TARGET_VALID) return INFINITY;
  return DistanceLeft(crowdAgent);
}

bool NavWorld::SetDestination(AgentId id, glm::vec3 destination) {
  const int slot = Expect(id);
  if (slot < 0) return false;
  const std::optional<SurfacePoint> at = FindNearest(destination);
  if (!at) return false;
  Agent& agent = agents_[slot];
  // Followers set the same destination every frame; an agent that has arrived stays put.
  if (agent.goal != Goal::None && SamePoint(at->position, agent.destination)) return true;
  agent.destination = at->position;
  agent.destinationPolygon = static_cast<dtPolyRef>(at->polygon);
  Pursue(slot);
  return true;
}

void NavWorld::ResetPath(AgentId id) {
  const int slot = Expect(id);
  if (slot >= 0) Settle(slot, Goal::None);
}

void NavWorld::Settle(int slot, Goal goal) {
  crowd_->resetMoveTarget(slot);
  Halt(*crowd_->getEditableAgent(slot));
  agents_[slot].goal = goal;
  SetAvoiding(slot, false);  // sampling velocities costs the most, and a standing agent needs none
}

void NavWorld::Pursue(int slot) {
  Agent& agent = agents_[slot];
  if (ReachableWithin(slot, agent.destination, ArrivalDistance(agent.params))) {
    Settle(slot, Goal::Arrived);
    return;
  }
  agent.goal = Goal::Walking;
  agent.nearest = INFINITY;
  agent.stalledSeconds = 0.0f;
  crowd_->requestMoveTarget(slot, agent.destinationPolygon, glm::value_ptr(agent.destination));
  SetAvoiding(slot, true);
}

// Straight-line distance is not enough: the point may lie behind a wall.
bool NavWorld::ReachableWithin(int slot, glm::vec3 point, float distance) {
  const dtCrowdAgent& agent = *crowd_->getAgent(slot);
  if (Distance2D(ToVec(agent.npos), point) > distance) return false;
  const dtPolyRef start = agent.corridor.getFirstPoly();
  if (start == 0) return false;
  float hit = 0.0f;
  float normal[3];
  int visited = 0;
  const dtStatus status = query_->raycast(start, agent.npos, glm::value_ptr(point), filter_.get(),
                                          &hit, normal, scratch_->path, &visited, kMaxPathPolygons);
  return dtStatusSucceed(status) && hit >= 1.0f;
}

void NavWorld::SetAvoiding(int slot, bool avoiding) {
  if (agents_[slot].avoiding == avoiding) return;
  agents_[slot].avoiding = avoiding;
  ApplyParams(slot);
}

// Avoidance sees a wall ahead as an obstacle about to be hit, and separation pushes away from
// neighbours harder than the slowing pull of a goal close by: an agent whose goal lies at the edge
// of the mesh or beside another agent would hover short of it for ever. On the final stretch it
// steers straight at the goal; collisions still keep it apart from the others.
void NavWorld::UpdateAvoidance(int slot) {
  const dtCrowdAgent& crowdAgent = *crowd_->getAgent(slot);
  const AgentParams& params = agents_[slot].params;
  const bool finalStretch = crowdAgent.targetState == DT_CROWDAGENT_TARGET_VALID &&
                            OnFinalStretch(DistanceLeft(crowdAgent), params);
  SetAvoiding(slot, !finalStretch);
}

// Many agents sent to one point cannot all get within their stopping distance of it; those that
// could not would push against the others for ever. Whether one of the agent's neighbours (those
// within its collision range, which separation keeps it off at) has settled with `goal` at the
// same point, stands nearer to it and is no more than `gap` away from the agent's body.
bool NavWorld::NearerInGroup(int slot, Goal goal, float gap) const {
  const dtCrowdAgent& self = *crowd_->getAgent(slot);
  const Agent& agent = agents_[slot];
  const float ownDistance = Distance2D(ToVec(self.npos), agent.destination);
  for (int i = 0; i < self.nneis; ++i) {
    const int other = self.neis[i].idx;
    const Agent& them = agents_[other];
    if (!them.live || them.goal != goal) continue;
    if (Distance2D(them.destination, agent.destination) > kSameGroup) continue;
    const glm::vec3 at = ToVec(crowd_->getAgent(other)->npos);
    if (Distance2D(at, agent.destination) >= ownDistance) continue;
    if (Distance2D(ToVec(self.npos), at) - agent.params.radius - them.params.radius <= gap) {
      return true;
    }
  }
  return false;
}

// Whether the agent has come no nearer to its destination for kStallSeconds: it is pressing
// against something it cannot get past (agents standing on or around its destination, or another
// agent sent to a point closer than their bodies). Progress is the distance left along the path;
// while that is not known yet (infinity) the agent counts as getting on.
bool NavWorld::Stalled(int slot, float remaining, float dt) {
  Agent& agent = agents_[slot];
  const AgentParams& params = agent.params;
  if (agent.stopped || params.speed <= 0.0f || !std::isfinite(remaining) ||
      remaining < agent.nearest - kProgress) {
    agent.nearest = remaining;
    agent.stalledSeconds = 0.0f;
    return false;
  }
  agent.stalledSeconds += dt;
  return agent.stalledSeconds >= kStallSeconds;
}

// An agent arrives within its stopping distance of its destination; failing that, as near as it
// can get: once it has stalled on its final stretch (someone stands on the point), or once it has
// stalled beside an agent of its group that arrived nearer to the point. Reaching the group alone
// is not enough: there may be room nearer, round the others, and the agent steers for it first.
// Only against those that gathered so (the rings of a crowd too big for the room at the point) does
// touching them count at once: there is no room nearer, or they would have taken it.
void NavWorld::CheckArrival(int slot, float dt) {
  const dtCrowdAgent& crowdAgent = *crowd_->getAgent(slot);
  if (crowdAgent.targetState == DT_CROWDAGENT_TARGET_FAILED) {
    Settle(slot, Goal::None);
    return;
  }
  const float remaining =
      crowdAgent.targetState == DT_CROWDAGENT_TARGET_VALID ? DistanceLeft(crowdAgent) : INFINITY;
  const AgentParams& params = agents_[slot].params;
  const bool stalled = Stalled(slot, remaining, dt);
  if (remaining <= ArrivalDistance(params) || (stalled && OnFinalStretch(remaining, params))) {
    Settle(slot, Goal::Arrived);
  } else if (NearerInGroup(slot, Goal::Gathered, kTouching) ||
             (stalled && (NearerInGroup(slot, Goal::Arrived, INFINITY) ||
                          NearerInGroup(slot, Goal::Gathered, INFINITY)))) {
    Settle(slot, Goal::Gathered);
  }
}

void NavWorld::Turn(int slot, float dt) {
  const dtCrowdAgent& crowdAgent = *crowd_->getAgent(slot);
  const float vx = crowdAgent.vel[0], vz = crowdAgent.vel[2];
  if (std::hypot(vx, vz) < kTurnMinSpeed) return;
  Agent& agent = agents_[slot];
  const float wanted = std::atan2(vx, vz);
  const float step = agent.params.angularSpeed * (kPi / 180.0f) * dt;
  agent.yaw = WrapAngle(agent.yaw + std::clamp(WrapAngle(wanted - agent.yaw), -step, step));
}

void NavWorld::Update(float dt) {
  if (!crowd_ || !(dt > 0.0f)) return;
  for (int slot = 0; slot < capacity_; ++slot) {
    if (agents_[slot].live && agents_[slot].goal == Goal::Walking) UpdateAvoidance(slot);
  }
  crowd_->update(dt, nullptr);
  // Arrivals are judged in slot order, so an agent may join a group that formed this frame.
  for (int slot = 0; slot < capacity_; ++slot) {
    if (!agents_[slot].live) continue;
    if (agents_[slot].goal == Goal::Walking) CheckArrival(slot, dt);
    Turn(slot, dt);
  }
}

}  // namespace cb::nav
