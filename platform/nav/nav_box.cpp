/*
 * Turns an oriented box into what the mesh build needs: a verdict on whether it is usable, its
 * bounds, its surface triangles and its outline on the ground. Everything is derived from
 * BoxCorners, whose index order the face table relies on. CheckBox should pass a box before the
 * other functions see it, since they normalise the rotation without testing its length. No state
 * is kept between calls.
 */
#include "platform/nav/nav_box.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace cb::nav {

namespace {

bool IsFinite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

glm::quat Normalised(const glm::quat& q) {
  return q * (1.0f / std::sqrt(glm::dot(q, q)));
}

// Corner indices of the six faces, in the order -x, +x, -y, +y, -z, +z; the winding is fixed
// afterwards from the face's outward axis, which also works for a box of no height.
constexpr int kFaces[6][4] = {
    {0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6},
};

// Takes a, b and c as corner numbers 0 to 7 and adds base only on output, since corners holds just
// this box while triangles index the shared vertex list.
void AppendTriangle(const std::array<glm::vec3, 8>& corners, glm::vec3 outward, int a, int b, int c,
                    int base, std::vector<int>& triangles) {
  const glm::vec3 normal = glm::cross(corners[b] - corners[a], corners[c] - corners[a]);
  if (glm::dot(normal, outward) < 0.0f) std::swap(b, c);
  triangles.insert(triangles.end(), {base + a, base + b, base + c});
}

// Twice the signed area of o, a, b: positive for a left turn, zero when they are collinear or two
// coincide. For (0,0), (1,0), (1,1) it is 1.
float Cross2(glm::vec2 o, glm::vec2 a, glm::vec2 b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

std::string CheckBox(const Box& box) {
  if (!IsFinite(box.center)) return "centre is not a finite number";
  const glm::vec3 h = box.halfExtents;
  if (!IsFinite(h) || h.x <= 0.0f || h.z <= 0.0f || h.y < 0.0f) {
    return fmt::format("half extents ({}, {}, {}) must be finite, x and z above 0, y at least 0",
                       h.x, h.y, h.z);
  }
  const glm::quat& q = box.rotation;
  const float norm = glm::dot(q, q);
  // norm is the squared length, so the limit refuses quaternions shorter than 1e-6. It must come
  // before BoxBounds, which divides by that length.
  if (!std::isfinite(norm) || norm < 1e-12f) return "rotation is not a usable quaternion";
  glm::vec3 lo, hi;
  BoxBounds(box, lo, hi);
  const glm::vec3 far = glm::max(glm::abs(lo), glm::abs(hi));
  const float reach = std::max({far.x, far.y, far.z});
  // Negated so that a reach of NaN is refused too.
  if (!(reach <= kMaxNavCoordinate)) {
    return fmt::format(
        "reaches {} m from the origin (its bounds are ({}, {}, {}) to ({}, {}, {})); the walkable "
        "mesh ends {} m from the origin",
        reach, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, kMaxNavCoordinate);
  }
  return {};
}

std::array<glm::vec3, 8> BoxCorners(const Box& box) {
  const glm::quat q = Normalised(box.rotation);
  std::array<glm::vec3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    // Index 5 is binary 101, so it picks +x, -y, +z.
    const glm::vec3 sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
    corners[i] = box.center + q * (sign * box.halfExtents);
  }
  return corners;
}

void BoxBounds(const Box& box, glm::vec3& min, glm::vec3& max) {
  const std::array<glm::vec3, 8> corners = BoxCorners(box);
  min = max = corners[0];
  for (const glm::vec3& c : corners) {
    min = glm::min(min, c);
    max = glm::max(max, c);
  }
}

void AppendBoxTriangles(const Box& box, std::vector<float>& vertices, std::vector<int>& triangles) {
  const std::array<glm::vec3, 8> corners = BoxCorners(box);
  // Read before the corners are appended: with 24 floats already there, this box's corners start
  // at vertex 8.
  const int base = static_cast<int>(vertices.size() / 3);
  for (const glm::vec3& c : corners) vertices.insert(vertices.end(), {c.x, c.y, c.z});
  const glm::quat q = Normalised(box.rotation);
  for (int f = 0; f < 6; ++f) {
    glm::vec3 axis(0.0f);
    // Face 3 gives axis 1 and a positive sign, which is +y, matching the order of kFaces.
    axis[f / 2] = (f % 2) ? 1.0f : -1.0f;
    const glm::vec3 outward = q * axis;
    const int* face = kFaces[f];
    AppendTriangle(corners, outward, face[0], face[1], face[2], base, triangles);
    AppendTriangle(corners, outward, face[0], face[2], face[3], base, triangles);
  }
}

int BoxFootprint(const Box& box, std::array<float, 8 * 3>& outline) {
  const std::array<glm::vec3, 8> corners = BoxCorners(box);
  std::array<glm::vec2, 8> points;
  for (int i = 0; i < 8; ++i) points[i] = {corners[i].x, corners[i].z};
  // The chain needs points ordered by x; breaking ties on the second coordinate also puts
  // coinciding points side by side.
  std::sort(points.begin(), points.end(),
            [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // Andrew's monotone chain: lower hull, then upper hull, dropping collinear points.
  std::array<glm::vec2, 16> hull;
  int n = 0;
  for (int pass = 0; pass < 2; ++pass) {
    // Each pass pops no further back than its own start, so the upper chain cannot eat into the
    // lower one. An upright box projects its corners in coinciding pairs; the zero cross product
    // drops the repeats and 4 points remain.
    const int start = n;
    for (int k = 0; k < 8; ++k) {
      const glm::vec2 p = points[pass == 0 ? k : 7 - k];
      while (n >= start + 2 && Cross2(hull[n - 2], hull[n - 1], p) <= 0.0f) --n;
      hull[n++] = p;
    }
    --n;  // the last point of each chain starts the other
  }
  n = std::min(n, 8);
  for (int i = 0; i < n; ++i) {
    outline[i * 3 + 0] = hull[i].x;
    outline[i * 3 + 1] = 0.0f;
    outline[i * 3 + 2] = hull[i].y;
  }
  return n;
}

}  // namespace cb::nav
