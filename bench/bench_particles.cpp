// Particles: 32 emitters, each emitting 200 a second against a cap of 128 with half-second lives
// and gravity, so every frame births, ages, moves and retires particles at the cap.
// allocs_per_frame is 0 after warm-up: the pools are reserved when the emitters wake.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "platform/core/object.h"
#include "platform/fx/particle_system.h"

namespace cb::bench {
namespace {

void BM_Particles(benchmark::State& state) {
  World world;
  size_t live = 0;
  for (int i = 0; i < 32; ++i) {
    GameObject& o = world.CreateObject("Fx");
    o.transform().SetPosition({static_cast<float>(i), 0, 0});
    ParticleSystem& ps = o.AddComponent<ParticleSystem>();
    ps.maxParticles = 128;
    ps.rate = 200.0f;
    ps.burst = 20;
    ps.lifetime = 0.5f;
    ps.lifetimeSpread = 0.3f;
    ps.speed = 3.0f;
    ps.spread = 60.0f;
    ps.gravity = 9.8f;
    ps.drag = 0.5f;
    ps.Play();
  }
  const MeasuredFrames m = MeasureFrames(state, world);
  for (const Component* c : world.components())
    if (c->TypeName() == ParticleSystem::kTypeName)
      live += static_cast<const ParticleSystem*>(c)->particles().size();
  benchmark::DoNotOptimize(m);
  state.counters["live_particles"] = static_cast<double>(live);
}
BENCHMARK(BM_Particles);

}  // namespace
}  // namespace cb::bench
