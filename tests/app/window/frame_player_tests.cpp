// The window's input layer recorded and fed back from the recording, with no display: a drag on
// the stick, keys and button presses give the same state hashes in the replay as in the recorded
// run; while replaying, the hands are ignored.
#include <gtest/gtest.h>

#include <sstream>

#include "app/window/frame_player.h"
#include "app/window/hud_layout.h"
#include "game/game_types.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "tests/platform/store/temp_dir.h"

namespace cb::window {
namespace {

constexpr glm::vec2 kWindow{1080, 1920};  // scale 1
constexpr float kStep = 1.0f / 60.0f;

struct Played {
  const char* scene;
  bool hasButton;  // shows a button to press in the first seconds
};

class FramePlayerTest : public ::testing::TestWithParam<Played> {
 protected:
  FramePlayerTest() {
    RegisterBuiltinTypes();
    game::RegisterGameTypes();
  }

  // The centre of a shown, clickable button, if the HUD has one.
  static bool ClickableButton(const HudLayout& hud, glm::vec2& at) {
    for (const HudItem& item : hud.items()) {
      const Button* b = item.object->GetComponent<Button>();
      if (b == nullptr || !b->clickable()) continue;
      at = (item.rect.min + item.rect.max) * 0.5f;
      if (hud.ButtonAt(at) == b) return true;
    }
    return false;
  }

  test::TempDir dir_;
  std::string save_ = dir_.File("save.db");
  std::string file_ = dir_.File("window.rec");
};

TEST_P(FramePlayerTest, AReplayGivesTheRecordedRunsHashes) {
  const char* const level = GetParam().scene;
  std::ostringstream recordedLines;
  int clicks = 0;
  uint64_t frames = 0;
  {
    GameSession session;
    ASSERT_TRUE(session.OpenSave(save_));
    Recorder recorder;
    std::string error;
    ASSERT_TRUE(BeginRecording(recorder, session, file_, level, 60, true, error)) << error;
    ASSERT_TRUE(session.Start(level).ok());
    Controls controls;
    FramePlayer player(session, controls);
    HashLines lines(15, 60, recordedLines, &recorder);
    player.UseRecorder(&recorder);
    player.UseHashLines(&lines);
    HudLayout hud;
    for (int f = 0; f < 900; ++f) {
      hud.Build(session.world(), kWindow, nullptr);
      if (f == 10) player.PointerDown({540, 400}, kWindow, 1.0f, hud);
      if (f > 10 && f < 200) player.PointerMove({540 + f % 90, 400 + f});
      if (f == 200) player.PointerUp({540, 600}, hud);
      if (f == 250) player.KeyDown(Key::W);
      if (f == 300) player.KeyDown(Key::D);
      if (f == 400) player.KeyUp(Key::W);
      if (f == 420) player.KeyUp(Key::D);
      glm::vec2 at;
      if (f % 100 == 50 && ClickableButton(hud, at)) {
        player.PointerDown(at, kWindow, 1.0f, hud);
        player.PointerUp(at, hud);
        ++clicks;
      }
      ASSERT_TRUE(player.Frame(kStep));
    }
    frames = player.frame();
    session.CloseWorld();
    ASSERT_TRUE(recorder.Close(error)) << error;
  }
  EXPECT_EQ(clicks > 0, GetParam().hasButton);

  Replay replay;
  ScratchSave scratch;
  std::string scene, notes, error;
  ASSERT_TRUE(PrepareReplay(file_, "", false, replay, scratch, scene, notes, error)) << error;
  EXPECT_EQ(notes, "");
  GameSession session(replay.header().seed);
  ASSERT_TRUE(session.OpenSave(scratch.path()));
  ASSERT_TRUE(session.Start(scene).ok());
  Controls controls;
  FramePlayer player(session, controls);
  std::ostringstream replayedLines;
  HashLines lines(15, replay.header().fps, replayedLines, nullptr);
  player.UseReplay(&replay);
  player.UseHashLines(&lines);
  HudLayout hud;
  hud.Build(session.world(), kWindow, nullptr);
  // The hands do nothing to a replay.
  player.PointerDown({540, 400}, kWindow, 1.0f, hud);
  player.PointerMove({900, 900});
  player.KeyDown(Key::A);
  while (player.Frame(kStep)) {
  }
  EXPECT_EQ(player.stopped(), "");
  EXPECT_EQ(player.frame(), frames);
  EXPECT_EQ(replayedLines.str(), recordedLines.str());
  EXPECT_FALSE(player.Frame(kStep)) << "an ended replay stays ended";
}

// The default level (stick and keys; its first buttons are far from the start) and a HUD with a
// button in the stick's area.
INSTANTIATE_TEST_SUITE_P(Scenes, FramePlayerTest,
                         // The level's button is the settings' gear: its clicks pause the game.
                         ::testing::Values(Played{"scenes/prison.yaml", true},
                                           Played{"tests/app/window/hud_scene.yaml", true}),
                         [](const ::testing::TestParamInfo<Played>& param) {
                           return std::string_view(param.param.scene).find("prison") !=
                                          std::string_view::npos
                                      ? std::string("Level")
                                      : "Hud";
                         });

}  // namespace
}  // namespace cb::window
