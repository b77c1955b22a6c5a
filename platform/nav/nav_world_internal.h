// What the parts of NavWorld (nav_world.cpp: mesh and queries; nav_agents.cpp and
// nav_steering.cpp: the crowd) share: the agent slot, the query scratch buffers and conversions.
// Not for use outside them.
#pragma once

#include <cmath>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "platform/nav/nav_world.h"

namespace cb::nav {

static_assert(sizeof(dtPolyRef) <= sizeof(uint64_t), "polygon references must fit SurfacePoint");

inline constexpr int kMaxPathPolygons = 256;
inline constexpr int kMaxCorners = 256;

// Where an agent stands with its destination.
enum class Goal : uint8_t {
  None,      // no destination, or it was given up (ResetPath, a failed path)
  Walking,   // on its way: HasPath
  Arrived,   // stopped within its stopping distance, or stalled near it (someone stands there)
  Gathered,  // stopped short, as near as the others at the point let it (see CheckArrival)
};

struct NavWorld::Agent {
  bool live = false;
  uint16_t generation = 0;
  Goal goal = Goal::None;
  bool stopped = false;
  bool avoiding = false;  // avoidance and separation: while walking, but not on the final stretch
  AgentParams params;
  glm::vec3 destination{0.0f};  // snapped [Units: m]
  dtPolyRef destinationPolygon = 0;
  float yaw = 0.0f;             // 0 faces +Z, +pi/2 faces +X [Units: radians]
  float nearest = INFINITY;     // the least distance left on the final stretch so far [m]
  float stalledSeconds = 0.0f;  // since `nearest` last shrank [Units: s]
};

// Reused by the queries so that they allocate nothing.
struct NavWorld::Scratch {
  dtPolyRef path[kMaxPathPolygons];
  float corners[kMaxCorners * 3];
  unsigned char cornerFlags[kMaxCorners];
  dtPolyRef cornerPolygons[kMaxCorners];
};

inline glm::vec3 ToVec(const float* p) {
  return {p[0], p[1], p[2]};
}

inline bool IsFinite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline float Distance2D(glm::vec3 a, glm::vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// Arrival below this is not worth waiting for: the crowd slows down ever more near the goal.
inline constexpr float kArrivalTolerance = 0.05f;  // [Units: m]

inline float ArrivalDistance(const AgentParams& p) {
  return p.stoppingDistance > kArrivalTolerance ? p.stoppingDistance : kArrivalTolerance;
}

inline void Halt(dtCrowdAgent& agent) {
  for (int k = 0; k < 3; ++k) agent.vel[k] = agent.nvel[k] = agent.dvel[k] = 0.0f;
  agent.desiredSpeed = 0.0f;
}

// The crowd's parameters for an agent; a stopped agent gets no speed, and avoidance only when
// `avoiding` (see NavWorld::UpdateAvoidance).
dtCrowdAgentParams CrowdParams(const AgentParams& params, bool stopped, bool avoiding);

}  // namespace cb::nav
