// The particle system: bursts and continuous emission, lifetimes, the cap, the pool that never
// grows once reserved, flight (speed in a cone, gravity), size and colour over life, and the
// emitter written in a scene.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/fx/particle_system.h"
#include "platform/meta/material.h"
#include "platform/scene/scene.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

// A power of two, so ages add up exactly.
constexpr float kFrame = 1.0f / 64.0f;

// Each test gets its own World, builds its emitters through Emitter and moves time with Frames.
// One frame is 1/64 s, so a frame count over 64 is the exact time passed and the counts below need
// no tolerance.
class ParticleTest : public ::testing::Test {
 protected:
  // An emitter that plays when shown; `set` fills its fields first (the object wakes after).
  template <class F>
  ParticleSystem& Emitter(F&& set) {
    GameObject& o = world.CreateObject("Fx");
    // Switched off before the component is added: on an active object the burst would come out
    // with the default fields, before `set` had run.
    o.SetActive(false);
    ParticleSystem& ps = o.AddComponent<ParticleSystem>();
    // A fixed seed makes each run repeat the same random choices. It comes before `set`, so a test
    // can still give its own.
    ps.seed = 7;
    set(ps);
    o.SetActive(true);
    return ps;
  }
  void Frames(int n) { test::StepFrames(world, n, kFrame); }

  World world;
};

TEST_F(ParticleTest, ABurstLivesItsLifetimeAndThenIsGone) {
  ParticleSystem& ps = Emitter([](ParticleSystem& p) {
    p.burst = 10;
    p.lifetime = 0.5f;
  });
  EXPECT_EQ(ps.particles().size(), 10u) << "the burst comes out as it is shown";
  Frames(31);  // 31/64 s: not yet half a second
  EXPECT_EQ(ps.particles().size(), 10u);
  // The 32nd frame brings the age to exactly 32/64 = 0.5 s, so a particle goes when its age
  // reaches its lifetime, not one frame later.
  Frames(1);
  EXPECT_EQ(ps.particles().size(), 0u) << "all gone at 0.5 s";
  EXPECT_TRUE(ps.playing()) << "no duration: it plays on while shown (with nothing to emit)";
}

TEST_F(ParticleTest, ContinuousEmissionFollowsTheRateAndTheDuration) {
  ParticleSystem& ps = Emitter([](ParticleSystem& p) {
    // 16 per second is one particle every four frames. The 10 s lifetime outlasts the 128 frames
    // of this test, so none die and the size is the number emitted so far.
    p.rate = 16.0f;
    p.lifetime = 10.0f;
    p.duration = 1.0f;
  });
  Frames(32);
  EXPECT_EQ(ps.particles().size(), 8u) << "16 per second for half a second";
  // This runs to 96/64 = 1.5 s, but only the first second emits: 16 particles, where an endless
  // emitter would have 24.
  Frames(64);
  EXPECT_EQ(ps.particles().size(), 16u) << "emission ends after the duration";
  EXPECT_FALSE(ps.playing());
  ps.Play();
  // 16 frames are a quarter of a second, so 4 more join the 16 still alive: Play restarts the
  // emission clock without clearing what flies.
  Frames(16);
  EXPECT_EQ(ps.particles().size(), 20u) << "Play starts it over";
  ps.Stop();
  Frames(16);
  EXPECT_EQ(ps.particles().size(), 20u) << "Stop keeps the live ones";
}

TEST_F(ParticleTest, TheCapHoldsAndThePoolNeverGrows) {
  ParticleSystem& ps = Emitter([](ParticleSystem& p) {
    p.maxParticles = 12;
    // 640 per second is 10 a frame, or 160 over one lifetime, so emission presses against the cap
    // of 12 for the whole run.
    p.rate = 640.0f;
    p.burst = 20;
    p.lifetime = 0.25f;
  });
  EXPECT_EQ(ps.particles().size(), 12u);
  EXPECT_EQ(ps.dropped(), 8u) << "what would pass the cap is counted, not emitted";
  const size_t capacity = ps.capacity();
  // The address is watched as well as the capacity: a pool reallocated at the same size would pass
  // the capacity check alone.
  const Particle* pool = ps.particles().data();
  for (int i = 0; i < 200; ++i) {
    Frames(1);
    EXPECT_LE(ps.particles().size(), 12u);
    ASSERT_EQ(ps.capacity(), capacity);
    ASSERT_EQ(ps.particles().data(), pool) << "the same pool, reused";
  }
  EXPECT_EQ(ps.particles().size(), 12u) << "dying ones make room for new ones";
  for (const Particle& p : ps.particles()) EXPECT_LT(p.age, p.life);
}

TEST_F(ParticleTest, HidingClearsAndShowingAgainPlaysAfresh) {
  ParticleSystem& ps = Emitter([](ParticleSystem& p) {
    p.burst = 5;
    p.lifetime = 5.0f;
  });
  Frames(4);
  // Hiding empties the list at once, with no frame in between. The 5 s lifetime rules out age as
  // the cause.
  ps.gameObject().SetActive(false);
  EXPECT_EQ(ps.particles().size(), 0u);
  Frames(4);
  ps.gameObject().SetActive(true);
  EXPECT_EQ(ps.particles().size(), 5u);
  // An age of zero shows these are new; particles kept from before the hiding would be at least
  // 4/64 s old.
  for (const Particle& p : ps.particles()) EXPECT_EQ(p.age, 0.0f);
  // Not playing on show: nothing comes out until Play.
  ParticleSystem& quiet = Emitter([](ParticleSystem& p) {
    p.burst = 5;
    p.playOnEnable = false;
  });
  EXPECT_EQ(quiet.particles().size(), 0u);
  quiet.Play();
  EXPECT_EQ(quiet.particles().size(), 5u);
  // Quiet for the first second of the world: shown then (content restored at load), it waits.
  ParticleSystem& later = Emitter([](ParticleSystem& p) {
    p.burst = 5;
    p.quietFor = 1.0f;
  });
  EXPECT_EQ(later.particles().size(), 0u);
  // 8 frames had passed before, so this reaches 72/64 = 1.125 s of world time, past the quiet
  // second. Switching the object off and on then counts as a new showing, which emits.
  Frames(64);
  later.gameObject().SetActive(false);
  later.gameObject().SetActive(true);
  EXPECT_EQ(later.particles().size(), 5u);
}

TEST_F(ParticleTest, ParticlesFlyInTheirConeUnderGravityInWorldSpace) {
  ParticleSystem& ps = Emitter([](ParticleSystem& p) {
    p.burst = 50;
    p.lifetime = 2.0f;
    p.speed = 4.0f;
    p.direction = {1, 0, 0};
    p.spread = 20.0f;
    p.gravity = 9.8f;
    // Placed while the object is still off, so the burst that comes on waking starts from here.
    p.gameObject().transform().SetPosition({0, 5, 0});
  });
  for (const Particle& p : ps.particles()) {
    EXPECT_NEAR(glm::length(p.velocity), 4.0f, 1e-4f);
    // The cosine falls as the angle grows, so a direction within 20 degrees of +x has an x part of
    // at least cos 20°, about 0.94. The small slack covers rounding.
    EXPECT_GT(p.velocity.x / 4.0f, std::cos(glm::radians(20.0f)) - 1e-4f) << "inside the cone";
    EXPECT_EQ(p.position, glm::vec3(0, 5, 0));
  }
  // The starting vertical speeds, kept by index. The indices still match after the flight because
  // no particle dies within 0.5 s of its 2 s life.
  std::vector<float> rise;
  for (const Particle& p : ps.particles()) rise.push_back(p.velocity.y);
  ps.transform().SetPosition({100, 0, 0});
  Frames(32);
  for (size_t i = 0; i < ps.particles().size(); ++i) {
    const Particle& p = ps.particles()[i];
    // At speed 4 a particle covers at most 2 along x in half a second; one that followed the
    // emitter would be near 100.
    EXPECT_LT(p.position.x, 3.0f) << "moving the emitter leaves its particles where they fly";
    EXPECT_NEAR(p.velocity.y, rise[i] - 9.8f * 0.5f, 1e-3f) << "gravity pulls them down";
    // Even the steepest particle starts upward at only 4 · sin 20°, about 1.37, and so gains under
    // 0.7 in height while gravity takes about 1.2.
    EXPECT_LT(p.position.y, 5.0f);
  }
}

TEST_F(ParticleTest, SizeAndColourFollowTheLife) {
  ParticleSystem& ps = Emitter([](ParticleSystem& p) {
    p.burst = 1;
    p.lifetime = 1.0f;
    p.startSize = 0.2f;
    p.endSize = 1.0f;
    p.startColor = {1, 1, 1, 1};
    p.endColor = {1, 0, 0, 0};
    // With a single entry the tint is the same whichever one is picked.
    p.colors = {{0, 1, 0, 1}};
  });
  Frames(32);
  const Particle& p = ps.particles()[0];
  // Half way through the life the size is 0.2 + 0.5 · (1.0 - 0.2) = 0.6. The colour is (1, 0.5,
  // 0.5, 0.5) there, and times the green tint it gives (0, 0.5, 0, 0.5).
  EXPECT_FLOAT_EQ(ps.SizeOf(p), 0.6f);
  const glm::vec4 c = ps.ColorOf(p);
  EXPECT_FLOAT_EQ(c.r, 0.0f) << "tinted green";
  EXPECT_FLOAT_EQ(c.g, 0.5f);
  EXPECT_FLOAT_EQ(c.a, 0.5f);
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticles) {
  auto make = [this] {
    // Returns a pointer because a plain `auto` return would drop the reference and copy the
    // component. Both emitters live in one world, so they match only if each draws from its own
    // seeded sequence.
    return &Emitter([](ParticleSystem& p) {
      p.burst = 8;
      p.spread = 90.0f;
      p.radius = 1.0f;
    });
  };
  const ParticleSystem* a = make();
  const ParticleSystem* b = make();
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(a->particles()[i].velocity, b->particles()[i].velocity);
}

TEST(ParticleSceneTest, AnEmitterIsWrittenInTheScene) {
  // The loader finds ParticleSystem and its fields by name, so the types must be registered before
  // a scene is read.
  RegisterBuiltinTypes();
  World world;
  MaterialLibrary materials;
  const SceneLoad load = LoadScene(world, materials, R"(
objects:
  - name: Dust
    components:
      ParticleSystem:
        burst: 6
        maxParticles: 6
        lifetime: 0.4
        shape: puff
        startColor: "#c0a080"
        colors: ["#ffffff", [1, 0.5, 0, 1]]
)",
                                   "dust.yaml");
  ASSERT_TRUE(load.ok()) << load.Message();
  test::StepFrames(world, 1);
  const auto* ps = world.Find("/Dust")->GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->shape, ParticleShape::Puff);
  EXPECT_EQ(ps->colors.size(), 2u);
  EXPECT_EQ(ps->particles().size(), 6u);

  World other;
  const SceneLoad bad = LoadScene(other, materials, R"(
objects:
  - name: Dust
    components:
      ParticleSystem: {shape: blob}
)",
                                  "bad.yaml");
  EXPECT_FALSE(bad.ok());
  EXPECT_NE(bad.Message().find("bad.yaml:5"), std::string::npos) << bad.Message();
}

}  // namespace
}  // namespace cb
