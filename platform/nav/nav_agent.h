// NavAgent: walks its object over the walkable mesh to a destination, in the crowd of every other
// agent, so that a group sent to one point spreads around it instead of piling into it.
//
// When things happen. The NavSystem moves agents in the agents phase of every frame (after
// routines and tweens, before animation and LateUpdate): it pushes the fields below into the
// crowd, steps the crowd, and writes each agent's position and facing (a yaw) to its object's
// world transform. An agent standing still is not written, so a script or tween may move its
// object; an object moved by anything else since the last frame is taken from where it stands
// (its path, if any, carries on from there).
// Enabled and disabled. An agent takes part while active and enabled. Disabled or hidden it
// leaves the crowd at once, keeping its destination, and its object is left to tweens and
// scripts; enabled again it joins where its object stands and walks on to that destination.
// Destroyed, it leaves the crowd at once.
// Before the first agents frame. SetDestination and ResetPath work from any Start or Update: the
// mesh is built on demand. Calls from Awake during a scene load may see a mesh without the
// surfaces that wake after them (it is then built again).
// Off the mesh. An agent whose object stands farther from the mesh than the search box (5 m
// across, 3 m up and down) waits there, tried again every frame, and says so once in the log.
// Limits: see nav::NavWorld (a crowd that grows up to 4,096 agents, radius up to 2 m, arrival
// judged horizontally) and NavSystem.
#pragma once

#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/nav/nav_world.h"

namespace cb {

class NavSystem;

class NavAgent final : public ComponentT<NavAgent> {
 public:
  static constexpr std::string_view kTypeName = "NavAgent";

  float speed = 3.5f;             // top speed [Units: m/s] [Limit: >= 0]
  float acceleration = 8.0f;      // also used for braking [Units: m/s²] [Limit: >= 0]
  float angularSpeed = 120.0f;    // how fast the object turns to its motion [Units: deg/s]
  float radius = 0.5f;            // keeps agents apart [Units: m] [Limit: 0..2]
  float stoppingDistance = 0.0f;  // arrives this far short of the destination [Units: m]
  bool isStopped = false;         // stands still, keeping its path, while set

  // Walks to the walkable point nearest to `target` [Units: m, world]. False, changing nothing,
  // when no walkable point is near it (or there is no mesh). Already within the stopping distance
  // of it, the agent simply has no path. Disabled, it keeps the destination for when it is
  // enabled again.
  bool SetDestination(glm::vec3 target);
  // Forgets the destination; the agent stops where it is.
  void ResetPath();

  // What the crowd did in the last agents phase; zeros, false and the kept destination while the
  // agent is out of the crowd.
  glm::vec3 velocity() const;     // [Units: m/s]
  glm::vec3 destination() const;  // the snapped destination [Units: m]
  bool hasPath() const;           // walking to a destination not reached yet
  // Along the path still to walk [Units: m]: 0 without a path, infinity while not yet known.
  float remainingDistance() const;
  // In the crowd now (active, enabled and on the mesh).
  bool onMesh() const { return !handle_.id.IsNull(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavSystem;
  // The system's bookkeeping; a copy (template instance) starts outside, with no destination.
  struct Handle {
    Handle() = default;
    Handle(const Handle&) {}
    Handle& operator=(const Handle&) = delete;
    int32_t slot = -1;            // among the system's agents; -1: not taking part
    nav::AgentId id;              // in the crowd; null: not (yet) on the mesh
    bool walking = false;         // out of the crowd: walks to `destination` on joining
    glm::vec3 destination{0.0f};  // snapped [Units: m]
    bool offMeshLogged = false;   // the failure to join was logged
    glm::vec3 placed{0.0f};       // the object's world position at the last sync [m]
    glm::vec3 crowdAt{0.0f};      // the crowd's position at the last sync [m]
    glm::quat placedRotation{1.0f, 0.0f, 0.0f, 0.0f};  // the object's, at the last sync
    glm::quat crowdFacing{1.0f, 0.0f, 0.0f, 0.0f};     // the crowd's, at the last sync
  };
  nav::AgentParams Params() const;
  Handle handle_;
};

}  // namespace cb
