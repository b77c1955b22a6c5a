/*
 * Builds one headless game per test and drives it. The constructor registers the component types,
 * opens a save in the test's own scratch folder and hooks up the recording services; Load or
 * TryLoad then starts a scene on that save, and Restart starts it again. The other helpers look
 * objects up in the running world, write to its store or step it.
 */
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
  // The process id keeps test processes running side by side apart, and the counter keeps folders
  // within one process apart.
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("cellblock-game-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // Taking the error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

GameTest::GameTest() {
  RegisterBuiltinTypes();
  game::RegisterGameTypes();
  if (!session_.OpenSave(dir_.File("save.db"), &game::SaveKindOf))
    ADD_FAILURE() << session_.openError().message;
  session_.UseHaptics(&haptics);
  session_.UseAnalytics(&analytics);
  session_.UseSound(&sound);
}

GameTest::~GameTest() {
  session_.Close();
}

void GameTest::Load(std::string_view name) {
  const SceneLoad load = TryLoad(name);
  ASSERT_TRUE(load.ok()) << load.Message();
}

SceneLoad GameTest::TryLoad(std::string_view name) {
  const std::string scene(name);
  return session_.Start(
      std::filesystem::path(scene).is_absolute() ? scene : GameFixturePath("scenes/" + scene));
}

void GameTest::Restart() {
  const SceneLoad load = session_.Restart();
  ASSERT_TRUE(load.ok()) << load.Message();
}

GameObject& GameTest::Object(std::string_view path) {
  GameObject* o = world().Find(path);
  if (o == nullptr) {
    ADD_FAILURE() << "no object " << path;
    // A new object gives the caller a valid reference, so the test runs on, already marked as
    // failed.
    return world().CreateObject("missing");
  }
  return *o;
}

void GameTest::MarkAnnounced(int objective) {
  store().SetInt("Objective " + std::to_string(objective), 1);
}

void GameTest::Run(float seconds) {
  StepSeconds(world(), seconds);
}

void GameTest::MoveGuardTo(std::string_view path) {
  Object("/Guard").transform().SetPosition(Object(path).transform().position());
  StepFrames(world(), 2);
}

void GameTest::MoveGuardHome() {
  Object("/Guard").transform().SetPosition(glm::vec3(0.0f));
  StepFrames(world(), 2);
}

}  // namespace cb::test
