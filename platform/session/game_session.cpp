/*
 * Holds one open save and at most one world on it, and fixes the order in which they are built and
 * torn down. Start gives a fresh world the store, the input and the services before it loads the
 * scene, and Restart goes through it again with the remembered path. OpenSave, Start, Close and
 * the destructor all pass through CloseWorld, so a world never outlives the store it was given.
 */
#include "platform/session/game_session.h"

#include <cassert>

#include "platform/core/log.h"

namespace cb {

GameSession::GameSession(uint64_t seed) : seed_(seed) {}

GameSession::~GameSession() {
  Close();
}

bool GameSession::OpenSave(std::string_view path, SettingKindRule kinds) {
  Close();
  StoreOpenResult opened = SettingsStore::Open(path, kinds);
  openError_ = opened.error;
  if (!opened) return false;
  store_ = std::move(opened.store);
  return true;
}

void GameSession::UseHaptics(Haptics* haptics) {
  haptics_ = haptics != nullptr ? haptics : &desktopHaptics_;
}

void GameSession::UseAnalytics(Analytics* analytics) {
  // Null stays null here: the sink in the save needs an open store, so Start makes it.
  analytics_ = analytics;
}

void GameSession::UseSound(Sound* sound) {
  sound_ = sound != nullptr ? sound : &silentSound_;
}

SceneLoad GameSession::Start(std::string_view scenePath) {
  assert(store_.has_value() && "GameSession::Start needs an open save (OpenSave)");
  CloseWorld();
  scene_ = std::string(scenePath);
  world_ = std::make_unique<World>(seed_);
  input_ = LiveInput();
  requests_ = SessionRequests();
  Analytics* analytics = analytics_;
  if (analytics == nullptr) {
    storeAnalytics_ = std::make_unique<StoreAnalytics>(*store_);
    analytics = storeAnalytics_.get();
  }
  world_->Provide<SettingsStore>(&*store_);
  world_->Provide<Input>(&input_);
  world_->Provide<Haptics>(haptics_);
  world_->Provide<Analytics>(analytics);
  world_->Provide<Sound>(sound_);
  world_->Provide<SessionRequests>(&requests_);
  for (const auto& provide : extras_) provide(*world_);
  return LoadSceneFile(*world_, materials_, scene_);
}

SceneLoad GameSession::Restart() {
  const std::string scene = scene_;
  // Read before Start, which replaces requests_ and so forgets both the wish and the kept prefix.
  if (requests_.freshStartRequested() && store_.has_value()) {
    CloseWorld();  // its last writes go before the progress does
    if (store_->RemoveAllExcept(requests_.keepPrefix()))
      Log("session: a new game; the saved progress was removed, the settings kept");
    else
      Logf("session: {}", store_->lastError().message);
  }
  return Start(scene);
}

void GameSession::CloseWorld() {
  if (world_ == nullptr) return;
  world_.reset();
  sound_->StopAll();  // after the world: nothing it started, even while closing, sounds on
  for (const SoundGroup group : {SoundGroup::Effects, SoundGroup::Music})
    sound_->PauseLoops(group, false);
  // After the world, which was handed this sink, and before Close drops the store whose database
  // it refers to.
  storeAnalytics_.reset();
}

void GameSession::Close() {
  CloseWorld();
  store_.reset();
}

}  // namespace cb
