// Every manager publishes itself on creation and forgets itself when its world closes, so a
// restart never reaches into the closed game.
#include <gtest/gtest.h>

#include "game/economy/collect_anim.h"
#include "game/inmates/npc_manager.h"
#include "game/player/joystick_controller.h"
#include "game/player/player_controller.h"
#include "game/state/analytics_script.h"
#include "game/state/game_manager.h"
#include "game/state/prefs.h"
#include "game/state/ui_manager.h"
#include "game/state/unlock_manager.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/object.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

using namespace cb::game;

template <class T>
void ExpectPublished(World& world, const char* path) {
  const GameObject* o = world.Find(path);
  ASSERT_NE(o, nullptr) << path;
  EXPECT_EQ(T::instance, o->GetComponent<T>()) << T::kTypeName;
}

class ManagersTest : public GameTest {
 protected:
  void ExpectAll() {
    ExpectPublished<UiManager>(world(), "/Hud");
    ExpectPublished<UnlockManager>(world(), "/Managers");
    ExpectPublished<GameManager>(world(), "/Managers");
    ExpectPublished<AnalyticsScript>(world(), "/Managers");
    ExpectPublished<NpcManager>(world(), "/Managers");
    ExpectPublished<PlayerController>(world(), "/Guard");
    ExpectPublished<JoystickController>(world(), "/Guard");
    ExpectPublished<CollectAnim>(world(), "/CollectFx");
    ExpectPublished<ObjectiveManager>(world(), "/Tutorial");
  }
};

TEST_F(ManagersTest, PublishOnCreationAndAgainAfterARestart) {
  Load();
  ExpectAll();  // before any start: other creation steps may rely on them
  Run(0.1f);
  Restart();
  ExpectAll();
}

TEST_F(ManagersTest, ForgetThemselvesWhenTheirObjectGoes) {
  Load();
  Run(0.1f);
  world().Destroy(Object("/Hud"));
  world().Destroy(Object("/Tutorial"));
  Run(0.05f);
  EXPECT_EQ(UiManager::instance, nullptr);
  EXPECT_EQ(ObjectiveManager::instance, nullptr);
  EXPECT_NE(PlayerController::instance, nullptr);
}

class Saver : public ComponentT<Saver> {
 public:
  static constexpr std::string_view kTypeName = "Saver";
};

// Progress lives in the settings store the front end provides; a world without one would lose
// whatever the player earns, so the first component that reaches for it stops the game.
TEST(PrefsDeathTest, AWorldWithoutAStoreIsStoppedAtTheFirstSave) {
  CB_SKIP_WITHOUT_ASSERTS();
  World world;
  const Saver& saver = world.CreateObject("Saver").AddComponent<Saver>();
  EXPECT_DEATH(game::SavePrefInt(saver, "Cash", 10),
               "the front end must provide a SettingsStore before the scene starts");
}

}  // namespace
}  // namespace cb::test
