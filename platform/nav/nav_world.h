// Navigation: the walkable mesh, the queries on it and the crowd of agents that walk it.
//
// For: building the mesh once at load (navmesh_build.h), moving agents to destinations with
// steering that keeps them apart, paths for scripted walking, and keeping a body that is not an
// agent on the mesh (MoveAlongSurface).
// Not for: scene objects (the NavAgent component copies positions to and from its object), jumps,
// off-mesh links, a mesh that changes while agents walk, several threads.
// Implicitly:
// - destinations and positions snap to the nearest walkable point within SearchHalfExtents;
// - an agent within its stopping distance of its destination (along the path) stops dead and has
//   no path any more. Failing that, it arrives once it has come no nearer for a second either on
//   its final stretch (within its stopping distance plus its radius: another agent stands on its
//   destination) or with a neighbour within its collision range (three radii, at least 0.5 m)
//   that stopped at the same point and stands nearer to it. So an agent sent to an occupied point
//   steers round (or nudges) those there until it gets within its stopping distance too. Only a
//   crowd too big for the room near the point settles around it, ring by ring: the first ring
//   after that second, and an agent that touches one of a ring (stopped short itself, so there is
//   no room nearer) at once;
// - setting the destination an agent is walking to, or has arrived at, again does nothing;
// - only walking agents sample velocities to avoid the others (the crowd's costliest part); a
//   standing one is still pushed out of the way by those that walk into it;
// - Update turns each agent's facing towards its motion at its angular speed (Detour has no
//   facing; the motion does not wait for the turn);
// - the crowd has room for AgentCapacity() agents (at first what SetAgentCapacity said before the
//   Build, kDefaultAgentCapacity unless it was called); AddAgent on a full crowd re-creates it
//   twice as big, every agent carried over as it was (its place, motion, path, destination,
//   parameters and handle), so a crowd that grows walks on as one that had the room from the start.
//   Only a path still being planned at that moment is planned again. Growing allocates; a full
//   crowd at kMaxAgents refuses more agents.
// Limits: kMaxAgents agents of radius up to kMaxAgentRadius; paths of up to 256 polygons, beyond
// which the agent walks towards the nearest point it can reach. Arrival distances are horizontal.
// Heights on the mesh are exact for floors a whole number of cell heights above or below the
// first walkable box's top, else up to one cell height (cellSize / 2) above the surface.
// Allocates nothing in Update, the agent calls or the queries (once `corners` has grown); Build,
// the constructor and an AddAgent that grows the crowd allocate.
//
// Sections: types; NavWorld (mesh, queries, agents, stepping).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/nav/navmesh_build.h"

class dtNavMeshQuery;
class dtCrowd;
class dtQueryFilter;

namespace cb::nav {

// ---- Types -----------------------------------------------------------------------------------

// An agent's handle. The null handle is all zeros; a removed agent's handle goes stale (the
// slot's generation changes) and names no other agent until its slot is reused 65,536 times.
struct AgentId {
  uint16_t slot1 = 0;  // slot index + 1
  uint16_t generation = 0;

  bool IsNull() const { return slot1 == 0; }
  friend bool operator==(AgentId, AgentId) = default;
};

// How an agent moves. Values from outside are clamped into their limits, NaN becomes the default.
struct AgentParams {
  // Keeps agents apart; walls are kept BuildSettings::agentRadius away by the mesh itself.
  float radius = 0.5f;            // [Units: m] [Limit: 0..kMaxAgentRadius]
  float height = 2.0f;            // [Units: m] [Limit: > 0]
  float speed = 3.5f;             // top speed [Units: m/s] [Limit: >= 0]
  float acceleration = 8.0f;      // also used for braking [Units: m/s²] [Limit: >= 0]
  float angularSpeed = 120.0f;    // how fast Facing follows the motion [Units: deg/s] [Limit: >= 0]
  float stoppingDistance = 0.0f;  // [Units: m] [Limit: >= 0]; under 5 cm counts as 5 cm
};

// A point on the mesh and the polygon under it, for MoveAlongSurface. `polygon` is opaque; 0
// means "not known yet" and makes the next call look it up.
struct SurfacePoint {
  glm::vec3 position{0.0f};  // [Units: m]
  uint64_t polygon = 0;
};

enum class PathStatus : uint8_t {
  Complete,      // the corners lead to the end point
  Partial,       // the end cannot be reached; the corners lead as near to it as the mesh allows
  NoMesh,        // nothing was built
  StartOffMesh,  // no walkable point near the start
  EndOffMesh,    // no walkable point near the end
};

enum class Goal : uint8_t;  // an agent's progress towards its destination; internal

// ---- NavWorld --------------------------------------------------------------------------------

class NavWorld {
 public:
  static constexpr int kMaxAgents = 4096;           // the most the crowd ever holds
  static constexpr int kDefaultAgentCapacity = 64;  // the room it starts with
  static constexpr float kMaxAgentRadius = 2.0f;    // [Units: m]

  NavWorld();
  ~NavWorld();
  NavWorld(const NavWorld&) = delete;
  NavWorld& operator=(const NavWorld&) = delete;

  // -- Mesh. Build replaces the mesh; every agent is removed first and its handle goes stale. On
  // failure the world is left with no mesh. Tiles whose boxes did not change since the last build
  // are taken from it rather than built again (see TileCache); the mesh is the same either way.
  BuildReport Build(const BuildInput& input);
  bool HasMesh() const { return query_ != nullptr; }
  // How far from a point a walkable point is looked for [Units: m]; default (5, 3, 5).
  void SetSearchHalfExtents(glm::vec3 halfExtents) { searchHalfExtents_ = halfExtents; }
  glm::vec3 SearchHalfExtents() const { return searchHalfExtents_; }

  // -- Queries.
  // The walkable point nearest to `point`, or nothing when none lies within the search box.
  std::optional<SurfacePoint> FindNearest(glm::vec3 point) const;
  // The corner points of the shortest path from `from` to `to`, both snapped, start and end
  // included. `corners` is cleared first; nothing is added unless the status is Complete or
  // Partial.
  PathStatus FindStraightPath(glm::vec3 from, glm::vec3 to, std::vector<glm::vec3>& corners);
  // Moves `point` towards `target` over the mesh, sliding along its edges instead of crossing
  // them; pass back what the previous call returned. The result's y is the mesh height there.
  // Meant for steps of about a frame's motion. Returns false, leaving `point` as it was, when no
  // walkable point is near it.
  bool MoveAlongSurface(SurfacePoint& point, glm::vec3 target) const;

  // -- Agents. Handles that are stale or null are a programmer's mistake (asserted); in release
  // builds such calls do nothing and getters return zeros.
  // Adds an agent at the walkable point nearest to `position`, facing `facing`, growing the crowd
  // when it is full. Returns the null handle when no walkable point is near, the crowd holds
  // kMaxAgents already (or could not grow), or there is no mesh.
  AgentId AddAgent(glm::vec3 position, const AgentParams& params,
                   glm::quat facing = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  void RemoveAgent(AgentId id);
  bool IsValid(AgentId id) const;
  int AgentCount() const { return agentCount_; }
  // The room the crowd of the next Build starts with, clamped into 1..kMaxAgents (by default
  // kDefaultAgentCapacity); the crowd there is now keeps its own.
  void SetAgentCapacity(int count);
  // Of the crowd there is now, or of the next one.
  int AgentCapacity() const { return crowd_ ? capacity_ : buildCapacity_; }

  void SetParams(AgentId id, const AgentParams& params);
  AgentParams Params(AgentId id) const;
  // Walks to the walkable point nearest to `destination`. Returns false, changing nothing, when
  // there is none. Already within the stopping distance (and nothing in between), the agent just
  // has no path.
  bool SetDestination(AgentId id, glm::vec3 destination);
  // Forgets the destination; the agent stops where it is.
  void ResetPath(AgentId id);
  // A stopped agent keeps its path but stands still until un-stopped.
  void SetStopped(AgentId id, bool stopped);
  bool IsStopped(AgentId id) const;
  // Puts the agent at the walkable point nearest to `position`, at rest, keeping its stopped flag
  // and, if it was walking, its destination: for an agent whose object was moved by something
  // else. Returns false, changing nothing, when no walkable point is near.
  bool Warp(AgentId id, glm::vec3 position);
  void SetFacing(AgentId id, glm::quat facing);

  glm::vec3 Position(AgentId id) const;     // on the mesh [Units: m]
  glm::vec3 Velocity(AgentId id) const;     // [Units: m/s]
  glm::quat Facing(AgentId id) const;       // a yaw only; identity faces +Z
  bool HasPath(AgentId id) const;           // has a destination it has not reached yet
  glm::vec3 Destination(AgentId id) const;  // the snapped destination, last set
  // How far the agent still has to walk along its path, horizontally [Units: m]: 0 without a
  // path, infinity while the end lies beyond the next few corners the crowd has planned (a long
  // way round) or the path is still being planned.
  float RemainingDistance(AgentId id) const;

  // -- Stepping. Moves every agent by `dt` seconds of game time; dt <= 0 does nothing.
  void Update(float dt);

 private:
  struct Agent;
  struct Scratch;

  int SlotOf(AgentId id) const;  // -1 when null or stale
  int Expect(AgentId id) const;  // SlotOf, asserting a live handle
  void Clear();
  bool GrowCrowd(int capacity);  // re-creates the crowd with room for `capacity`; false: no room
  void ApplyParams(int slot);
  void Settle(int slot, Goal goal);  // stops dead, with no path
  void Pursue(int slot);             // walks to the agent's destination, or arrives if near
  bool ReachableWithin(int slot, glm::vec3 point, float distance);
  void SetAvoiding(int slot, bool avoiding);
  void UpdateAvoidance(int slot);
  bool NearerInGroup(int slot, Goal goal, float gap) const;
  bool Stalled(int slot, float remaining, float dt);
  void CheckArrival(int slot, float dt);
  void Turn(int slot, float dt);

  NavMeshPtr mesh_;
  TileCache tileCache_;  // so that a rebuild builds only the tiles whose boxes changed
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const;
  };
  struct CrowdDeleter {
    void operator()(dtCrowd* c) const;
  };
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  std::unique_ptr<dtQueryFilter> filter_;
  std::unique_ptr<Scratch> scratch_;
  std::vector<Agent> agents_;  // at least capacity_ slots, indexed like the crowd's agents
  int agentCount_ = 0;
  int capacity_ = kDefaultAgentCapacity;       // slots of agents_ and the crowd
  int buildCapacity_ = kDefaultAgentCapacity;  // for the next Build
  glm::vec3 searchHalfExtents_{5.0f, 3.0f, 5.0f};
};

}  // namespace cb::nav
