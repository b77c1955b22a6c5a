// The browser page's plain part (app/web): the state its tests steer by must say what the game
// holds, and the browser's key codes must reach the game's keys.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/web/web_keys.h"
#include "app/web/web_state.h"
#include "game/game_types.h"
#include "game/inmates/ai_controller.h"
#include "game/player/player_controller.h"
#include "game/state/prefs.h"
#include "game/state/ui_manager.h"
#include "platform/core/object.h"
#include "platform/scene/scene.h"
#include "platform/session/game_session.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

// Besides the codes that map, the table holds near misses. "Keya" has the wrong case, "KeyAB" is
// too long, and "Key" and "Digit" lack their last character, so matching the prefix alone would
// fail here. "NumpadEnter" shares the key of "Enter", while "Numpad1" has none.
TEST(WebKeys, CodesOfTheKeysTheGameReads) {
  const struct {
    std::string_view code;
    std::optional<Key> key;
  } cases[] = {
      {"KeyA", Key::A},
      {"KeyW", Key::W},
      {"KeyZ", Key::Z},
      {"Digit0", Key::Digit0},
      {"Digit9", Key::Digit9},
      {"Space", Key::Space},
      {"Enter", Key::Enter},
      {"NumpadEnter", Key::Enter},
      {"Escape", Key::Escape},
      {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right},
      {"ArrowUp", Key::Up},
      {"ArrowDown", Key::Down},
      {"Keya", std::nullopt},
      {"KeyAB", std::nullopt},
      {"Key", std::nullopt},
      {"Digit", std::nullopt},
      {"F5", std::nullopt},
      {"Numpad1", std::nullopt},
      {"", std::nullopt},
      {"ShiftLeft", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(web::KeyOfCode(c.code), c.key) << c.code;
}

// Each test gets a session on an empty save. The types are registered in SetUp, before a test
// starts a scene, because the scene's components are looked up by type name.
class WebState : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinTypes();
    game::RegisterGameTypes();
    // One save per test: ctest runs the tests of this file side by side, and a save is opened
    // by one store at a time.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    save_ = std::filesystem::path(::testing::TempDir()) /
            (std::string("web_state_") + test->name() + ".db");
    // Clears what an aborted run may have left, since TearDown would not have been reached.
    std::filesystem::remove(save_);
    // If this fails, GoogleTest skips the test body but still runs TearDown.
    ASSERT_TRUE(session_.OpenSave(save_.string(), &game::SaveKindOf));
  }
  void TearDown() override {
    // Close first, so that the store no longer holds the file when it is removed.
    session_.Close();
    std::filesystem::remove(save_);
  }
  // Parsing is a check too: text that is not valid JSON throws and fails the test.
  nlohmann::json State(const web::PageFigures& page = {}) {
    return nlohmann::json::parse(web::StateJson(session_.world(), session_.store(), page));
  }

  std::filesystem::path save_;
  GameSession session_;
};

// Compares the state with the live objects it describes, after two seconds of play, so the
// expected numbers follow the scene instead of being fixed here. Only the guard's, objective's and
// inmates' starting values are written out.
TEST_F(WebState, SaysWhatTheLevelHolds) {
  ASSERT_TRUE(session_.Start("scenes/prison.yaml").ok());
  StepSeconds(session_.world(), 2.0f);
  // These figures are exact in binary, so they can be compared as doubles below without loss.
  const nlohmann::json s =
      State({.fps = 58.5, .stepMs = 4.25, .drawMs = 9.5, .firstFrameMs = 812.0});
  World& world = session_.world();
  EXPECT_NEAR(s["time"].get<double>(), world.timeExact(), 1e-9);
  EXPECT_EQ(s["frame"].get<uint64_t>(), world.frameCount());
  EXPECT_EQ(s["cash"].get<int>(), game::UiManager::instance->cashAmount);
  EXPECT_EQ(s["savedCash"].get<int>(), session_.store().GetInt("Cash", 0));
  const glm::vec3 guard = game::PlayerController::instance->gameObject().transform().position();
  EXPECT_NEAR(s["guard"]["x"].get<float>(), guard.x, 1e-5);
  EXPECT_NEAR(s["guard"]["z"].get<float>(), guard.z, 1e-5);
  EXPECT_EQ(s["guard"]["state"].get<int>(), 0);
  EXPECT_EQ(s["guard"]["clothes"].get<int>(), 0);
  EXPECT_EQ(s["objective"]["index"].get<int>(), 0);
  EXPECT_TRUE(s["objective"]["text"].is_string());
  // No inmate has come yet (the guard has not called the bus) and no cell is bought.
  EXPECT_TRUE(s["inmates"].empty());
  EXPECT_EQ(s["cells"].get<int>(), 0);
  EXPECT_EQ(s["jailed"].get<int>(), 0);
  EXPECT_DOUBLE_EQ(s["fps"].get<double>(), 58.5);
  EXPECT_DOUBLE_EQ(s["stepMs"].get<double>(), 4.25);
  EXPECT_DOUBLE_EQ(s["drawMs"].get<double>(), 9.5);
  EXPECT_DOUBLE_EQ(s["firstFrameMs"].get<double>(), 812.0);
  // With default figures there is no first frame time yet, and the state must say null, not a
  // number that could pass for a measurement.
  EXPECT_TRUE(State()["firstFrameMs"].is_null());
}

TEST_F(WebState, FollowsTheInmatesAndTheBalance) {
  ASSERT_TRUE(session_.Start("scenes/prison.yaml").ok());
  StepSeconds(session_.world(), 0.5f);
  // The guard at the gate calls the bus; its inmates step out and walk to the queue.
  GameObject* gate = session_.world().Find("/Gate");
  ASSERT_NE(gate, nullptr);
  // Puts the guard at the gate directly, in place of a walk there by input; the six seconds that
  // follow give the inmates time to appear.
  game::PlayerController::instance->gameObject().transform().SetPosition(
      gate->transform().position());
  StepSeconds(session_.world(), 6.0f);
  const nlohmann::json s = State();
  // Fatal, because with an empty list the loop over the inmates below would check nothing.
  ASSERT_FALSE(s["inmates"].empty());
  int inmates = 0;
  // Counts the inmates independently from the world's components, leaving out those whose object
  // or a parent is switched off. The list in the state must have the same length.
  for (const Component* c : session_.world().components())
    if (dynamic_cast<const game::AiController*>(c) != nullptr &&
        c->gameObject().activeInHierarchy())
      ++inmates;
  EXPECT_EQ(s["inmates"].size(), static_cast<size_t>(inmates));
  for (const nlohmann::json& inmate : s["inmates"]) {
    EXPECT_FALSE(inmate["dressed"].get<bool>());
    EXPECT_TRUE(inmate["x"].is_number());
  }
  EXPECT_EQ(s["cash"].get<int>(), game::UiManager::instance->cashAmount);
}

TEST_F(WebState, PositionsByPath) {
  ASSERT_TRUE(session_.Start("scenes/prison.yaml").ok());
  StepSeconds(session_.world(), 0.1f);
  const glm::vec3 gate = session_.world().Find("/Gate")->transform().position();
  const nlohmann::json p = nlohmann::json::parse(web::PositionJson(session_.world(), "/Gate"));
  // Fatal, since the elements are read by index next. They are x, y and z; only the ground plane
  // axes, 0 and 2, are compared.
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[0].get<float>(), gate.x, 1e-5);
  EXPECT_NEAR(p[2].get<float>(), gate.z, 1e-5);
  // An unknown path gives the JSON word null, so the caller can still parse the answer.
  EXPECT_EQ(web::PositionJson(session_.world(), "/NoSuchThing"), "null");
}

}  // namespace
}  // namespace cb::test
