// NavSystem: the world's navigation. Owns the NavWorld (mesh, queries, crowd), builds the mesh
// from the scene's NavSurface and NavObstacle boxes with its NavSettings, and moves the NavAgents.
// Created on first use (World::System<NavSystem>()); the components join it themselves.
//
// Building. Lazily: before the first query, agent call or agents frame after any NavSettings,
// NavSurface or NavObstacle joined or left (so once at load, and again when an area with a floor
// is shown). Each build logs "Navigation mesh built in X ms (N tiles, M polygons)" or why it was
// not built; a scene without any NavSurface has no mesh and says nothing. A build takes every
// agent out of the crowd and puts it back where its object stands, walking on to its destination.
// The crowd. It starts with room for NavSettings::agentCapacity agents, or for the agents taking
// part at the build if more, and grows as more join. Past NavWorld::kMaxAgents an agent waits where
// it stands, and the first one that does says "Navigation: the crowd is full (N agents, the most
// it holds); <object> and any more wait where they stand" (once a build).
// Each frame (agents phase): agents that moved by other hands are warped to where they stand, the
// agents' fields are pushed into the crowd, the crowd steps, and moved agents are written back.
// Allocates nothing in a frame once the agents have joined; a build allocates.
#pragma once

#include <vector>

#include "platform/core/world.h"
#include "platform/nav/nav_world.h"

namespace cb {

class NavAgent;
class NavGeometry;

class NavSystem final : public WorldSystem {
 public:
  static constexpr SystemPhase kPhase = SystemPhase::Agents;

  explicit NavSystem(World& /*world*/) {}

  void Frame(float dt) override;
  void OnObjectDisabled(GameObject& object) override;

  // Builds the mesh now if the level's geometry changed since the last build; whether there is a
  // mesh.
  bool EnsureMesh();
  // The mesh, its queries and the crowd, built first if needed (see EnsureMesh). For paths and
  // surface moves; agents are the NavAgents' business.
  nav::NavWorld& navWorld();
  // The last build's report (ok false before any build).
  const nav::BuildReport& lastBuild() const { return report_; }
  int buildCount() const { return builds_; }
  // Agents taking part (active and enabled), on the mesh or waiting to get onto it.
  size_t agentCount() const { return agents_.size(); }

 private:
  friend class NavAgent;
  friend class NavGeometry;

  void Join(NavGeometry& g);
  void Leave(NavGeometry& g);
  void Register(NavAgent& a);
  void Unregister(NavAgent& a);
  bool SetDestination(NavAgent& a, glm::vec3 target);
  void ResetPath(NavAgent& a);

  void Rebuild();
  nav::BuildSettings GatherGeometry(int& agentCapacity);
  bool PutOnMesh(NavAgent& a);
  void TakeOffMesh(NavAgent& a);
  void SyncIn(NavAgent& a);
  void WriteBack(NavAgent& a);

  nav::NavWorld nav_;
  std::vector<NavGeometry*> geometry_;  // joined, in the order they joined
  std::vector<NavAgent*> agents_;       // NavAgent::Handle::slot indexes it
  std::vector<nav::Box> walkable_;      // scratch of the build
  std::vector<nav::Box> obstacles_;
  bool dirty_ = false;       // geometry joined or left since the last build
  bool fullLogged_ = false;  // the crowd's limit was logged since the last build
  nav::BuildReport report_;
  int builds_ = 0;
};

}  // namespace cb
