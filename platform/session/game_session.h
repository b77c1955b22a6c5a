// A game session: one save file and the worlds played on it, one at a time.
//
// For: every front end (the headless runner, the window), the game tests and the benchmarks:
// anything that opens a save, loads a level, steps it, starts it again and closes it.
// Not for: drawing, input devices, timelines. The front end does those and writes what the
// player did into input() before each frame.
//
// What it does implicitly:
//   - Every world start makes a new World with the session's seed, clears the live input and
//     hands the world the store and the services: the session's own (haptics that do nothing,
//     analytics kept in the save file, sound that is not heard) unless the caller plugged in
//     others with UseHaptics, UseAnalytics, UseSound or Provide (the recording forms tests read,
//     the window's devices, ...). Every world also gets the session's SessionRequests.
//   - A world's game may ask for a restart (SessionRequests): the owner checks restartRequested()
//     after each frame and calls Restart, which honours a fresh start (progress removed, the
//     settings kept) before it loads the level again. While the game asks for a pause, Step
//     steps the world with no game time.
//   - Closing a world stops every loop of its sound and lifts any pause of its loops.
//   - Closing ends the world before the store, so every component's OnDisable and OnDestroy still
//     reach the save. The destructor closes.
// Lifetimes: the world lives from Start to CloseWorld (or the next Start); services plugged in
// must outlive every world the session starts with them.
// Limits: one thread; the world allocates as it pleases, Step adds nothing of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/meta/material.h"
#include "platform/scene/scene.h"
#include "platform/services/analytics.h"
#include "platform/services/haptics.h"
#include "platform/services/input.h"
#include "platform/services/session_requests.h"
#include "platform/services/sound.h"
#include "platform/services/store_analytics.h"
#include "platform/store/settings_store.h"

namespace cb {

class GameSession {
 public:
  explicit GameSession(uint64_t seed = 1);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Opens the save at `path` (created if absent; its folder must exist), its keys of the kinds
  // `kinds` gives when given (see SettingsStore::Open). False when the store refused it (damaged,
  // in use by another copy, ...); openError() says why, in words for the player. Closes any save
  // open before.
  bool OpenSave(std::string_view path, SettingKindRule kinds = nullptr);
  const StoreError& openError() const { return openError_; }
  bool hasSave() const { return store_.has_value(); }

  // Plugs in another form of a service for the worlds started from now on; null puts the
  // session's own back.
  void UseHaptics(Haptics* haptics);
  void UseAnalytics(Analytics* analytics);
  void UseSound(Sound* sound);
  // Hands a further service to every world started from now on (see World::Provide).
  template <class T>
  void Provide(T* service) {
    extras_.push_back([service](World& w) { w.Provide<T>(service); });
  }

  // Starts a new world on the save with the scene at `path` (the world before it is closed
  // first). On a load error the result says why and the new world stays as the loader leaves a
  // refused scene: empty. Needs a save.
  SceneLoad Start(std::string_view scenePath);
  // Closes the world and starts the same scene again on the same save: a game restart. After a
  // fresh start was requested, every key but the kept ones is removed first (a failure to remove
  // them is logged, and the level starts on the progress as it was).
  SceneLoad Restart();
  // One frame of `seconds` game time (none while the game is paused). Needs a world.
  void Step(float seconds) { world_->Step(requests_.paused() ? 0.0f : seconds); }
  // The game in the running world asked for a restart (see SessionRequests).
  bool restartRequested() const { return requests_.restartRequested(); }
  bool paused() const { return requests_.paused(); }
  // Closes the world (if any); the save stays open.
  void CloseWorld();
  // Closes the world, then the save.
  void Close();

  bool running() const { return world_ != nullptr; }
  World& world() { return *world_; }
  const World& world() const { return *world_; }
  SettingsStore& store() { return *store_; }
  LiveInput& input() { return input_; }
  Sound& sound() { return *sound_; }
  MaterialLibrary& materials() { return materials_; }
  const std::string& scenePath() const { return scene_; }
  uint64_t seed() const { return seed_; }
  // The seed of the worlds started from now on (a replay takes the recorded one).
  void SetSeed(uint64_t seed) { seed_ = seed; }

 private:
  uint64_t seed_;
  std::optional<SettingsStore> store_;
  StoreError openError_;
  LiveInput input_;
  DesktopHaptics desktopHaptics_;
  Haptics* haptics_ = &desktopHaptics_;
  SilentSound silentSound_;
  Sound* sound_ = &silentSound_;
  SessionRequests requests_;
  Analytics* analytics_ = nullptr;  // null: storeAnalytics_, made per world on the save
  std::unique_ptr<StoreAnalytics> storeAnalytics_;
  std::vector<std::function<void(World&)>> extras_;
  MaterialLibrary materials_;
  std::string scene_;
  // Last, so that even a careless destruction order ends it first.
  std::unique_ptr<World> world_;
};

}  // namespace cb
