// Navigation: the walkable mesh, the agents that walk it and the bodies kept on it. Include this
// for the scene-facing part of the module; nav_world.h is the layer beneath, without scene objects.
//
// For: building the mesh from the level's boxes at load (NavSettings, NavSurface, NavObstacle;
// nav_geometry.h), agents walking to destinations in one crowd (NavAgent; nav_agent.h), a rigid
// body that is not an agent kept on the mesh (NavBody; nav_body.h), and paths and surface moves for
// scripts (NavSystem::navWorld(); nav_system.h).
// Not for: meshes that change shape while agents walk (a change rebuilds the whole mesh), jumps,
// off-mesh links, areas with costs, several threads.
// What it does implicitly: the components join the world's NavSystem while active and enabled; the
// system builds the mesh on demand and moves the agents in the agents phase of every frame (after
// tweens, before animation). A NavBody works in the physics step.
// Limits: those of nav::NavWorld (a crowd growing up to 4,096 agents, radius up to 2 m, paths of up
// to 256 polygons) and of nav::BuildNavMesh (boxes only, about 800 m square).
#pragma once

#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_body.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_system.h"
#include "platform/nav/nav_world.h"
