#include "platform/physics/shapes.h"

#include <algorithm>
#include <cmath>

namespace cb {

namespace {

constexpr float kParallelEpsilon = 1e-6f;

float Square(float x) {
  return x * x;
}

// Sorts a handful of floats in place (the breakpoints of a segment against a box).
void SortSmall(float* values, int count) {
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && values[j] < values[j - 1]; --j) std::swap(values[j], values[j - 1]);
}

// The squared distance from p0 + t*d to the box [-h, h], in the box's own frame.
float LocalBoxDistanceSq(const glm::vec3& p0, const glm::vec3& d, const glm::vec3& h, float t) {
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float p = p0[i] + t * d[i];
    const float outside = std::abs(p) - h[i];
    if (outside > 0.0f) sum += Square(outside);
  }
  return sum;
}

// On [t0, t1] each axis is either inside its slab or beyond one face for the whole interval, so
// the squared distance is one quadratic there; its minimum is found in closed form.
float IntervalMinimum(const glm::vec3& p0, const glm::vec3& d, const glm::vec3& h, float t0,
                      float t1) {
  const float mid = 0.5f * (t0 + t1);
  float num = 0.0f;
  float den = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float p = p0[i] + mid * d[i];
    if (p > h[i]) {
      num += d[i] * (p0[i] - h[i]);
      den += d[i] * d[i];
    } else if (p < -h[i]) {
      num += d[i] * (p0[i] + h[i]);
      den += d[i] * d[i];
    }
  }
  const float t = den > 0.0f ? std::clamp(-num / den, t0, t1) : t0;
  return LocalBoxDistanceSq(p0, d, h, t);
}

}  // namespace

// --- shapes ---

WorldShape WorldShape::Sphere(const glm::vec3& center, float radius) {
  WorldShape s;
  s.kind = ColliderShape::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

WorldShape WorldShape::Box(const glm::vec3& center, const glm::mat3& axes,
                           const glm::vec3& halfExtents) {
  WorldShape s;
  s.kind = ColliderShape::Box;
  s.center = center;
  s.axes = axes;
  s.halfExtents = halfExtents;
  return s;
}

WorldShape WorldShape::Capsule(const glm::vec3& a, const glm::vec3& b, float radius) {
  WorldShape s;
  s.kind = ColliderShape::Capsule;
  s.center = 0.5f * (a + b);
  s.radius = radius;
  const glm::vec3 ab = b - a;
  const float length = glm::length(ab);
  s.halfSegment = 0.5f * length;
  if (length > 0.0f) {
    // Only column 1 is read for a capsule; the others are kept orthonormal for tidiness.
    const glm::vec3 y = ab / length;
    const glm::vec3 helper = std::abs(y.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    const glm::vec3 z = glm::normalize(glm::cross(helper, y));
    s.axes = glm::mat3(glm::cross(y, z), y, z);
  }
  return s;
}

glm::vec3 WorldShape::SegmentStart() const {
  return kind == ColliderShape::Capsule ? center - axes[1] * halfSegment : center;
}

glm::vec3 WorldShape::SegmentEnd() const {
  return kind == ColliderShape::Capsule ? center + axes[1] * halfSegment : center;
}

Aabb WorldShape::Bounds() const {
  if (kind == ColliderShape::Box) {
    glm::vec3 reach(0.0f);
    for (int i = 0; i < 3; ++i) reach += glm::abs(axes[i]) * halfExtents[i];
    return {center - reach, center + reach};
  }
  const glm::vec3 a = SegmentStart();
  const glm::vec3 b = SegmentEnd();
  return {glm::min(a, b) - glm::vec3(radius), glm::max(a, b) + glm::vec3(radius)};
}

// --- distances ---

float PointSegmentDistanceSq(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  const glm::vec3 d = p - (a + t * ab);
  return glm::dot(d, d);
}

float SegmentSegmentDistanceSq(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                               const glm::vec3& q2) {
  const glm::vec3 d1 = q1 - p1;
  const glm::vec3 d2 = q2 - p2;
  const glm::vec3 r = p1 - p2;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  if (a <= 0.0f) return PointSegmentDistanceSq(p1, p2, q2);
  if (e <= 0.0f) return PointSegmentDistanceSq(p2, p1, q1);
  const float b = glm::dot(d1, d2);
  const float c = glm::dot(d1, r);
  const float denom = a * e - b * b;
  // Parallel segments: any start on the first one works, the clamps below find the rest.
  float s = denom > kParallelEpsilon * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0;
  float t = (b * s + f) / e;
  if (t < 0.0f) {
    t = 0.0f;
    s = std::clamp(-c / a, 0.0f, 1.0f);
  } else if (t > 1.0f) {
    t = 1.0f;
    s = std::clamp((b - c) / a, 0.0f, 1.0f);
  }
  const glm::vec3 gap = (p1 + d1 * s) - (p2 + d2 * t);
  return glm::dot(gap, gap);
}

float SegmentBoxDistanceSq(const glm::vec3& a, const glm::vec3& b, const WorldShape& box) {
  // In the box's frame the squared distance along the segment is convex and piecewise quadratic,
  // with breaks where the segment crosses a face plane; minimise each piece exactly.
  const glm::mat3 toLocal = glm::transpose(box.axes);
  const glm::vec3 p0 = toLocal * (a - box.center);
  const glm::vec3 d = toLocal * (b - a);
  const glm::vec3& h = box.halfExtents;
  float breaks[8] = {0.0f, 1.0f};
  int count = 2;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) continue;
    for (const float face : {-h[i], h[i]}) {
      const float t = (face - p0[i]) / d[i];
      if (t > 0.0f && t < 1.0f) breaks[count++] = t;
    }
  }
  SortSmall(breaks, count);
  float best = LocalBoxDistanceSq(p0, d, h, 0.0f);
  for (int i = 0; i + 1 < count && best > 0.0f; ++i)
    best = std::min(best, IntervalMinimum(p0, d, h, breaks[i], breaks[i + 1]));
  return best;
}

// --- overlap tests ---

bool BoxesOverlap(const WorldShape& a, const WorldShape& b) {
  float r[3][3];
  float absR[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axes[i], b.axes[j]);
      // The epsilon keeps near-parallel edge pairs from producing a null cross axis.
      absR[i][j] = std::abs(r[i][j]) + kParallelEpsilon;
    }
  }
  const glm::vec3 offset = b.center - a.center;
  const glm::vec3 t(glm::dot(offset, a.axes[0]), glm::dot(offset, a.axes[1]),
                    glm::dot(offset, a.axes[2]));
  const glm::vec3& ha = a.halfExtents;
  const glm::vec3& hb = b.halfExtents;
  for (int i = 0; i < 3; ++i) {
    const float rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
    if (std::abs(t[i]) > ha[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
    const float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(dist) > ra + hb[j]) return false;
  }
  // The nine axes a_i x b_j.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      const float ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
      const float rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
      const float dist = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::abs(dist) > ra + rb) return false;
    }
  }
  return true;
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
  const bool aBox = a.kind == ColliderShape::Box;
  const bool bBox = b.kind == ColliderShape::Box;
  if (aBox && bBox) return BoxesOverlap(a, b);
  if (aBox || bBox) {
    const WorldShape& box = aBox ? a : b;
    const WorldShape& round = aBox ? b : a;
    return SegmentBoxDistanceSq(round.SegmentStart(), round.SegmentEnd(), box) <=
           Square(round.radius);
  }
  return SegmentSegmentDistanceSq(a.SegmentStart(), a.SegmentEnd(), b.SegmentStart(),
                                  b.SegmentEnd()) <= Square(a.radius + b.radius);
}

bool ShapeContains(const WorldShape& shape, const glm::vec3& point) {
  if (shape.kind == ColliderShape::Box) return SegmentBoxDistanceSq(point, point, shape) <= 0.0f;
  return PointSegmentDistanceSq(point, shape.SegmentStart(), shape.SegmentEnd()) <=
         Square(shape.radius);
}

}  // namespace cb
