#include "tests/game/game_fixture.h"

#include <unistd.h>

#include <atomic>

#include "game/game_types.h"
#include "game/state/prefs.h"
#include "platform/core/object.h"
#include "tests/support/test_support.h"

namespace cb::test {

std::string GameFixturePath(std::string_view relative) {
  return (std::filesystem::path(CB_GAME_TEST_DIR) / relative).string();
}

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("cellblock-game-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

GameTest::GameTest() {
  RegisterBuiltinTypes();
  game::RegisterGameTypes();
  StoreOpenResult opened = SettingsStore::Open(dir_.File("save.db"), &game::SaveKindOf);
  if (!opened) ADD_FAILURE() << opened.error.message;
  store_ = std::move(opened.store);
}

GameTest::~GameTest() {
  world_.reset();
}

SceneLoad GameTest::StartWorld() {
  world_ = std::make_unique<World>();
  world_->Provide<SettingsStore>(&*store_);
  world_->Provide<Haptics>(&haptics);
  world_->Provide<Analytics>(&analytics);
  world_->Provide<Input>(&input);
  const std::string path =
      std::filesystem::path(scene_).is_absolute() ? scene_ : GameFixturePath("scenes/" + scene_);
  return LoadSceneFile(*world_, materials_, path);
}

void GameTest::Load(std::string_view name) {
  const SceneLoad load = TryLoad(name);
  ASSERT_TRUE(load.ok()) << load.Message();
}

SceneLoad GameTest::TryLoad(std::string_view name) {
  scene_ = std::string(name);
  return StartWorld();
}

void GameTest::Restart() {
  world_.reset();
  const SceneLoad load = StartWorld();
  ASSERT_TRUE(load.ok()) << load.Message();
}

GameObject& GameTest::Object(std::string_view path) {
  GameObject* o = world_->Find(path);
  if (o == nullptr) {
    ADD_FAILURE() << "no object " << path;
    return world_->CreateObject("missing");
  }
  return *o;
}

void GameTest::MarkAnnounced(int objective) {
  store().SetInt("Objective " + std::to_string(objective), 1);
}

void GameTest::Run(float seconds) {
  StepSeconds(*world_, seconds);
}

void GameTest::MoveGuardTo(std::string_view path) {
  Object("/Guard").transform().SetPosition(Object(path).transform().position());
  StepFrames(*world_, 2);
}

void GameTest::MoveGuardHome() {
  Object("/Guard").transform().SetPosition(glm::vec3(0.0f));
  StepFrames(*world_, 2);
}

}  // namespace cb::test
