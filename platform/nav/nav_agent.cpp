/*
 * Joins an agent component to the world's NavSystem and passes requests and queries on to it. The
 * crowd id in handle_ decides the answers: with one they come from the crowd, without one they are
 * zeros, false or the kept destination.
 */
#include "platform/nav/nav_agent.h"

#include "platform/core/world.h"
#include "platform/nav/nav_system.h"

namespace cb {

nav::AgentParams NavAgent::Params() const {
  nav::AgentParams p;
  p.radius = radius;
  p.speed = speed;
  p.acceleration = acceleration;
  p.angularSpeed = angularSpeed;
  p.stoppingDistance = stoppingDistance;
  return p;
}

void NavAgent::OnEnable() {
  world().System<NavSystem>().Register(*this);
}

void NavAgent::OnDisable() {
  // The system is looked up and may be absent, in which case there is nothing to leave.
  if (auto* nav = world().FindSystem<NavSystem>()) nav->Unregister(*this);
}

bool NavAgent::SetDestination(glm::vec3 target) {
  return world().System<NavSystem>().SetDestination(*this, target);
}

void NavAgent::ResetPath() {
  world().System<NavSystem>().ResetPath(*this);
}

glm::vec3 NavAgent::velocity() const {
  // onMesh() must be tested first: a crowd id comes from the NavSystem, so the pointer is used
  // without a null check.
  return onMesh() ? world().FindSystem<NavSystem>()->nav_.Velocity(handle_.id) : glm::vec3(0.0f);
}

glm::vec3 NavAgent::destination() const {
  return onMesh() ? world().FindSystem<NavSystem>()->nav_.Destination(handle_.id)
                  : handle_.destination;
}

bool NavAgent::hasPath() const {
  return onMesh() && world().FindSystem<NavSystem>()->nav_.HasPath(handle_.id);
}

float NavAgent::remainingDistance() const {
  return onMesh() ? world().FindSystem<NavSystem>()->nav_.RemainingDistance(handle_.id) : 0.0f;
}

}  // namespace cb
