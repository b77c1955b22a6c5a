#include "app/window/meshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cb::window {

namespace {

// A point of a shape's outline in the XY half-plane, before it is turned about Y: `r` is the
// distance from the axis as a fraction of the shape's radius, `y` the height [m], `n` the
// outline's normal in those same (r, y) units. A point with `breaks` starts a new piece of the
// outline (a sharp edge: the same place with another normal).
struct OutlinePoint {
  float r;
  float y;
  glm::vec2 n;
  bool breaks = false;
};

float Extent(float v) {
  return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}

class Builder {
 public:
  explicit Builder(MeshData& out) : out_(out) {}

  uint32_t Add(glm::vec3 p, glm::vec3 n) {
    const float length = glm::length(n);
    out_.vertices.push_back({p, length > 0.0f ? n / length : glm::vec3(0, 1, 0)});
    return static_cast<uint32_t>(out_.vertices.size() - 1);
  }

  // Winds the triangle so that it faces the way its vertices' normals point: the outline's
  // direction then never decides which side is out.
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    const auto& v = out_.vertices;
    const glm::vec3 face = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
    if (glm::dot(face, v[a].normal + v[b].normal + v[c].normal) < 0.0f) std::swap(b, c);
    out_.indices.insert(out_.indices.end(), {a, b, c});
  }

 private:
  MeshData& out_;
};

void Box(glm::vec3 size, MeshData& out) {
  Builder b(out);
  const glm::vec3 h = size * 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 n(0.0f), u(0.0f), v(0.0f);
      n[axis] = sign;
      u[(axis + 1) % 3] = 1.0f;
      v[(axis + 2) % 3] = 1.0f;
      const glm::vec3 c = n * h;
      const glm::vec3 du = u * h, dv = v * h;
      const uint32_t i0 = b.Add(c - du - dv, n), i1 = b.Add(c + du - dv, n);
      const uint32_t i2 = b.Add(c + du + dv, n), i3 = b.Add(c - du + dv, n);
      b.Triangle(i0, i1, i2);
      b.Triangle(i0, i2, i3);
    }
  }
}

void Plane(glm::vec3 size, MeshData& out) {
  Builder b(out);
  const float x = size.x * 0.5f, z = size.z * 0.5f;
  const glm::vec3 up(0, 1, 0);
  const uint32_t i0 = b.Add({-x, 0, -z}, up), i1 = b.Add({x, 0, -z}, up);
  const uint32_t i2 = b.Add({x, 0, z}, up), i3 = b.Add({-x, 0, z}, up);
  b.Triangle(i0, i1, i2);
  b.Triangle(i0, i2, i3);
}

// Turns the outline about Y. x and z radii may differ (an elliptic section); normals follow the
// stretch (the inverse transpose of the scaling).
void Lathe(const std::vector<OutlinePoint>& outline, float rx, float rz, MeshData& out) {
  Builder b(out);
  const float sx = std::max(rx, 1e-4f), sz = std::max(rz, 1e-4f);
  auto vertex = [&](const OutlinePoint& p, int j) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(j) / kMeshSegments;
    const float c = std::cos(a), s = std::sin(a);
    return b.Add({p.r * rx * c, p.y, p.r * rz * s}, {p.n.x * c / sx, p.n.y, p.n.x * s / sz});
  };
  for (size_t k = 0; k + 1 < outline.size(); ++k) {
    const OutlinePoint& p = outline[k];
    const OutlinePoint& q = outline[k + 1];
    if (q.breaks) continue;
    for (int j = 0; j < kMeshSegments; ++j) {
      const uint32_t p0 = vertex(p, j), p1 = vertex(p, j + 1);
      const uint32_t q0 = vertex(q, j), q1 = vertex(q, j + 1);
      // A piece that ends on the axis is a fan: its quads would have a zero-length side.
      if (p.r > 0.0f) b.Triangle(p0, p1, q1);
      if (q.r > 0.0f) b.Triangle(p0, q1, q0);
    }
  }
}

// Part of an ellipse's outline from angle `from` to `to` [radians, -pi/2 is the bottom pole],
// centred at height `yc` with vertical radius `ry`. Points on a pole sit exactly on the axis.
void Arc(std::vector<OutlinePoint>& outline, float yc, float ry, float from, float to, int steps,
         bool breaks = false) {
  constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
  for (int i = 0; i <= steps; ++i) {
    const float phi = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
    const bool pole = std::abs(std::abs(phi) - kHalfPi) < 1e-6f;
    outline.push_back({pole ? 0.0f : std::cos(phi),
                       yc + ry * std::sin(phi),
                       {std::cos(phi), std::sin(phi) / std::max(ry, 1e-4f)},
                       breaks && i == 0});
  }
}

void Sphere(glm::vec3 size, MeshData& out) {
  constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
  std::vector<OutlinePoint> outline;
  Arc(outline, 0.0f, size.y * 0.5f, -kHalfPi, kHalfPi, kMeshRings);
  Lathe(outline, size.x * 0.5f, size.z * 0.5f, out);
}

void Capsule(glm::vec3 size, MeshData& out) {
  constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
  const float rx = size.x * 0.5f, rz = size.z * 0.5f, half = size.y * 0.5f;
  const float cap = std::min({rx, rz, half});
  std::vector<OutlinePoint> outline;
  Arc(outline, -(half - cap), cap, -kHalfPi, 0.0f, kMeshRings / 2);
  // With no straight part between the caps, the two would meet in a band of zero height.
  Arc(outline, half - cap, cap, 0.0f, kHalfPi, kMeshRings / 2, half - cap <= 1e-6f);
  Lathe(outline, rx, rz, out);
}

void Cylinder(glm::vec3 size, MeshData& out) {
  const float h = size.y * 0.5f;
  const std::vector<OutlinePoint> outline = {
      {0, -h, {0, -1}}, {1, -h, {0, -1}},     {1, -h, {1, 0}, true},
      {1, h, {1, 0}},   {1, h, {0, 1}, true}, {0, h, {0, 1}},
  };
  Lathe(outline, size.x * 0.5f, size.z * 0.5f, out);
}

void Cone(glm::vec3 size, MeshData& out) {
  const float h = size.y * 0.5f;
  // The side's normal in outline units: perpendicular to the slope from (1, -h) to (0, h).
  const glm::vec2 side = glm::normalize(glm::vec2(size.y, 1.0f) + glm::vec2(1e-6f, 0.0f));
  const std::vector<OutlinePoint> outline = {
      {0, -h, {0, -1}},
      {1, -h, {0, -1}},
      {1, -h, side, true},
      {0, h, side},
  };
  Lathe(outline, size.x * 0.5f, size.z * 0.5f, out);
}

}  // namespace

MeshData BuildMesh(MeshShape shape, glm::vec3 size) {
  size = {Extent(size.x), Extent(size.y), Extent(size.z)};
  MeshData out;
  switch (shape) {
    case MeshShape::Box:
      Box(size, out);
      break;
    case MeshShape::Sphere:
      Sphere(size, out);
      break;
    case MeshShape::Capsule:
      Capsule(size, out);
      break;
    case MeshShape::Cylinder:
      Cylinder(size, out);
      break;
    case MeshShape::Cone:
      Cone(size, out);
      break;
    case MeshShape::Plane:
      Plane(size, out);
      break;
  }
  return out;
}

}  // namespace cb::window
