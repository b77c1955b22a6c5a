// The game workloads' world: one of the game's test fixtures (tests/game/scenes) loaded into a
// headless game session on a fresh save in the temp folder, with recording analytics, in which
// objective 0 is already announced (no board pops up during the measured frames).
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "game/game_types.h"
#include "platform/core/world.h"
#include "platform/scene/scene.h"
#include "platform/services/analytics.h"
#include "platform/services/input.h"
#include "platform/session/game_session.h"
#include "platform/store/settings_store.h"

namespace cb::bench {

class GameBenchWorld {
 public:
  GameBenchWorld(std::string_view fixture, std::string_view saveName)
      : savePath_((std::filesystem::temp_directory_path() / saveName).string()) {
    RegisterBuiltinTypes();
    game::RegisterGameTypes();
    std::filesystem::remove(savePath_);
    if (!session_.OpenSave(savePath_)) return;
    store().SetInt("Objective 0", 1);
    session_.UseAnalytics(&analytics);
    load_ = session_.Start(std::string(CB_SOURCE_DIR "/tests/game/scenes/") + std::string(fixture));
  }
  GameBenchWorld(const GameBenchWorld&) = delete;
  GameBenchWorld& operator=(const GameBenchWorld&) = delete;

  // False, with the benchmark skipped and the reason given, when the fixture did not load.
  bool Loaded(benchmark::State& state) const {
    if (!session_.hasSave()) {
      state.SkipWithError(("cannot open " + savePath_).c_str());
      return false;
    }
    if (!load_.ok()) {
      state.SkipWithError(load_.Message().c_str());
      return false;
    }
    return true;
  }

  // Starts the game again on the same save (after the store was prepared); false, with the
  // benchmark skipped, when the level did not load again.
  bool Restart(benchmark::State& state) {
    load_ = session_.Restart();
    return Loaded(state);
  }

  SettingsStore& store() { return session_.store(); }
  World& world() { return session_.world(); }
  LiveInput& input() { return session_.input(); }

  RecordingAnalytics analytics;

 private:
  std::string savePath_;
  SceneLoad load_;
  // Last, so it closes before the analytics it was handed.
  GameSession session_;
};

}  // namespace cb::bench
