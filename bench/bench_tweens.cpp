// The tweens workload: 100,000 float value tweens, 0 to 1 over 0.4 s with OutQuad, each writing
// into its own slot and replaced by a new one when it completes (started staggered across the
// first 0.4 s).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_support.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

namespace cb::bench {
namespace {

constexpr int kTweens = 100'000;
constexpr float kDuration = 0.4f;

void StartSlot(GameObject& host, float* slot, float delay) {
  Tweens::Float(host, 0.0f, 1.0f, kDuration, [slot](float v) { *slot = v; })
      .SetEase(Ease::OutQuad)
      .SetDelay(delay)
      .OnComplete([&host, slot] { StartSlot(host, slot, 0.0f); });
}

void BM_Tweens(benchmark::State& state) {
  World world;
  GameObject& host = world.CreateObject("Host");
  std::vector<float> slots(kTweens, 0.0f);
  for (int i = 0; i < kTweens; ++i)
    StartSlot(host, &slots[static_cast<size_t>(i)], kDuration * static_cast<float>(i) / kTweens);
  MeasureFrames(state, world);
  benchmark::DoNotOptimize(slots.data());
}
BENCHMARK(BM_Tweens)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
