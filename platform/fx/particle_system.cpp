/*
 * Simulates an emitter's particles in one dense array whose first live_ entries are alive: births
 * append at that boundary and deaths pull it back. Play's burst and Update's steady rate both go
 * through Emit, which checks the cap before Spawn takes a slot, so Spawn itself checks nothing.
 * Reserve, run by Awake and Play, must have sized the pool before Emit can produce a particle.
 * Update moves existing particles before emitting, so newborns stay at age 0 until the next frame.
 */
#include "platform/fx/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace cb {

namespace {

constexpr float kMinLife = 1e-3f;

// A unit vector inside the cone of half angle `spread` [deg] around `axis`.
glm::vec3 InCone(const glm::vec3& axis, float spread, Random& random) {
  const float half = glm::radians(std::clamp(spread, 0.0f, 180.0f));
  // Drawing the cosine evenly, not the angle, spreads directions evenly over the cap instead of
  // crowding them around the axis. With a spread of 180, a draw of 0.5 gives 1 - 0.5 * 2 = 0, the
  // equator.
  const float cosTheta = 1.0f - random.Value() * (1.0f - std::cos(half));
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = random.Value() * 2.0f * std::numbers::pi_v<float>;
  const glm::vec3 local(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
  const float length = glm::length(axis);
  const glm::vec3 up = length > 1e-6f ? axis / length : glm::vec3(0, 1, 0);
  // Any frame whose +Y is the axis will do.
  const glm::vec3 side = std::abs(up.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
  const glm::vec3 a = glm::normalize(glm::cross(side, up));
  const glm::vec3 b = glm::cross(up, a);
  return a * local.x + up * local.y + b * local.z;
}

}  // namespace

void ParticleSystem::Reserve() {
  const auto cap = static_cast<size_t>(std::clamp(maxParticles, 1, kMaxParticles));
  if (pool_.capacity() < cap) pool_.reserve(cap);
  if (pool_.size() < cap) pool_.resize(cap);
}

void ParticleSystem::Awake() {
  Reserve();
  if (!seeded_) {
    seeded_ = true;
    random_.Seed(seed != 0 ? seed
                           : (uint64_t{gameObject().slot()} << 32) ^ world().frameCount() ^
                                 0x9e3779b97f4a7c15ull);
  }
}

void ParticleSystem::OnEnable() {
  if (playOnEnable && world().time() >= quietFor) Play();
}

void ParticleSystem::OnDisable() {
  Clear();
  playing_ = false;
}

void ParticleSystem::Play() {
  Reserve();
  playing_ = true;
  sincePlay_ = 0.0f;
  owed_ = 0.0f;
  Emit(burst);
}

void ParticleSystem::Stop() {
  playing_ = false;
}

void ParticleSystem::Clear() {
  live_ = 0;
}

void ParticleSystem::Emit(int32_t count) {
  // The pool's size keeps Spawn's index valid: a maxParticles raised while running counts only
  // once Reserve has grown the pool, while a lowered one applies at once.
  const size_t cap = std::min(pool_.size(), static_cast<size_t>(kMaxParticles));
  for (int32_t i = 0; i < count; ++i) {
    if (live_ >= std::min(cap, static_cast<size_t>(std::max(maxParticles, 1)))) {
      dropped_ += static_cast<uint64_t>(count - i);
      return;
    }
    Spawn();
  }
}

void ParticleSystem::Spawn() {
  const Transform& t = transform();
  const glm::quat turn = t.rotation();
  Particle& p = pool_[live_++];
  glm::vec3 at = offset;
  // The cube root makes births even by volume: a draw of 0.125 lands at half the radius, within
  // which lies an eighth of the ball.
  if (radius > 0.0f) at += InCone({0, 1, 0}, 180.0f, random_) * radius * std::cbrt(random_.Value());
  p.position = t.position() + turn * at;
  const float v = speed + speedSpread * (2.0f * random_.Value() - 1.0f);
  p.velocity = turn * InCone(direction, spread, random_) * v;
  p.age = 0.0f;
  const float jitter = std::clamp(lifetimeSpread, 0.0f, 1.0f) * (2.0f * random_.Value() - 1.0f);
  // The floor keeps life above zero, since SizeOf and ColorOf divide by it.
  p.life = std::max(kMinLife, lifetime * (1.0f + jitter));
  p.spin = random_.Value() * 360.0f;
  p.tint = colors.empty() ? 0
                          : static_cast<uint8_t>(random_.Range(
                                0, static_cast<int>(std::min<size_t>(colors.size(), 255))));
}

void ParticleSystem::Step(float dt) {
  // Exponential decay makes this factor independent of frame length: two half steps multiply to
  // the same as one whole step.
  const float slow = drag > 0.0f ? std::exp(-drag * dt) : 1.0f;
  for (size_t i = 0; i < live_;) {
    Particle& p = pool_[i];
    p.age += dt;
    if (p.age >= p.life) {
      p = pool_[--live_];  // the last live one takes its place
      // The index stays put because the particle moved into this slot has not been stepped yet.
      continue;
    }
    p.velocity.y -= gravity * dt;
    p.velocity *= slow;
    p.position += p.velocity * dt;
    ++i;
  }
}

void ParticleSystem::Update() {
  const float dt = world().deltaTime();
  Step(dt);
  if (!playing_) return;
  sincePlay_ += dt;
  if (duration > 0.0f && sincePlay_ > duration) {
    playing_ = false;
    return;
  }
  if (rate <= 0.0f || !std::isfinite(rate)) return;
  owed_ += rate * dt;
  // The fraction carries over: at rate 30 with frames of 0.02 s, 0.6 owed emits none, then 1.2
  // emits one and leaves 0.2.
  const auto due = static_cast<int32_t>(std::min(owed_, static_cast<float>(kMaxParticles)));
  owed_ -= static_cast<float>(due);
  Emit(due);
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
  return startSize + (endSize - startSize) * t;
}

glm::vec4 ParticleSystem::ColorOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
  const glm::vec4 c = startColor + (endColor - startColor) * t;
  return p.tint < colors.size() ? c * colors[p.tint] : c;
}

}  // namespace cb
