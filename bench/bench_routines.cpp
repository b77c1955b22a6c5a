// The routines workload: 1,000 objects, each looping forever: wait 0.5 s, then a 0.4 s OutQuad
// move to a random point with x and z in [-50, 50] (seeded per object).
// Also ours: routine starts, awaited child routines and Invokes every frame, to show that
// starting (not only waiting) allocates nothing once the frame pool has grown.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "platform/core/methods.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/routine/routine.h"
#include "platform/tween/tween.h"

namespace cb::bench {
namespace {

constexpr int kWanderers = 1000;

class Wanderer : public ComponentT<Wanderer> {
 public:
  static constexpr std::string_view kTypeName = "Wanderer";
  uint64_t seed = 1;

  void Start() override { StartRoutine(*this, Wander()); }

 private:
  Routine Wander() {
    Random random(seed);
    for (;;) {
      co_await Wait(0.5f);
      const glm::vec3 to(random.Range(-50.0f, 50.0f), 0.0f, random.Range(-50.0f, 50.0f));
      Tweens::Move(gameObject(), to, 0.4f).SetEase(Ease::OutQuad);
      co_await Wait(0.4f);  // the move's duration
    }
  }
};

void BM_Routines(benchmark::State& state) {
  World world;
  for (int i = 0; i < kWanderers; ++i) {
    auto& w = world.CreateObject("Wanderer").AddComponent<Wanderer>();
    w.seed = static_cast<uint64_t>(i) + 1;
  }
  MeasureFrames(state, world);
}
BENCHMARK(BM_Routines)->Unit(benchmark::kMicrosecond);

// Every frame, each of 1,000 objects starts a routine that awaits a child routine for a frame,
// and queues a delayed call by name for the next frame.
class Starter : public ComponentT<Starter> {
 public:
  static constexpr std::string_view kTypeName = "Starter";
  int calls = 0;

  void Update() override {
    StartRoutine(*this, Outer());
    Invoke(*this, "Count", 0.0f);
  }

 private:
  Routine Inner() { co_await NextFrame(); }
  Routine Outer() { co_await Inner(); }
};

void BM_RoutineStarts(benchmark::State& state) {
  RegisterMethod("Starter", "Count", [](Component& c) { ++static_cast<Starter&>(c).calls; });
  World world;
  for (int i = 0; i < kWanderers; ++i) world.CreateObject("Starter").AddComponent<Starter>();
  MeasureFrames(state, world);
}
BENCHMARK(BM_RoutineStarts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
