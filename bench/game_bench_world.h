// The game workloads' world: one of the game's test fixtures (tests/game/scenes) loaded into a
// headless world with the services the runner provides, on a fresh save in the temp folder in
// which objective 0 is already announced (no board pops up during the measured frames).
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "game/game_types.h"
#include "platform/core/world.h"
#include "platform/meta/material.h"
#include "platform/scene/scene.h"
#include "platform/services/analytics.h"
#include "platform/services/haptics.h"
#include "platform/services/input.h"
#include "platform/store/settings_store.h"

namespace cb::bench {

class GameBenchWorld {
 public:
  GameBenchWorld(std::string_view fixture, std::string_view saveName)
      : savePath_((std::filesystem::temp_directory_path() / saveName).string()) {
    RegisterBuiltinTypes();
    game::RegisterGameTypes();
    std::filesystem::remove(savePath_);
    opened_ = SettingsStore::Open(savePath_);
    if (!opened_) return;
    store().SetInt("Objective 0", 1);
    world.Provide<SettingsStore>(&store());
    world.Provide<Input>(&input);
    world.Provide<Haptics>(&haptics);
    world.Provide<Analytics>(&analytics);
    load_ = LoadSceneFile(world, materials_,
                          std::string(CB_SOURCE_DIR "/tests/game/scenes/") + std::string(fixture));
  }
  GameBenchWorld(const GameBenchWorld&) = delete;
  GameBenchWorld& operator=(const GameBenchWorld&) = delete;

  // False, with the benchmark skipped and the reason given, when the fixture did not load.
  bool Loaded(benchmark::State& state) const {
    if (!opened_) {
      state.SkipWithError(("cannot open " + savePath_).c_str());
      return false;
    }
    if (!load_.ok()) {
      state.SkipWithError(load_.Message().c_str());
      return false;
    }
    return true;
  }

  SettingsStore& store() { return *opened_.store; }

 private:
  std::string savePath_;
  StoreOpenResult opened_;
  MaterialLibrary materials_;
  SceneLoad load_;

 public:
  // Declared after the store and the materials, so it is torn down before them.
  LiveInput input;
  DesktopHaptics haptics;
  RecordingAnalytics analytics;
  World world;
};

}  // namespace cb::bench
