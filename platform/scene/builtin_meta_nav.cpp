/*
 * Describes the navigation settings, surface, obstacle, agent and body to the meta layer. The
 * agent's tuning values are fields, while its state is exposed through getters and changed by
 * calling methods.
 */
#include "platform/meta/meta.h"
#include "platform/nav/nav.h"
#include "platform/scene/builtin_meta.h"

namespace cb::scene {

void RegisterNavTypes() {
  meta::Type<NavSettings>()
      .Field("agentRadius", &NavSettings::agentRadius)
      .Field("agentHeight", &NavSettings::agentHeight)
      .Field("maxClimb", &NavSettings::maxClimb)
      .Field("cellSize", &NavSettings::cellSize)
      .Field("agentCapacity", &NavSettings::agentCapacity);
  // Registered by name alone, with no fields or methods.
  meta::Type<NavSurface>();
  meta::Type<NavObstacle>();
  // The properties here are given a getter and no setter, so a new destination goes through
  // SetDestination, not through a write to "destination".
  meta::Type<NavAgent>()
      .Field("speed", &NavAgent::speed)
      .Field("acceleration", &NavAgent::acceleration)
      .Field("angularSpeed", &NavAgent::angularSpeed)
      .Field("radius", &NavAgent::radius)
      .Field("stoppingDistance", &NavAgent::stoppingDistance)
      .Field("isStopped", &NavAgent::isStopped)
      .Property("velocity", &NavAgent::velocity)
      .Property("destination", &NavAgent::destination)
      .Property("hasPath", &NavAgent::hasPath)
      .Property("remainingDistance", &NavAgent::remainingDistance)
      .Property("onMesh", &NavAgent::onMesh)
      .Method<&NavAgent::SetDestination>("SetDestination")
      .Method<&NavAgent::ResetPath>("ResetPath");
  // The guard's: keeps its rigid body on the walkable mesh.
  meta::Type<NavBody>();
}

}  // namespace cb::scene
