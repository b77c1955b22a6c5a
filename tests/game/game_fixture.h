// The world the game tests run in: the level fixture (scenes/level.yaml) loaded into a headless
// game session on a fresh save with the recording forms of haptics, analytics and sound, and
// helpers to walk the guard in and out of zones on game time. The test support pins the number
// locale to the classic one, so "n0" groups as English.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/scene/scene.h"
#include "platform/services/analytics.h"
#include "platform/services/haptics.h"
#include "platform/services/input.h"
#include "platform/services/sound.h"
#include "platform/session/game_session.h"
#include "platform/store/settings_store.h"

namespace cb::test {

// The folder of the game's test fixtures (scenes/, timelines/).
std::string GameFixturePath(std::string_view relative);

// A fresh folder per test, removed with everything in it afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string File(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

class GameTest : public ::testing::Test {
 protected:
  GameTest();
  ~GameTest() override;

  // Loads scenes/<name> (or the file at an absolute path) into a new world on the same store (a
  // game start); fails the test on a load error.
  void Load(std::string_view name = "level.yaml");
  // As Load, but hands back the load's result: for scenes that may rightly be refused.
  SceneLoad TryLoad(std::string_view name);
  // Closes the game and starts it again on the same store, as the runner's restart does.
  void Restart();

  World& world() { return session_.world(); }
  GameSession& session() { return session_; }
  SettingsStore& store() { return session_.store(); }
  GameObject& Object(std::string_view path);
  template <class T>
  T& Get(std::string_view path) {
    T* c = Object(path).GetComponent<T>();
    if (c == nullptr) ADD_FAILURE() << path << " has no " << T::kTypeName;
    return *c;
  }

  // Stores objective n's announced flag, as an earlier run would have (the level announces
  // objective 0 one second after start otherwise).
  void MarkAnnounced(int objective);
  // Steps frames of 1/60 s until `seconds` of game time have passed.
  void Run(float seconds);
  // Steps frames of 1/60 s until `done()` holds (true) or `seconds` of game time have passed
  // (false).
  template <class F>
  bool RunUntil(F done, float seconds) {
    const double end = world().timeExact() + seconds;
    while (!done()) {
      if (world().timeExact() >= end) return false;
      Run(1.0f / 60.0f);
    }
    return true;
  }
  // Puts the guard on the object at `path` (or back at the origin) and lets one physics step see
  // it there.
  void MoveGuardTo(std::string_view path);
  void MoveGuardHome();

  RecordingHaptics haptics;
  RecordingAnalytics analytics;
  RecordingSound sound;

 private:
  ScratchDir dir_;
  GameSession session_;

 public:
  // The session's live input: what the player does this frame (cleared at every game start).
  LiveInput& input = session_.input();
};

}  // namespace cb::test
