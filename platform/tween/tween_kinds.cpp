// The kinds of tween: what each reads at its first step and writes at every step.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/tween/tween_system.h"

namespace cb {

namespace {

constexpr float kPi = 3.14159265358979f;

glm::vec3 Xyz(const glm::vec4& v) {
  return glm::vec3(v);
}
glm::vec4 Quat4(const glm::quat& q) {
  return glm::vec4(q.x, q.y, q.z, q.w);
}
glm::quat QuatOf(const glm::vec4& v) {
  return glm::quat(v.w, v.x, v.y, v.z);
}
glm::vec3 Snapped(const glm::vec3& p, bool snap) {
  return snap ? glm::round(p) : p;
}

bool IsLocal(TweenKind kind) {
  return kind == TweenKind::LocalMove || kind == TweenKind::LocalJump ||
         kind == TweenKind::LocalRotate;
}

// --- start values ---

glm::vec3 CurrentPosition(const TweenData& t, const Transform& tr) {
  return IsLocal(t.kind) ? tr.localPosition() : tr.position();
}
glm::quat CurrentRotation(const TweenData& t, const Transform& tr) {
  return IsLocal(t.kind) ? tr.localRotation() : tr.rotation();
}

void BeginRotation(TweenData& t, const Transform& tr) {
  const glm::vec3 startEuler = t.hasFrom ? t.from : EulerFromQuat(CurrentRotation(t, tr));
  const glm::vec3 endEuler = t.relative ? startEuler + t.to : t.to;
  if (t.beyond360) {
    t.a = glm::vec4(startEuler, 0.0f);
    t.b = glm::vec4(endEuler, 0.0f);
    return;
  }
  const glm::quat q0 = t.hasFrom ? QuatFromEuler(t.from) : CurrentRotation(t, tr);
  t.a = Quat4(q0);
  t.b = Quat4(QuatFromEuler(endEuler));
}

// --- paths ---

// Hops of a jump: each rises `power` above the straight line and comes back down, along a
// parabola over its share of the progress.
glm::vec3 JumpPoint(const TweenData& t, float e) {
  glm::vec3 p = glm::mix(Xyz(t.a), Xyz(t.b), e);
  const float hops = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(std::max(t.count, 1));
  const float u = hops - std::floor(hops);
  p.y += t.power * 4.0f * u * (1.0f - u);
  return p;
}

// A punch: `vibrato` swings a second (at least one), out along the punch and back past the start
// by `elasticity` of that, shrinking linearly to nothing at the end.
glm::vec3 PunchOffset(const TweenData& t, float e) {
  e = std::clamp(e, 0.0f, 1.0f);
  const float swings = std::max(1.0f, std::round(static_cast<float>(t.count) * t.duration));
  float s = std::sin(2.0f * kPi * swings * e);
  if (s < 0.0f) s *= t.power;
  return t.to * (s * (1.0f - e));
}

// A small hash for shake directions: the same seed gives the same shake at any frame rate.
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}
float Unit(uint32_t seed, uint32_t k) {  // [0, 1)
  return static_cast<float>(Mix(seed ^ Mix(k)) >> 8) * (1.0f / 16777216.0f);
}

glm::vec3 RandomDirection(uint32_t seed, uint32_t k) {
  const float z = 2.0f * Unit(seed, 2 * k) - 1.0f;
  const float phi = 2.0f * kPi * Unit(seed, 2 * k + 1);
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return glm::vec3(r * std::cos(phi), z, r * std::sin(phi));
}

// The opposite of `d`, turned by up to `randomness` degrees about a random axis across it.
glm::vec3 NextShakeDirection(const glm::vec3& d, float randomness, uint32_t seed, uint32_t k) {
  const glm::vec3 helper = std::abs(d.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  const glm::vec3 across = glm::normalize(glm::cross(d, helper));
  const glm::quat spin = glm::angleAxis(2.0f * kPi * Unit(seed, 1000 + 2 * k), d);
  const float angle = glm::radians(randomness) * (2.0f * Unit(seed, 1001 + 2 * k) - 1.0f);
  return glm::angleAxis(angle, spin * across) * -d;
}

// Waypoints 0 and n are the start; waypoint k in between lies along the k-th direction, at full
// strength, or fading linearly towards the end.
glm::vec3 ShakeOffset(const TweenData& t, float e) {
  const float perSecond = static_cast<float>(t.count) * t.duration;
  const int n = std::max(2, static_cast<int>(std::lround(perSecond)));
  const float x = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(n);
  const int k = std::min(static_cast<int>(x), n - 1);
  glm::vec3 dir = RandomDirection(t.seed, 0);
  glm::vec3 here(0.0f), next(0.0f);  // waypoints k and k + 1
  for (int i = 1; i <= k + 1 && i < n; ++i) {
    if (i > 1) dir = NextShakeDirection(dir, t.randomness, t.seed, static_cast<uint32_t>(i));
    const float fade = t.fadeOut ? static_cast<float>(n - i) / static_cast<float>(n) : 1.0f;
    (i == k ? here : next) = dir * (t.power * fade);
  }
  return glm::mix(here, next, x - static_cast<float>(k));
}

void WritePosition(const TweenData& t, Transform& tr, const glm::vec3& p) {
  if (IsLocal(t.kind) || t.kind == TweenKind::Shake) {
    tr.SetLocalPosition(p);
  } else {
    tr.SetPosition(p);
  }
}

void WriteRotation(const TweenData& t, Transform& tr, float e, bool done) {
  glm::quat q;
  if (t.beyond360) {
    q = QuatFromEuler(done ? Xyz(t.b) : glm::mix(Xyz(t.a), Xyz(t.b), e));
  } else if (done) {
    q = QuatOf(t.b);
  } else {
    q = glm::slerp(QuatOf(t.a), QuatOf(t.b), e);  // glm takes the short way round
  }
  if (IsLocal(t.kind)) {
    tr.SetLocalRotation(q);
  } else {
    tr.SetRotation(q);
  }
}

}  // namespace

void BeginTween(TweenData& t, GameObject& target) {
  Transform& tr = target.transform();
  switch (t.kind) {
    case TweenKind::Move:
    case TweenKind::LocalMove:
    case TweenKind::Jump:
    case TweenKind::LocalJump: {
      const glm::vec3 start = t.hasFrom ? t.from : CurrentPosition(t, tr);
      t.a = glm::vec4(start, 0.0f);
      t.b = glm::vec4(t.relative ? start + t.to : t.to, 0.0f);
      break;
    }
    case TweenKind::Rotate:
    case TweenKind::LocalRotate:
      BeginRotation(t, tr);
      break;
    case TweenKind::Scale: {
      const glm::vec3 start = t.hasFrom ? t.from : tr.localScale();
      t.a = glm::vec4(start, 0.0f);
      t.b = glm::vec4(t.relative ? start + t.to : t.to, 0.0f);
      break;
    }
    case TweenKind::PunchScale:
      t.a = t.b = glm::vec4(t.hasFrom ? t.from : tr.localScale(), 0.0f);
      break;
    case TweenKind::Shake:
      t.a = t.b = glm::vec4(t.hasFrom ? t.from : tr.localPosition(), 0.0f);
      break;
    case TweenKind::Value:
      break;
  }
}

void ApplyTween(TweenData& t, GameObject& target, float e, bool done) {
  Transform& tr = target.transform();
  switch (t.kind) {
    case TweenKind::Move:
    case TweenKind::LocalMove:
      WritePosition(t, tr, done ? Xyz(t.b) : glm::mix(Xyz(t.a), Xyz(t.b), e));
      break;
    case TweenKind::Jump:
    case TweenKind::LocalJump:
      WritePosition(t, tr, done ? Xyz(t.b) : Snapped(JumpPoint(t, e), t.snap));
      break;
    case TweenKind::Rotate:
    case TweenKind::LocalRotate:
      WriteRotation(t, tr, e, done);
      break;
    case TweenKind::Scale:
      tr.SetLocalScale(done ? Xyz(t.b) : glm::mix(Xyz(t.a), Xyz(t.b), e));
      break;
    case TweenKind::PunchScale:
      tr.SetLocalScale(done ? Xyz(t.b) : Xyz(t.a) + PunchOffset(t, e));
      break;
    case TweenKind::Shake:
      WritePosition(t, tr, done ? Xyz(t.b) : Snapped(Xyz(t.a) + ShakeOffset(t, e), t.snap));
      break;
    case TweenKind::Value:
      break;
  }
}

void WriteTweenFrom(const TweenData& t, GameObject& target) {
  Transform& tr = target.transform();
  switch (t.kind) {
    case TweenKind::Move:
    case TweenKind::LocalMove:
    case TweenKind::Jump:
    case TweenKind::LocalJump:
    case TweenKind::Shake:
      WritePosition(t, tr, t.from);
      break;
    case TweenKind::Rotate:
    case TweenKind::LocalRotate:
      if (IsLocal(t.kind)) {
        tr.SetLocalEulerAngles(t.from);
      } else {
        tr.SetEulerAngles(t.from);
      }
      break;
    case TweenKind::Scale:
    case TweenKind::PunchScale:
      tr.SetLocalScale(t.from);
      break;
    case TweenKind::Value:
      break;
  }
}

}  // namespace cb
