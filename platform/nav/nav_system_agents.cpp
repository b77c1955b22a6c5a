// NavSystem, second half: the agents joining and leaving, getting on and off the mesh, their
// destinations, and keeping the crowd and the objects in step.
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_system.h"

namespace cb {

namespace {

// An object further than this from where the system last left it was moved by something else.
constexpr float kMovedByOthers = 1e-3f;  // [Units: m]
// The crowd moved an agent less than this: nothing to write.
constexpr float kStill = 1e-5f;  // [Units: m]

// Rotations this close are the same (about 0.05 degrees); reading a child's world rotation back
// after writing it differs by rounding.
bool SameRotation(const glm::quat& a, const glm::quat& b) {
  return std::abs(glm::dot(a, b)) > 1.0f - 1e-7f;
}

}  // namespace

void NavSystem::Register(NavAgent& a) {
  NavAgent::Handle& h = a.handle_;
  if (h.slot >= 0) return;
  h.slot = static_cast<int32_t>(agents_.size());
  agents_.push_back(&a);
  // With a build pending the build puts it on; without a mesh the first frame tries.
  if (!dirty_ && nav_.HasMesh()) PutOnMesh(a);
}

void NavSystem::Unregister(NavAgent& a) {
  NavAgent::Handle& h = a.handle_;
  if (h.slot < 0) return;
  TakeOffMesh(a);
  const auto index = static_cast<size_t>(h.slot);
  agents_[index] = agents_.back();
  agents_[index]->handle_.slot = static_cast<int32_t>(index);
  agents_.pop_back();
  h.slot = -1;
}

bool NavSystem::PutOnMesh(NavAgent& a) {
  NavAgent::Handle& h = a.handle_;
  const Transform& t = a.transform();
  const glm::vec3 at = t.position();
  const glm::quat rotation = t.rotation();
  h.id = nav_.AddAgent(at, a.Params(), rotation);
  if (h.id.IsNull()) {
    if (!nav_.HasMesh()) return false;
    if (nav_.AgentCount() >= nav_.AgentCapacity()) {
      if (!fullLogged_) {
        Logf(
            "Navigation: the crowd is full ({} agents, the most it holds); {} and any more wait "
            "where they stand",
            nav_.AgentCount(), a.gameObject().path());
      }
      fullLogged_ = true;
    } else if (!h.offMeshLogged) {
      Logf("NavAgent {}: no walkable point near ({:.2f}, {:.2f}, {:.2f}); it waits where it stands",
           a.gameObject().path(), at.x, at.y, at.z);
      h.offMeshLogged = true;
    }
    return false;
  }
  h.offMeshLogged = false;
  nav_.SetStopped(h.id, a.isStopped);
  if (h.walking) nav_.SetDestination(h.id, h.destination);
  h.walking = false;
  h.placed = at;
  h.crowdAt = nav_.Position(h.id);
  h.placedRotation = rotation;
  h.crowdFacing = nav_.Facing(h.id);
  return true;
}

void NavSystem::TakeOffMesh(NavAgent& a) {
  NavAgent::Handle& h = a.handle_;
  if (h.id.IsNull()) return;
  if (nav_.IsValid(h.id)) {
    h.walking = nav_.HasPath(h.id);
    h.destination = nav_.Destination(h.id);
    nav_.RemoveAgent(h.id);
  }
  h.id = {};
}

bool NavSystem::SetDestination(NavAgent& a, glm::vec3 target) {
  EnsureMesh();
  NavAgent::Handle& h = a.handle_;
  if (a.onMesh()) {
    // Judged from where the object stands now, with the fields as they are now.
    SyncIn(a);
    if (a.onMesh()) return nav_.SetDestination(h.id, target);
  }
  const std::optional<nav::SurfacePoint> at = nav_.FindNearest(target);
  if (!at) return false;
  h.walking = true;
  h.destination = at->position;
  return true;
}

void NavSystem::ResetPath(NavAgent& a) {
  NavAgent::Handle& h = a.handle_;
  h.walking = false;
  if (a.onMesh()) nav_.ResetPath(h.id);
}

// Before the crowd steps: what others did to the object, and the agent's fields.
void NavSystem::SyncIn(NavAgent& a) {
  NavAgent::Handle& h = a.handle_;
  const Transform& t = a.transform();
  const glm::vec3 at = t.position();
  if (glm::distance(at, h.placed) > kMovedByOthers) {
    if (!nav_.Warp(h.id, at)) {
      TakeOffMesh(a);  // carried off the mesh: it waits there, tried again every frame
      return;
    }
    h.placed = at;
    h.crowdAt = nav_.Position(h.id);
  }
  const glm::quat rotation = t.rotation();
  if (!SameRotation(rotation, h.placedRotation)) {
    nav_.SetFacing(h.id, rotation);
    h.placedRotation = rotation;
    h.crowdFacing = nav_.Facing(h.id);
  }
  nav_.SetParams(h.id, a.Params());
  nav_.SetStopped(h.id, a.isStopped);
}

// After the crowd stepped: only what the crowd changed goes to the object, so that an agent at
// rest leaves its object to whatever else moves it.
void NavSystem::WriteBack(NavAgent& a) {
  NavAgent::Handle& h = a.handle_;
  Transform& t = a.transform();
  const glm::vec3 at = nav_.Position(h.id);
  if (glm::distance(at, h.crowdAt) > kStill) {
    t.SetPosition(at);
    h.crowdAt = at;
    h.placed = t.position();
  }
  const glm::quat facing = nav_.Facing(h.id);
  if (!SameRotation(facing, h.crowdFacing)) {
    t.SetRotation(facing);
    h.crowdFacing = facing;
    h.placedRotation = t.rotation();
  }
}

}  // namespace cb
