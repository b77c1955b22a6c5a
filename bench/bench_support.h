// How every engine_bench workload measures frames, so that their numbers compare: build the
// world, step it kWarmupFrames frames at 60 fps, then step one frame per benchmark iteration and
// report two counters over the measured frames:
//   us_per_frame      wall time of the frame (World::Step for most), microseconds per frame;
//   allocs_per_frame  calls of the global operator new per frame (0 in the steady state).
// A workload with counters of its own divides by the returned frame count.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/alloc_counter.h"
#include "platform/core/world.h"

namespace cb::bench {

inline constexpr int kWarmupFrames = 120;
inline constexpr float kFrameSeconds = 1.0f / 60.0f;

struct MeasuredFrames {
  uint64_t frames = 0;
  double seconds = 0.0;  // in World::Step
  uint64_t allocations = 0;
};

// `frame()` is one frame of the workload (for most, one World::Step).
template <class F>
MeasuredFrames MeasureFramesOf(benchmark::State& state, F&& frame) {
  for (int i = 0; i < kWarmupFrames; ++i) frame();
  using Clock = std::chrono::steady_clock;
  Clock::duration stepping{};
  uint64_t frames = 0;
  const uint64_t allocsBefore = AllocationCount();
  for (auto _ : state) {
    const auto start = Clock::now();
    frame();
    stepping += Clock::now() - start;
    ++frames;
  }
  // Read before the counters are set: filling them allocates.
  const MeasuredFrames m{frames, std::chrono::duration<double>(stepping).count(),
                         AllocationCount() - allocsBefore};
  const double n = frames > 0 ? static_cast<double>(frames) : 1.0;
  state.counters["us_per_frame"] = m.seconds * 1e6 / n;
  state.counters["allocs_per_frame"] = static_cast<double>(m.allocations) / n;
  return m;
}

inline MeasuredFrames MeasureFrames(benchmark::State& state, World& world) {
  return MeasureFramesOf(state, [&world] { world.Step(kFrameSeconds); });
}

}  // namespace cb::bench
