// The default level (scenes/prison.yaml), left alone past its first yard fight as in
// BM_LevelIdleFrame, with the window's sound backend on SDL's dummy audio driver: each frame the
// world steps (its music loop running) and a busy moment's sounds go out on top: a coin and a
// footstep every frame, the siren started and stopped twice a second, the music's volume changed
// every second. allocs_per_frame (calls of operator new: our code; SDL and SDL_mixer allocate with
// malloc, which the counter does not see) is 0.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <filesystem>
#include <string>

#include "app/window/mixer_sound.h"
#include "bench/bench_support.h"
#include "game/game_types.h"
#include "game/state/feedback.h"
#include "platform/scene/scene.h"
#include "platform/session/game_session.h"

namespace cb::bench {
namespace {

void BM_SoundFrame(benchmark::State& state) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  window::MixerSound sound;
  if (!sound.Open()) {
    state.SkipWithError("no dummy audio device");
    return;
  }
  RegisterBuiltinTypes();
  game::RegisterGameTypes();
  const std::string save =
      (std::filesystem::temp_directory_path() / "cellblock-bench-sound.db").string();
  std::filesystem::remove(save);
  GameSession session;
  if (!session.OpenSave(save)) {
    state.SkipWithError(("cannot open " + save).c_str());
    return;
  }
  session.UseSound(&sound);
  if (const SceneLoad load = session.Start(CB_SOURCE_DIR "/scenes/prison.yaml"); !load.ok()) {
    state.SkipWithError(load.Message().c_str());
    return;
  }
  // Past the level's one-off growths (its first yard fight), as BM_LevelIdleFrame.
  for (int i = 0; i < 60 * 150; ++i) session.Step(kFrameSeconds);
  namespace sounds = game::sounds;
  int n = 0;
  auto frame = [&] {
    session.Step(kFrameSeconds);
    sound.Play(sounds::kCoin);
    sound.Play(sounds::kStep);
    if (n % 30 == 0) sound.StartLoop(sounds::kSiren);
    if (n % 30 == 15) sound.StopLoop(sounds::kSiren);
    if (n % 60 == 0) sound.SetVolume(SoundGroup::Music, n % 120 == 0 ? 0.6f : 0.3f);
    ++n;
  };
  MeasureFramesOf(state, frame);
  benchmark::DoNotOptimize(sound.Looping(sounds::kMusic));
}
BENCHMARK(BM_SoundFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
