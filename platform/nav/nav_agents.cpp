// NavWorld, the agents: handles, adding and removing, parameters, moving one by hand, facing and
// the getters. Where they walk is in nav_steering.cpp.
#include <algorithm>
#include <cassert>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "platform/nav/nav_world_internal.h"

namespace cb::nav {

namespace {

// NaN has to be caught before the clamp: it compares false with both bounds, so std::clamp would
// hand it back. Infinities need no test, as they land on lo or hi.
float Sane(float value, float fallback, float lo, float hi) {
  return std::isnan(value) ? fallback : std::clamp(value, lo, hi);
}

// AddAgent and SetParams both store what this returns, so later code can rely on the ranges. A NaN
// field takes the default of AgentParams and the rest are clamped: a speed of -3 becomes 0, a
// height of 0 becomes 0.01.
AgentParams Sanitised(const AgentParams& p) {
  const AgentParams d;
  AgentParams s;
  s.radius = Sane(p.radius, d.radius, 0.0f, NavWorld::kMaxAgentRadius);
  s.height = Sane(p.height, d.height, 0.01f, 100.0f);
  s.speed = Sane(p.speed, d.speed, 0.0f, 1000.0f);
  s.acceleration = Sane(p.acceleration, d.acceleration, 0.0f, 1e5f);
  s.angularSpeed = Sane(p.angularSpeed, d.angularSpeed, 0.0f, 1e6f);
  s.stoppingDistance = Sane(p.stoppingDistance, d.stoppingDistance, 0.0f, 1e4f);
  return s;
}

// Heading about +Y, measured from +Z towards +X: facing +Z gives 0, facing +X gives pi/2. Turn
// uses the same atan2(x, z) order, so the two agree. Pitch and roll are dropped, and a facing
// straight up or down has no heading and gives 0.
float YawOf(glm::quat facing) {
  const glm::vec3 forward = facing * glm::vec3(0.0f, 0.0f, 1.0f);
  if (std::hypot(forward.x, forward.z) < 1e-4f) return 0.0f;
  return std::atan2(forward.x, forward.z);
}

// Puts a crowd agent at rest on `at`: what dtCrowd::addAgent does to a fresh agent, minus
// forgetting its parameters.
void Place(dtCrowdAgent& agent, const SurfacePoint& at) {
  agent.corridor.reset(static_cast<dtPolyRef>(at.polygon), glm::value_ptr(at.position));
  agent.boundary.reset();
  agent.partial = false;
  agent.topologyOptTime = 0.0f;
  agent.targetReplanTime = 0.0f;
  agent.nneis = 0;
  agent.ncorners = 0;
  Halt(agent);
  std::fill_n(agent.disp, 3, 0.0f);
  std::copy_n(glm::value_ptr(at.position), 3, agent.npos);
  agent.state = DT_CROWDAGENT_STATE_WALKING;
}

}  // namespace

// Both ranges grow with the radius but have a floor: a radius of 0.5 gives 1.5 and 15, a radius of
// 0.1 gives 0.5 and 5 instead of 0.3 and 3.
dtCrowdAgentParams CrowdParams(const AgentParams& p, bool stopped, bool avoiding) {
  dtCrowdAgentParams c = {};
  c.radius = p.radius;
  c.height = p.height;
  c.maxAcceleration = p.acceleration;
  // Stopping zeroes only the crowd's copy of the speed; the agent's own params keep theirs for
  // when it is released.
  c.maxSpeed = stopped ? 0.0f : p.speed;
  // Short enough that a packed group's query stays within dtCrowd's 32 candidates (see
  // kCrowdGridRadius); neighbours, walls and separation all use this range.
  c.collisionQueryRange = std::max(p.radius * 3.0f, 0.5f);
  c.pathOptimizationRange = std::max(p.radius * 30.0f, 5.0f);
  c.separationWeight = 2.0f;
  c.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  // Avoidance samples velocities up to the top speed; with none there is nothing to sample.
  if (avoiding && c.maxSpeed > 0.0f) {
    c.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  }
  return c;
}

// Handles hold the slot plus one, so a slot1 of 0 gives -1 here and is refused. The generation
// tells a reused slot's new agent from the one an old handle meant.
int NavWorld::SlotOf(AgentId id) const {
  const int slot = id.slot1 - 1;
  if (slot < 0 || slot >= capacity_) return -1;
  const Agent& agent = agents_[slot];
  return agent.live && agent.generation == id.generation ? slot : -1;
}

// With asserts compiled out a bad handle comes back as -1, which is why callers still test the
// slot before indexing.
int NavWorld::Expect(AgentId id) const {
  const int slot = SlotOf(id);
  assert(slot >= 0 && "NavWorld: null or stale agent handle");
  return slot;
}

bool NavWorld::IsValid(AgentId id) const {
  return SlotOf(id) >= 0;
}

AgentId NavWorld::AddAgent(glm::vec3 position, const AgentParams& params, glm::quat facing) {
  if (!crowd_) return {};
  const std::optional<SurfacePoint> at = FindNearest(position);
  if (!at) return {};
  const AgentParams sane = Sanitised(params);
  // Standing, it has nothing to avoid with: avoidance is switched on when it is sent off.
  const dtCrowdAgentParams crowdParams = CrowdParams(sane, false, false);
  // Growth is tried only once the position has been found on the mesh, so a bad position does not
  // enlarge the crowd. A full crowd of 100 asks for 200, capped at kMaxAgents.
  if (agentCount_ >= capacity_ &&
      (capacity_ >= kMaxAgents || !GrowCrowd(std::min(capacity_ * 2, kMaxAgents)))) {
    return {};
  }
  const int slot = crowd_->addAgent(glm::value_ptr(at->position), &crowdParams);
  if (slot < 0 || slot >= capacity_) return {};
  Agent& agent = agents_[slot];
  // The generation must outlive the reset below; starting it over could make handles to the slot's
  // earlier agents valid again.
  const uint16_t generation = agent.generation;
  agent = Agent{};
  agent.live = true;
  agent.generation = generation;
  agent.params = sane;
  agent.avoiding = false;
  agent.destination = at->position;
  agent.yaw = YawOf(facing);
  ++agentCount_;
  return AgentId{static_cast<uint16_t>(slot + 1), generation};
}

void NavWorld::RemoveAgent(AgentId id) {
  const int slot = Expect(id);
  if (slot < 0) return;
  crowd_->removeAgent(slot);
  agents_[slot].live = false;
  // From here on every handle given out for this agent fails SlotOf, even after the slot is
  // reused.
  ++agents_[slot].generation;
  --agentCount_;
}

// Rebuilds the whole crowd set from params, stopped and avoiding together, so changing one of them
// cannot undo the other two.
void NavWorld::ApplyParams(int slot) {
  const Agent& agent = agents_[slot];
  const dtCrowdAgentParams crowdParams = CrowdParams(agent.params, agent.stopped, agent.avoiding);
  crowd_->updateAgentParameters(slot, &crowdParams);
}

void NavWorld::SetParams(AgentId id, const AgentParams& params) {
  const int slot = Expect(id);
  if (slot < 0) return;
  agents_[slot].params = Sanitised(params);
  ApplyParams(slot);
}

AgentParams NavWorld::Params(AgentId id) const {
  const int slot = Expect(id);
  return slot >= 0 ? agents_[slot].params : AgentParams{};
}

// The goal is left alone, so a stopped agent still counts as walking and goes on to its
// destination when released.
void NavWorld::SetStopped(AgentId id, bool stopped) {
  const int slot = Expect(id);
  if (slot < 0 || agents_[slot].stopped == stopped) return;
  agents_[slot].stopped = stopped;
  ApplyParams(slot);
  if (stopped) Halt(*crowd_->getEditableAgent(slot));
}

bool NavWorld::IsStopped(AgentId id) const {
  const int slot = Expect(id);
  return slot >= 0 && agents_[slot].stopped;
}

bool NavWorld::Warp(AgentId id, glm::vec3 position) {
  const int slot = Expect(id);
  if (slot < 0) return false;
  const std::optional<SurfacePoint> at = FindNearest(position);
  if (!at) return false;
  // This comes before Pursue, which measures reachability from the agent's position and corridor.
  // The reset corridor no longer leads to the destination, so a walking agent has to request its
  // path again; it may also arrive at once if it lands close enough.
  Place(*crowd_->getEditableAgent(slot), *at);
  Agent& agent = agents_[slot];
  if (agent.goal == Goal::Walking) {
    Pursue(slot);
  } else {
    agent.goal = Goal::None;  // no longer standing where it arrived
  }
  return true;
}

void NavWorld::SetFacing(AgentId id, glm::quat facing) {
  const int slot = Expect(id);
  if (slot >= 0) agents_[slot].yaw = YawOf(facing);
}

glm::vec3 NavWorld::Position(AgentId id) const {
  const int slot = Expect(id);
  return slot >= 0 ? ToVec(crowd_->getAgent(slot)->npos) : glm::vec3(0.0f);
}

glm::vec3 NavWorld::Velocity(AgentId id) const {
  const int slot = Expect(id);
  return slot >= 0 ? ToVec(crowd_->getAgent(slot)->vel) : glm::vec3(0.0f);
}

glm::quat NavWorld::Facing(AgentId id) const {
  const int slot = Expect(id);
  const float yaw = slot >= 0 ? agents_[slot].yaw : 0.0f;
  return glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
}

// True as soon as Pursue sets the goal, even while the crowd is still searching for the path.
bool NavWorld::HasPath(AgentId id) const {
  const int slot = Expect(id);
  return slot >= 0 && agents_[slot].goal == Goal::Walking;
}

// The point found on the mesh, not the one the caller passed in; for an agent not yet sent
// anywhere, where it was added.
glm::vec3 NavWorld::Destination(AgentId id) const {
  const int slot = Expect(id);
  return slot >= 0 ? agents_[slot].destination : glm::vec3(0.0f);
}

}  // namespace cb::nav
