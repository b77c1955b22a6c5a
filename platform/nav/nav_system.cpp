// NavSystem, first half: the level geometry joining and leaving, the build, and the frame. How the
// agents are put on the mesh and kept in step with their objects is in nav_system_agents.cpp.
#include "platform/nav/nav_system.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_geometry.h"

namespace cb {

// --- geometry ---

void NavSystem::Join(NavGeometry& g) {
  // The flag keeps the list free of duplicates, and a repeated call does not force another build.
  if (g.handle_.joined) return;
  g.handle_.joined = true;
  geometry_.push_back(&g);
  dirty_ = true;
}

void NavSystem::Leave(NavGeometry& g) {
  if (!g.handle_.joined) return;
  g.handle_.joined = false;
  // The rest keep their joining order, which decides which NavSettings counts: if the chosen one
  // leaves, the next in the list takes over at the rebuild.
  std::erase(geometry_, &g);
  dirty_ = true;
}

// Leaving twice is harmless: Leave checks joined and Unregister checks the slot, so a later call
// for the same component does nothing.
void NavSystem::OnObjectDisabled(GameObject& object) {
  // A destroyed object's components hear OnDisable only at removal; they leave now.
  for (const auto& c : object.components()) {
    const std::string_view type = c->TypeName();
    if (type == NavAgent::kTypeName) {
      Unregister(static_cast<NavAgent&>(*c));
    } else if (type == NavSurface::kTypeName || type == NavObstacle::kTypeName ||
               type == NavSettings::kTypeName) {
      Leave(static_cast<NavGeometry&>(*c));
    }
  }
}

// --- the build ---

bool NavSystem::EnsureMesh() {
  if (dirty_) Rebuild();
  return nav_.HasMesh();
}

nav::NavWorld& NavSystem::navWorld() {
  EnsureMesh();
  return nav_;
}

nav::BuildSettings NavSystem::GatherGeometry(int& agentCapacity) {
  walkable_.clear();
  obstacles_.clear();
  const NavSettings* chosen = nullptr;
  nav::BuildSettings settings;
  agentCapacity = nav::NavWorld::kDefaultAgentCapacity;
  for (const NavGeometry* g : geometry_) {
    if (const auto* s = dynamic_cast<const NavSettings*>(g)) {
      if (chosen == nullptr) {
        chosen = s;
        settings = s->BuildSettings();
        // NavWorld clamps as well, but silently; clamping here lets the log name the object. With
        // 5000 set, 4096 is used; with 0, 1 is.
        agentCapacity = std::clamp(s->agentCapacity, 1, nav::NavWorld::kMaxAgents);
        if (agentCapacity != s->agentCapacity) {
          Logf("Navigation: {}: agentCapacity {} is not in 1..{}; {} is used",
               s->gameObject().path(), s->agentCapacity, nav::NavWorld::kMaxAgents, agentCapacity);
        }
      } else {
        Logf("Navigation: {}: a second NavSettings is ignored; the one on {} is used",
             s->gameObject().path(), chosen->gameObject().path());
      }
      continue;
    }
    std::string why;
    const std::optional<nav::Box> box = g->Box(why);
    if (!box) {
      Logf("Navigation: {}: {} {}; skipped", g->gameObject().path(), g->TypeName(), why);
      continue;
    }
    (g->TypeName() == NavSurface::kTypeName ? walkable_ : obstacles_).push_back(*box);
  }
  return settings;
}

void NavSystem::Rebuild() {
  // Cleared whether or not the build succeeds, so a failed build is not repeated every frame but
  // waits for the next change of geometry.
  dirty_ = false;
  const bool hadMesh = nav_.HasMesh();
  // Must come before Build, which makes every handle stale: TakeOffMesh can save an agent's
  // destination only while its handle is valid.
  for (NavAgent* a : agents_) TakeOffMesh(*a);
  // Asks the joined components, not walkable_, so a surface skipped for want of a box still gets
  // the failed build logged.
  const bool anySurface = std::any_of(geometry_.begin(), geometry_.end(), [](NavGeometry* g) {
    return g->TypeName() == NavSurface::kTypeName;
  });
  int agentCapacity = 0;
  const nav::BuildSettings settings = GatherGeometry(agentCapacity);
  // With a setting of 64 and 100 agents registered the crowd starts at 100, so putting them back
  // does not have to grow it.
  nav_.SetAgentCapacity(std::max(agentCapacity, static_cast<int>(agents_.size())));
  fullLogged_ = false;
  report_ = nav_.Build({walkable_, obstacles_, settings});
  ++builds_;
  if (report_) {
    Logf("Navigation mesh built in {:.1f} ms ({} tiles, {} polygons)",
         report_.buildSeconds * 1000.0, report_.tiles, report_.polygons);
  } else if (anySurface) {
    Logf("Navigation mesh not built: {}", report_.message);
  } else if (hadMesh) {
    Log("Navigation mesh removed: no NavSurface is left");
  }
  // If the build failed, each agent stays off the mesh but keeps its saved destination for a later
  // one.
  for (NavAgent* a : agents_) PutOnMesh(*a);
}

// --- the frame ---

void NavSystem::Frame(float dt) {
  if (!EnsureMesh()) return;
  for (NavAgent* a : agents_) {
    if (a->onMesh()) {
      SyncIn(*a);
    } else {
      PutOnMesh(*a);  // off the mesh or new since the build: try again
    }
  }
  nav_.Update(dt);
  // Asked again because SyncIn may have taken an agent off the mesh and PutOnMesh may have put one
  // on.
  for (NavAgent* a : agents_)
    if (a->onMesh()) WriteBack(*a);
}

}  // namespace cb
