// Collider volumes in world space and the exact tests between them (the narrow phase).
//
// For: deciding whether two zones overlap, and for point-in-volume queries.
// Not for: contact points, penetration depths or anything a solver would need; there is no solver.
// Shapes: spheres, oriented boxes and capsules (a segment with a radius). A sphere is handled as a
// capsule whose segment has no length. Touching counts as overlapping. All lengths in metres.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace cb {

enum class ColliderShape : uint8_t { Sphere, Box, Capsule };

// An axis-aligned box [m]; min <= max on every axis for a valid box.
struct Aabb {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};

  bool Overlaps(const Aabb& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
           min.z <= o.max.z && o.min.z <= max.z;
  }
};

// One collider's volume, in world space.
struct WorldShape {
  ColliderShape kind = ColliderShape::Sphere;
  glm::vec3 center{0.0f};       // sphere and box centre; capsule: the middle of its segment
  glm::mat3 axes{1.0f};         // orthonormal columns: the box's edges; capsule: column 1 = segment
  glm::vec3 halfExtents{0.0f};  // box: half its size along each of `axes` [m]
  float radius = 0.0f;          // sphere and capsule [m]
  float halfSegment = 0.0f;     // capsule: half the distance between its two cap centres [m]

  static WorldShape Sphere(const glm::vec3& center, float radius);
  static WorldShape Box(const glm::vec3& center, const glm::mat3& axes,
                        const glm::vec3& halfExtents);
  static WorldShape Capsule(const glm::vec3& a, const glm::vec3& b, float radius);

  // The end points of the core segment (both the centre for a sphere or a box).
  glm::vec3 SegmentStart() const;
  glm::vec3 SegmentEnd() const;
  Aabb Bounds() const;
};

bool ShapesOverlap(const WorldShape& a, const WorldShape& b);
bool ShapeContains(const WorldShape& shape, const glm::vec3& point);

// The pieces, exposed so that tests can check them one by one.
float PointSegmentDistanceSq(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);
float SegmentSegmentDistanceSq(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                               const glm::vec3& q2);
// Squared distance from the segment a-b to the solid box (0 when they meet).
float SegmentBoxDistanceSq(const glm::vec3& a, const glm::vec3& b, const WorldShape& box);
// Separating axis test of two oriented boxes.
bool BoxesOverlap(const WorldShape& a, const WorldShape& b);

}  // namespace cb
