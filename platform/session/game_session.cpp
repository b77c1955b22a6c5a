#include "platform/session/game_session.h"

#include <cassert>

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
  analytics_ = analytics;
}

SceneLoad GameSession::Start(std::string_view scenePath) {
  assert(store_.has_value() && "GameSession::Start needs an open save (OpenSave)");
  CloseWorld();
  scene_ = std::string(scenePath);
  world_ = std::make_unique<World>(seed_);
  input_ = LiveInput();
  Analytics* analytics = analytics_;
  if (analytics == nullptr) {
    storeAnalytics_ = std::make_unique<StoreAnalytics>(*store_);
    analytics = storeAnalytics_.get();
  }
  world_->Provide<SettingsStore>(&*store_);
  world_->Provide<Input>(&input_);
  world_->Provide<Haptics>(haptics_);
  world_->Provide<Analytics>(analytics);
  for (const auto& provide : extras_) provide(*world_);
  return LoadSceneFile(*world_, materials_, scene_);
}

SceneLoad GameSession::Restart() {
  const std::string scene = scene_;
  return Start(scene);
}

void GameSession::CloseWorld() {
  world_.reset();
  storeAnalytics_.reset();
}

void GameSession::Close() {
  CloseWorld();
  store_.reset();
}

}  // namespace cb
