// The guard's carried stack in its fixture (tests/game/scenes/stack.yaml): the guard stands at a
// rack carrying one item per inmate in its charge, so its take polls every frame and says
// "Not Available" (into a sink that keeps nothing), the carrying flag is set every frame, and the
// three racks poll every 0.2 s. allocs_per_frame is 0 after warm-up.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "bench/game_bench_world.h"
#include "game/economy/generate_script.h"
#include "game/game_types.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/meta/material.h"
#include "platform/scene/scene.h"

namespace cb::bench {
namespace {

class DiscardLog final : public LogSink {
 public:
  void Write(std::string_view /*line*/) override { ++lines; }
  long lines = 0;
};

void BM_GuardAtRackFrame(benchmark::State& state) {
  DiscardLog log;
  LogSink* previous = SetLogSink(&log);
  GameBenchWorld fixture("stack.yaml", "cellblock-bench-stack.db");
  if (!fixture.Loaded(state)) {
    SetLogSink(previous);
    return;
  }
  World& world = fixture.world();
  GameObject& guard = *world.Find("/Guard");
  guard.transform().SetPosition(world.Find("/Rack")->transform().position());
  for (int i = 0; i < 120; ++i) world.Step(kFrameSeconds);  // both items taken
  const auto& stack = *guard.GetComponent<game::StackController>();
  if (stack.playerStack.size() != 2 ||
      guard.GetComponent<game::PlayerController>()->playerState != game::PLAYERSTATE::IDLE) {
    SetLogSink(previous);
    state.SkipWithError("the guard did not take its two items");
    return;
  }
  // Back in the rack's zone with the state STACKING: the take now polls at its limit.
  guard.transform().SetPosition({0, 0, 0});
  world.Step(kFrameSeconds);
  world.Step(kFrameSeconds);
  guard.transform().SetPosition(world.Find("/Rack")->transform().position());
  MeasureFrames(state, world);
  state.counters["log_lines"] = static_cast<double>(log.lines);
  SetLogSink(previous);
}
BENCHMARK(BM_GuardAtRackFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
