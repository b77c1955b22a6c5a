#include "app/sim/walk_driver.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "platform/core/object.h"
#include "platform/nav/nav_system.h"

namespace cb::sim {

namespace {

// Nearer than this, a corner has been reached and the next one is steered at.
constexpr float kCornerReached = 0.05f;  // [Units: m]
// Coming nearer by less than this is no progress.
constexpr float kProgress = 0.01f;  // [Units: m]

float Flat(glm::vec3 a, glm::vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

std::string Point(glm::vec3 p) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z);
}

class NavWalkDriver final : public WalkDriver {
 public:
  WalkState Steer(World& world, GameObject& object, const glm::vec3& to, LiveInput& input,
                  std::string& why) override;

 private:
  bool FindPath(nav::NavWorld& mesh, const GameObject& object, glm::vec3 at, glm::vec3 to,
                std::string& why);
  bool Stalled(double now, float left);
  float PathLength(glm::vec3 at) const;
  glm::vec3 NextCorner(glm::vec3 at) const;

  std::vector<glm::vec3> corners_;  // reused frame to frame
  std::optional<glm::vec3> last_;   // where the object stood at the previous frame
  float nearest_ = INFINITY;        // the shortest way left so far [m]
  double nearestAt_ = 0.0;          // game time it was reached [s]
};

bool NavWalkDriver::FindPath(nav::NavWorld& mesh, const GameObject& object, glm::vec3 at,
                             glm::vec3 to, std::string& why) {
  if (!mesh.HasMesh()) {
    why = "the scene has no walkable mesh (no NavSurface)";
    return false;
  }
  const std::optional<nav::SurfacePoint> end = mesh.FindNearest(to);
  if (!end || Flat(end->position, to) > kOffMeshRadius) {
    why = fmt::format("the target {} is off the walkable mesh", Point(to));
    return false;
  }
  const std::optional<nav::SurfacePoint> start = mesh.FindNearest(at);
  if (!start || Flat(start->position, at) > kOffMeshRadius) {
    why = fmt::format("{} stands off the walkable mesh at {}", object.path(), Point(at));
    return false;
  }
  if (mesh.FindStraightPath(at, to, corners_) != nav::PathStatus::Complete) {
    why = fmt::format("the target {} cannot be reached from {} over the walkable mesh", Point(to),
                      Point(at));
    return false;
  }
  return true;
}

// The way left from `at` through the corners after the first (the first is `at` snapped).
float NavWalkDriver::PathLength(glm::vec3 at) const {
  float total = 0.0f;
  glm::vec3 from = at;
  for (size_t i = 1; i < corners_.size(); ++i) {
    total += Flat(from, corners_[i]);
    from = corners_[i];
  }
  return total;
}

glm::vec3 NavWalkDriver::NextCorner(glm::vec3 at) const {
  for (size_t i = 1; i < corners_.size(); ++i)
    if (Flat(at, corners_[i]) > kCornerReached) return corners_[i];
  return corners_.back();
}

bool NavWalkDriver::Stalled(double now, float left) {
  if (left < nearest_ - kProgress) {
    nearest_ = left;
    nearestAt_ = now;
    return false;
  }
  return now - nearestAt_ >= kStallSeconds;
}

WalkState NavWalkDriver::Steer(World& world, GameObject& object, const glm::vec3& to,
                               LiveInput& input, std::string& why) {
  nav::NavWorld& mesh = world.System<NavSystem>().navWorld();
  const glm::vec3 at = object.transform().position();
  if (!FindPath(mesh, object, at, to, why)) return WalkState::Failed;
  const glm::vec3 end = corners_.back();
  // A fast mover would step over a small circle; half its step keeps it from overshooting.
  const float step = last_ ? Flat(at, *last_) : 0.0f;
  last_ = at;
  if (Flat(at, end) <= std::max(kArrivalRadius, 0.6f * step)) return WalkState::Arrived;
  const float left = PathLength(at);
  if (Stalled(world.timeExact(), left)) {
    why = fmt::format(
        "{} came no nearer for {} s ({:.2f} m left): is anything moving it by the "
        "joystick?",
        object.path(), kStallSeconds, left);
    return WalkState::Failed;
  }
  const glm::vec3 corner = NextCorner(at);
  const glm::vec2 direction(corner.x - at.x, corner.z - at.z);
  const float length = glm::length(direction);
  if (length > 0.0f) input.SetJoystick(direction.x / length, direction.y / length);
  return WalkState::Walking;
}

}  // namespace

std::unique_ptr<WalkDriver> MakeNavWalkDriver() {
  return std::make_unique<NavWalkDriver>();
}

}  // namespace cb::sim
