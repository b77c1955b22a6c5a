// Oriented boxes, the only shape the walkable mesh is built from: their corners, bounds, surface
// triangles and ground footprint. Pure geometry, no Recast types; the mesh build turns these into
// voxels.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace cb::nav {

// A box in world space. Axes: +X right, +Y up, +Z forward.
struct Box {
  glm::vec3 center{0.0f};                      // [Units: m]
  glm::vec3 halfExtents{0.5f};                 // [Units: m] [Limit: x, z > 0; y >= 0]
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // need not be normalised; [Limit: non-zero]
};

// How far from the origin, on each axis, the walkable mesh may reach [Units: m]. Past it a 32-bit
// float no longer tells the voxels apart (at 5e7 m one step is 4 m), and Recast's rasteriser
// writes out of bounds.
inline constexpr float kMaxNavCoordinate = 10000.0f;

// Checks a box read from outside; returns an empty string when it is usable, else what is wrong
// (without saying which box: the caller knows that). A box must be finite and lie within
// kMaxNavCoordinate of the origin.
std::string CheckBox(const Box& box);

// The 8 corners, in the order of the bits of the index: bit 0 picks +x, bit 1 +y, bit 2 +z.
std::array<glm::vec3, 8> BoxCorners(const Box& box);

// The world-space axis-aligned bounds.
void BoxBounds(const Box& box, glm::vec3& min, glm::vec3& max);

// Appends the 12 triangles of the box surface, wound so that (b - a) x (c - a) points out of the
// box, which is the winding Recast reads slopes from. Vertices as x, y, z triples.
void AppendBoxTriangles(const Box& box, std::vector<float>& vertices, std::vector<int>& triangles);

// The convex hull of the corners projected on the ground (y dropped), at most 8 points, as x, y,
// z triples with y = 0. Returns the number of points.
int BoxFootprint(const Box& box, std::array<float, 8 * 3>& outline);

}  // namespace cb::nav
