// Levels for the navigation tests and benchmarks, and the geometry checks the tests make on them.
// Every level's floor has its top face at y = 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>

#include "platform/nav/navmesh_build.h"

namespace cb::nav::test {

inline glm::quat Yaw(float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
}

// A slab whose top face is at y = 0, `width` along x and `depth` along z [Units: m].
inline Box Floor(float width, float depth, glm::vec3 center = glm::vec3(0.0f)) {
  return Box{center + glm::vec3(0.0f, -0.25f, 0.0f), {width * 0.5f, 0.25f, depth * 0.5f}};
}

// A box standing on the floor: footprint `width` x `depth`, `height` tall, turned by `yaw`.
inline Box Block(glm::vec3 footCenter, float width, float depth, float height = 2.0f,
                 float yawDegrees = 0.0f) {
  return Box{footCenter + glm::vec3(0.0f, height * 0.5f, 0.0f),
             {width * 0.5f, height * 0.5f, depth * 0.5f},
             Yaw(yawDegrees)};
}

struct Level {
  std::vector<Box> walkable;
  std::vector<Box> obstacles;

  BuildInput Input(const BuildSettings& settings = {}) const {
    return BuildInput{walkable, obstacles, settings};
  }
};

// A deterministic generator, the same on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 33);
  }
  float Uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(Next() & 0xFFFFFF) / static_cast<float>(0x1000000);
  }

 private:
  uint64_t state_;
};

// A square floor `size` metres wide with `count` blocks of 1 to 4 m, turned at random, kept
// 3 m away from the edges.
inline Level ScatteredLevel(float size, int count, uint64_t seed) {
  Level level;
  level.walkable.push_back(Floor(size, size));
  Rng rng(seed);
  const float reach = size * 0.5f - 3.0f;
  for (int i = 0; i < count; ++i) {
    const glm::vec3 at(rng.Uniform(-reach, reach), 0.0f, rng.Uniform(-reach, reach));
    level.obstacles.push_back(
        Block(at, rng.Uniform(1.0f, 4.0f), rng.Uniform(1.0f, 4.0f), 2.0f, rng.Uniform(0, 180)));
  }
  return level;
}

// Geometry checks, for boxes turned about Y only: the box's footprint is grown by `margin` [m].
inline glm::vec2 LocalXZ(const Box& box, glm::vec3 p) {
  const glm::vec3 local = glm::inverse(glm::normalize(box.rotation)) * (p - box.center);
  return {local.x, local.z};
}

inline bool InsideFootprint(const Box& box, glm::vec3 p, float margin = 0.0f) {
  const glm::vec2 l = LocalXZ(box, p);
  return std::abs(l.x) < box.halfExtents.x + margin && std::abs(l.y) < box.halfExtents.z + margin;
}

// Whether the segment a-b passes over the box's (grown) footprint: a slab test in box space.
inline bool CrossesFootprint(const Box& box, glm::vec3 a, glm::vec3 b, float margin = 0.0f) {
  const glm::vec2 p = LocalXZ(box, a), q = LocalXZ(box, b);
  const glm::vec2 half(box.halfExtents.x + margin, box.halfExtents.z + margin);
  float enter = 0.0f, leave = 1.0f;
  for (int axis = 0; axis < 2; ++axis) {
    const float d = q[axis] - p[axis];
    if (std::abs(d) < 1e-9f) {
      if (std::abs(p[axis]) >= half[axis]) return false;
      continue;
    }
    float t0 = (-half[axis] - p[axis]) / d, t1 = (half[axis] - p[axis]) / d;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter >= leave) return false;
  }
  return true;
}

}  // namespace cb::nav::test
