// The default level (scenes/prison.yaml) left alone for two and a half minutes: the guard at its
// start, the racks full, the yard's first fight going on (its alert, its camera shot and the first
// growth of the fighting list are behind), the tutorial's arrow turning and every label facing
// the camera — the frame a player sees while deciding where to walk. allocs_per_frame is 0.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/game_bench_world.h"
#include "platform/core/world.h"

namespace cb::bench {
namespace {

void BM_LevelIdleFrame(benchmark::State& state) {
  GameBenchWorld fixture("../../../scenes/prison.yaml", "cellblock-bench-level.db");
  if (!fixture.Loaded(state)) return;
  World& world = fixture.world();
  for (int i = 0; i < 60 * 150; ++i) world.Step(kFrameSeconds);
  MeasureFrames(state, world);
}
BENCHMARK(BM_LevelIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
