// Recording a session: the demo scene's frame through the window's FramePlayer with the stick
// moving every frame (the dearest case: every frame's input differs from the one before), without
// (arg 0) and with (arg 1) a recorder writing to a file. allocs_per_frame is 0 both ways (the demo
// itself allocates nothing, so any allocation would be the recorder's); bytes_per_frame is what
// the recording grows by, and the difference in us_per_frame what recording costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/window/controls.h"
#include "app/window/frame_player.h"
#include "app/window/hud_layout.h"
#include "bench/bench_support.h"
#include "platform/scene/scene.h"
#include "platform/session/game_session.h"
#include "platform/session/recording.h"

namespace cb::bench {
namespace {

void BM_RecordedFrame(benchmark::State& state) {
  const bool recording = state.range(0) != 0;
  RegisterBuiltinTypes();
  const auto temp = std::filesystem::temp_directory_path();
  const std::string save = (temp / "cellblock-bench-recording.db").string();
  const std::string file = (temp / "cellblock-bench-recording.rec").string();
  std::filesystem::remove(save);
  const std::string scene = CB_SOURCE_DIR "/scenes/demo.yaml";
  GameSession session;
  Recorder recorder;
  std::string error;
  if (!session.OpenSave(save) ||
      (recording && !BeginRecording(recorder, session, file, scene, 60, true, error))) {
    state.SkipWithError(("cannot record: " + error).c_str());
    return;
  }
  if (const SceneLoad load = session.Start(scene); !load.ok()) {
    state.SkipWithError(load.Message().c_str());
    return;
  }
  window::Controls controls;
  window::FramePlayer player(session, controls);
  if (recording) player.UseRecorder(&recorder);
  // The pointer holds the stick and circles, so its deflection changes every frame; a key goes
  // down now and then.
  window::HudLayout hud;
  const glm::vec2 window{1080, 1920};
  player.PointerDown({540, 400}, window, 1.0f, hud);
  uint64_t f = 0;
  auto frame = [&] {
    const float angle = static_cast<float>(f) * 0.01f;
    player.PointerMove({540 + 100 * std::cos(angle), 400 + 100 * std::sin(angle)});
    if (f % 90 == 0) player.KeyDown(Key::Space);
    ++f;
    player.Frame(kFrameSeconds);
  };
  const MeasuredFrames m = MeasureFramesOf(state, frame);
  recorder.Close(error);
  if (recording && m.frames > 0) {
    std::error_code ec;
    state.counters["bytes_per_frame"] =
        static_cast<double>(std::filesystem::file_size(file, ec)) / static_cast<double>(f);
  }
  std::filesystem::remove(file);
}
// The same number of frames both ways.
BENCHMARK(BM_RecordedFrame)->Arg(0)->Arg(1)->Iterations(30000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
