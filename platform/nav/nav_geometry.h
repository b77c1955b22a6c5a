// The level geometry the walkable mesh is built from, as scene components: NavSettings (how the
// agents are shaped), NavSurface (a floor box) and NavObstacle (a blocked box).
//
// Each NavSurface and NavObstacle takes its box from the box Collider on its own object: the
// collider's centre and size, turned and scaled by the object's world rotation and lossy scale. A
// surface's top face is walkable; an obstacle blocks its whole footprint, whatever its height.
// They count while active and enabled: joining or leaving (shown, hidden, enabled, disabled,
// destroyed) makes the NavSystem build the mesh again before its next query or frame. Moving or
// resizing one afterwards changes nothing until something joins or leaves.
// A NavSurface or NavObstacle without a box Collider is skipped with a log line naming it. One
// NavSettings per scene; without one the defaults below apply, and a second one is ignored (and
// logged).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/nav/nav_box.h"
#include "platform/nav/nav_world.h"
#include "platform/nav/navmesh_build.h"

namespace cb {

class NavSystem;

// The part the three share: joining the NavSystem while active and enabled.
class NavGeometry : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

  // A surface's or obstacle's box: its object's box Collider in world space. Nothing, and `why`
  // set, when there is none or it is unusable (nav::CheckBox: not finite, or past the mesh's
  // extent). Reads the transforms as they stand, so it works in a world that has not woken.
  std::optional<nav::Box> Box(std::string& why) const;

 private:
  friend class NavSystem;
  // The system's bookkeeping; a copy (template instance) starts outside.
  struct Handle {
    Handle() = default;
    Handle(const Handle&) {}
    Handle& operator=(const Handle&) = delete;
    bool joined = false;
  };
  Handle handle_;
};

// How the walkable mesh is cut: the agents' clearance, headroom and step, and the voxel size; and
// how many agents the crowd has room for from the start. Read when the mesh is built (see
// nav::BuildSettings for the limits).
class NavSettings final : public ComponentT<NavSettings, NavGeometry> {
 public:
  static constexpr std::string_view kTypeName = "NavSettings";

  nav::BuildSettings BuildSettings() const;

  float agentRadius = 0.5f;  // kept from walls and obstacles [Units: m] [Limit: >= 0]
  float agentHeight = 2.0f;  // headroom needed under overhangs [Units: m] [Limit: > 0]
  float maxClimb = 0.4f;     // highest step walked up [Units: m] [Limit: >= 0]
  float cellSize = 0.2f;     // voxel width; finer is slower to build [Units: m] [Limit: > 0]
  // Room in the crowd at the build, or the agents the scene has then if more; it grows (doubling)
  // as more join, up to nav::NavWorld::kMaxAgents. [Limit: 1..kMaxAgents; others are clamped]
  int32_t agentCapacity = nav::NavWorld::kDefaultAgentCapacity;
};

// With a box Collider on the same object: the box's top face is floor.
class NavSurface final : public ComponentT<NavSurface, NavGeometry> {
 public:
  static constexpr std::string_view kTypeName = "NavSurface";
};

// With a box Collider on the same object: the box's volume is blocked.
class NavObstacle final : public ComponentT<NavObstacle, NavGeometry> {
 public:
  static constexpr std::string_view kTypeName = "NavObstacle";
};

}  // namespace cb
