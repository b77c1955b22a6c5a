// One save, the worlds played on it in turn, and the order in which they close.
#include <string>

#include <gtest/gtest.h>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/session/game_session.h"
#include "tests/platform/store/temp_dir.h"

namespace cb {
namespace {

// Counts its wakes in the save, and writes "closed" when its world ends: that write must reach
// the file, so the world has to close before the store.
class SaveWriter : public ComponentT<SaveWriter> {
 public:
  static constexpr std::string_view kTypeName = "SaveWriter";
  // The count lives in the save and not in the component, so it goes on across worlds: the first
  // wake writes 1, a second on the same save writes 2.
  void Awake() override {
    SettingsStore* store = world().Find<SettingsStore>();
    store->SetInt("wakes", store->GetInt("wakes", 0) + 1);
  }
  void OnDestroy() override { world().Find<SettingsStore>()->SetInt("closed", 1); }
};

// A service of the caller's own, handed to every world.
struct Jukebox {
  // Never read: the test compares addresses, to see that the world hands back the caller's own
  // object.
  int played = 0;
};

class GameSessionTest : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so scene_ already names a file in the
  // temporary directory.
  GameSessionTest() {
    RegisterBuiltinTypes();
    test::WriteBytes(scene_, "objects:\n  - name: Floor\n");
  }
  // Starts a world on the session and puts a SaveWriter in it.
  void StartWithWriter(GameSession& session) {
    const SceneLoad load = session.Start(scene_);
    ASSERT_TRUE(load.ok()) << load.Message();
    // The scene file holds just the Floor, so a restarted world has no writer until one is added
    // again. Awake must find the store, so the session needs an open save first.
    session.world().CreateObject("Writer").AddComponent<SaveWriter>();
  }

  // Declared first because the two paths below are built from it, and members are initialised in
  // order of declaration.
  test::TempDir dir_;
  std::string scene_ = dir_.File("scene.yaml");
  std::string save_ = dir_.File("save.db");
};

// Follows two worlds on one save, then opens it again. Each writer adds one to "wakes" and leaves
// "closed" at 1 when its world ends.
TEST_F(GameSessionTest, ClosesTheWorldBeforeTheSaveAndRestartsOnTheSameSave) {
  {
    GameSession session;
    ASSERT_TRUE(session.OpenSave(save_)) << session.openError().message;
    StartWithWriter(session);
    session.Step(1.0f / 60.0f);
    ASSERT_TRUE(session.Restart().ok());
    EXPECT_EQ(session.store().GetInt("closed", 0), 1) << "the first world's OnDestroy";
    EXPECT_NE(session.world().Find("/Floor"), nullptr) << "the scene loaded again";
    session.world().CreateObject("Writer").AddComponent<SaveWriter>();
    // Clears the mark left by the first world, so that the 1 read from the reopened save can come
    // from nothing but the second world's OnDestroy.
    session.store().SetInt("closed", 0);
  }  // the destructor closes: world, then store
  GameSession again;
  ASSERT_TRUE(again.OpenSave(save_));
  // One wake in the first world and one in the restarted world, both on the same save.
  EXPECT_EQ(again.store().GetInt("wakes", 0), 2);
  EXPECT_EQ(again.store().GetInt("closed", 0), 1)
      << "written by OnDestroy while the store was open";
}

// Three worlds in turn: one with the session's defaults, one with the caller's services, one after
// haptics are handed back.
TEST_F(GameSessionTest, HandsEveryWorldTheServicesPluggedIn) {
  GameSession session(7);
  ASSERT_TRUE(session.OpenSave(save_));
  RecordingHaptics haptics;
  RecordingAnalytics analytics;
  Jukebox jukebox;
  ASSERT_TRUE(session.Start(scene_).ok());
  EXPECT_NE(session.world().Find<Haptics>(), nullptr) << "the session's own haptics";
  EXPECT_NE(session.world().Find<Analytics>(), nullptr) << "analytics kept in the save";
  EXPECT_EQ(session.world().Find<SettingsStore>(), &session.store());
  EXPECT_EQ(session.world().Find<Input>(), &session.input());

  // Services are plugged in while a world is running; the test looks for them in the world that
  // Restart() makes next.
  session.UseHaptics(&haptics);
  session.UseAnalytics(&analytics);
  session.Provide<Jukebox>(&jukebox);
  ASSERT_TRUE(session.Restart().ok());
  EXPECT_EQ(session.world().Find<Haptics>(), &haptics);
  EXPECT_EQ(session.world().Find<Analytics>(), &analytics);
  EXPECT_EQ(session.world().Find<Jukebox>(), &jukebox);

  session.UseHaptics(nullptr);
  ASSERT_TRUE(session.Restart().ok());
  EXPECT_NE(session.world().Find<Haptics>(), &haptics) << "null puts the session's own back";
}

// The input belongs to the session and lives on between worlds, so Restart() has to reset it, or a
// stick held at the end of one game would steer the next.
TEST_F(GameSessionTest, EveryGameStartsWithTheStickAtRest) {
  GameSession session;
  ASSERT_TRUE(session.OpenSave(save_));
  ASSERT_TRUE(session.Start(scene_).ok());
  session.input().SetJoystick(1.0f, 0.0f);
  session.input().SetPointerHeld(true);
  ASSERT_TRUE(session.Restart().ok());
  EXPECT_EQ(session.input().Direction(), glm::vec2(0.0f));
  EXPECT_FALSE(session.input().state().pointerHeld);
}

TEST_F(GameSessionTest, AFreshStartKeepsOnlyTheKeptKeysAndAPauseStopsGameTime) {
  RecordingSound sound;  // before the session: it must outlive the worlds
  GameSession session;
  ASSERT_TRUE(session.OpenSave(save_));
  session.UseSound(&sound);
  StartWithWriter(session);
  EXPECT_EQ(session.world().Find<Sound>(), &sound);
  // Two keys, one under the prefix that will be kept and one outside it.
  ASSERT_TRUE(session.store().SetInt("Cash", 500) && session.store().SetInt("keep/sound", 0));
  session.sound().StartLoop("siren");

  auto* requests = session.world().Find<SessionRequests>();
  ASSERT_NE(requests, nullptr);
  requests->SetPaused(true);
  // This half second is lost and not saved up: after the pause ends, a step of 0.25 brings the
  // clock to 0.25 and not 0.75. Both numbers are exact in binary, so plain equality works.
  session.Step(0.5f);
  EXPECT_EQ(session.world().timeExact(), 0.0) << "paused: the frame has no game time";
  requests->SetPaused(false);
  session.Step(0.25f);
  EXPECT_EQ(session.world().timeExact(), 0.25);

  // The request is just noted; the world runs on until the owner of the session sees
  // restartRequested() and calls Restart().
  requests->RequestFreshStart("keep/");
  EXPECT_TRUE(session.restartRequested());
  ASSERT_TRUE(session.Restart().ok());
  EXPECT_FALSE(session.restartRequested()) << "a new world starts with no request";
  EXPECT_FALSE(session.paused());
  EXPECT_FALSE(session.store().HasKey("Cash"));
  // The old writer sets this key in OnDestroy, so the keys must be cleared after the old world has
  // closed; cleared earlier, the key would be back.
  EXPECT_FALSE(session.store().HasKey("closed")) << "written while the old world closed";
  // The default of -1 tells a missing key from a stored count, and no writer was added to the new
  // world. In the next line the default 1 differs from the stored 0 for the same reason.
  EXPECT_EQ(session.store().GetInt("wakes", -1), -1);
  EXPECT_EQ(session.store().GetInt("keep/sound", 1), 0);
  EXPECT_FALSE(sound.Looping("siren")) << "a closed world's loops stop";

  // The earlier request was used up by the restart above, so this one clears nothing.
  ASSERT_TRUE(session.store().SetInt("Cash", 7));
  ASSERT_TRUE(session.Restart().ok());
  EXPECT_EQ(session.store().GetInt("Cash", 0), 7) << "a plain restart keeps the progress";
}

// Both refusals come back as values with a message naming the file.
TEST_F(GameSessionTest, RefusedSaveAndSceneSayWhy) {
  GameSession session;
  test::WriteBytes(save_, "not a database, just text that is long enough to have a header");
  EXPECT_FALSE(session.OpenSave(save_));
  EXPECT_FALSE(session.hasSave());
  EXPECT_NE(session.openError().message.find(save_), std::string::npos)
      << session.openError().message;

  // A refused save does not spoil the session: the same object opens another one.
  ASSERT_TRUE(session.OpenSave(dir_.File("good.db")));
  const SceneLoad load = session.Start(dir_.File("missing.yaml"));
  EXPECT_FALSE(load.ok());
  EXPECT_NE(load.Message().find("missing.yaml"), std::string::npos) << load.Message();
}

}  // namespace
}  // namespace cb
