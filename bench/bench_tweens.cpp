// The tweens workload: 100,000 float value tweens, 0 to 1 over 0.4 s with OutQuad, each writing
// into its own slot and replaced by a new one when it completes (started staggered across the
// first 0.4 s).
//
// BM_TweenyFloats is the same work done with the tweeny library (a Debian package, used here
// only, for the comparison): 100,000 float tweens of 0.4 s with its quadratic-out curve, each
// writing into its own slot from its step callback and restarted when it reaches the end.
#include <benchmark/benchmark.h>

#include <vector>

#include <tweeny/tweeny.h>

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

void BM_TweenyFloats(benchmark::State& state) {
  constexpr float kStep = kFrameSeconds / kDuration;  // a frame's share of a tween
  std::vector<float> slots(kTweens, 0.0f);
  std::vector<tweeny::tween<float>> tweens;
  tweens.reserve(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    float* slot = &slots[static_cast<size_t>(i)];
    auto t = tweeny::from(0.0f).to(1.0f).during(400).via(tweeny::easing::quadraticOut);
    t.onStep([slot](float v) {
      *slot = v;
      return false;
    });
    // Staggered like BM_Tweens: every phase of a tween is in play in every frame.
    t.seek(static_cast<float>(i) / kTweens, true);
    tweens.push_back(std::move(t));
  }
  MeasureFramesOf(state, [&tweens] {
    for (auto& t : tweens) {
      t.step(kStep);
      if (t.progress() >= 1.0f) t.seek(0.0f, true);  // replaced by a new one
    }
  });
  benchmark::DoNotOptimize(slots.data());
}
BENCHMARK(BM_TweenyFloats)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
