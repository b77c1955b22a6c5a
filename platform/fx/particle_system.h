// ParticleSystem: small effects as particles (a puff of dust, punch stars, "Zzz" over a sleeper,
// confetti), simulated by the engine and drawn by the window as camera-facing billboards.
//
// For: bursts and continuous emission from an object, each particle flying on its own (speed in
// a cone, gravity, drag) and changing size and colour over its life. Not for: collisions, trails,
// meshes or sorting (the window blends them as it likes); no game logic reads a particle.
//
// What it does implicitly. Shown (OnEnable) with `playOnEnable`, once the world's time has
// reached `quietFor`, it plays: `burst` particles at
// once and `rate` per second for `duration` seconds (0: while shown). Each frame's Update ages,
// moves and retires particles and emits what is due; it runs only while the component is active
// and enabled, so a hidden emitter is frozen. Hiding it (OnDisable) clears every particle: shown
// again it starts afresh. Particles live in world space from the moment they are born: moving the
// emitter does not drag them along. Random numbers come from the emitter's own generator (seeded
// from `seed`, else from its object's slot), never from the game's.
//
// Limits: at most maxParticles live at once (clamped to 1..kMaxParticles); what would go past the
// cap is not emitted and is counted in dropped(). The pool is reserved when the emitter first
// wakes, so emitting, living and dying allocate nothing (engine_bench's particle workload proves
// it). Lifetimes are clamped to >= 1 ms.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/random.h"

namespace cb {

// How a billboard is cut out; the window draws each procedurally (no texture).
enum class ParticleShape : uint8_t { Disc, Puff, Star, Square, LetterZ, Spark };

struct Particle {
  glm::vec3 position{0.0f};  // [m] world
  glm::vec3 velocity{0.0f};  // [m/s] world
  float age = 0.0f;          // [s]
  float life = 1.0f;         // [s] it dies when age reaches it
  float spin = 0.0f;         // [deg] the billboard's turn at birth, for the window
  uint8_t tint = 0;          // index into `colors` (0 when it is empty)
};

class ParticleSystem final : public ComponentT<ParticleSystem> {
 public:
  static constexpr std::string_view kTypeName = "ParticleSystem";
  static constexpr int32_t kMaxParticles = 4096;

  // --- scene fields ---
  int32_t maxParticles = 64;       // cap on live particles [Limit: 1..kMaxParticles]
  int32_t burst = 0;               // emitted at once when it plays
  float rate = 0.0f;               // per second while playing [Limit: >= 0]
  float duration = 0.0f;           // [s] of continuous emission after Play; 0: while shown
  bool playOnEnable = true;        // plays each time it is shown
  float quietFor = 0.0f;           // [s] of world time from the start in which being shown does
                                   // not play it (content restored at load appears quietly)
  float lifetime = 1.0f;           // [s]
  float lifetimeSpread = 0.0f;     // 0..1: each life is lifetime × (1 ± this, at random)
  float speed = 1.0f;              // [m/s] at birth
  float speedSpread = 0.0f;        // [m/s] ± at random
  glm::vec3 direction{0, 1, 0};    // the cone's axis, in the object's frame
  float spread = 30.0f;            // [deg] the cone's half angle (180: every way)
  float radius = 0.0f;             // [m] births spread in a ball this big around the object
  glm::vec3 offset{0.0f};          // [m] the births' centre, in the object's frame
  float gravity = 0.0f;            // [m/s²] pulls down (world -Y); negative floats up
  float drag = 0.0f;               // [1/s] slows the flight
  float startSize = 0.2f;          // [m] the billboard's width at birth
  float endSize = 0.2f;            // [m] at death
  glm::vec4 startColor{1.0f};      // linear RGBA at birth
  glm::vec4 endColor{1, 1, 1, 0};  // at death
  std::vector<glm::vec4> colors;   // tints, one picked per particle (empty: white)
  ParticleShape shape = ParticleShape::Disc;
  uint32_t seed = 0;  // 0: from the object's slot

  // --- control (also by name: Play, Stop, Clear) ---
  // Emits the burst and (re)starts continuous emission.
  void Play();
  // Ends emission; live particles fly on.
  void Stop();
  // Emits `count` particles now (up to the cap).
  void Emit(int32_t count);
  // Removes every live particle.
  void Clear();

  // --- reading (the window, tests) ---
  std::span<const Particle> particles() const { return {pool_.data(), live_}; }
  bool playing() const { return playing_; }
  size_t capacity() const { return pool_.capacity(); }
  uint64_t dropped() const { return dropped_; }
  // A particle's size [m] and colour now, from its age.
  float SizeOf(const Particle& p) const;
  glm::vec4 ColorOf(const Particle& p) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Reserve();
  void Spawn();
  void Step(float dt);

  std::vector<Particle> pool_;  // the first live_ entries are alive
  size_t live_ = 0;
  float sincePlay_ = 0.0f;  // [s]
  float owed_ = 0.0f;       // particles due but not yet emitted (a fraction carries over)
  uint64_t dropped_ = 0;
  bool playing_ = false;
  bool seeded_ = false;
  Random random_;
};

}  // namespace cb
