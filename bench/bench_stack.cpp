// The guard's carried stack in its fixture (tests/game/scenes/stack.yaml): the guard stands at a
// rack carrying one item per inmate in its charge, so its take polls every frame and says
// "Not Available" (into a sink that keeps nothing), the carrying flag is set every frame, and the
// three racks poll every 0.2 s. allocs_per_frame is 0 after warm-up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "game/economy/generate_script.h"
#include "game/game_types.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/meta/material.h"
#include "platform/scene/scene.h"
#include "platform/services/analytics.h"
#include "platform/services/haptics.h"
#include "platform/services/input.h"
#include "platform/store/settings_store.h"

namespace cb::bench {
namespace {

class DiscardLog final : public LogSink {
 public:
  void Write(std::string_view /*line*/) override { ++lines; }
  long lines = 0;
};

void BM_GuardAtRackFrame(benchmark::State& state) {
  RegisterBuiltinTypes();
  game::RegisterGameTypes();
  const std::string save =
      (std::filesystem::temp_directory_path() / "cellblock-bench-stack.db").string();
  std::filesystem::remove(save);
  StoreOpenResult opened = SettingsStore::Open(save);
  SettingsStore& store = *opened.store;
  store.SetInt("Objective 0", 1);
  LiveInput input;
  DesktopHaptics haptics;
  RecordingAnalytics analytics;
  MaterialLibrary materials;
  DiscardLog log;
  LogSink* previous = SetLogSink(&log);
  World world;
  world.Provide<SettingsStore>(&store);
  world.Provide<Input>(&input);
  world.Provide<Haptics>(&haptics);
  world.Provide<Analytics>(&analytics);
  const SceneLoad load =
      LoadSceneFile(world, materials, CB_SOURCE_DIR "/tests/game/scenes/stack.yaml");
  if (!load.ok()) {
    SetLogSink(previous);
    state.SkipWithError(load.Message().c_str());
    return;
  }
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
