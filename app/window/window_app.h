// The game in a window: SDL2 for the window, input and the GL context; OpenGL ES 3 for the scene
// and the HUD. This header has no SDL or GL in it, so tests can use its plain parts.
//
// RunWindow loads the scene (a scene error prints the loader's message and returns 2), opens the
// save file, provides the runner's services with the window's devices in place of the silent
// ones (sound through SDL2_mixer, silent with one log line when there is no device; the gamepads'
// rumble as haptics), then loops until the window is closed: events → controls and gamepads,
// fixed game frames for the real time elapsed, a restart when the game asks for one, draw
// (window_frame.h), then vsync or a wait until the next game frame is due. Esc goes to the game
// (it opens the settings panel). While the window has no focus no game frame runs, so the game
// pauses. On the way out the world is closed before the store, so every component's OnDestroy
// still reaches it, and the sound after the world.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cb {
class World;
class LiveInput;
}  // namespace cb

#include <glm/glm.hpp>

#include "platform/store/stored_value.h"

namespace cb::window {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // no window or GL context could be had
inline constexpr int kExitBadInput = 2;  // scene or save file refused

struct WindowOptions {
  std::string scene;        // empty: the bundled level
  std::string save;         // empty: the default save path
  int width = 0;            // [px]; 0: fit the screen in portrait (see PortraitWindowSize)
  int height = 0;           // [px]; 0: as width does
  int rate = 60;            // game frames per second
  bool fullScreen = false;  // start full screen (F11 toggles)
  bool newGame = false;     // move the save aside (BackUpSave) and start from the beginning
  // Record and replay (platform/session/recording.h, frame_player.h). `replay` plays a recording
  // on a scratch copy of its save, with its seed, rate and scene (`scene`, when given, says where
  // that scene is now); keys: Space pauses, . steps one frame while paused, 1 / 2 / 3 play at
  // 1x / 4x / 16x. `hashEvery`: a state hash line on standard output every N frames.
  std::string record;
  std::string replay;
  bool partial = false;  // a replay may play a recording cut short
  int hashEvery = 0;
  bool stats = false;  // once a second, a JSON line of fps, draw calls and triangles on stderr
  // The kind each key of the save holds (see SettingsStore::Open); none: any.
  SettingKindRule settingKinds = nullptr;
  // Plays in the player's place (`--autopilot`): called every frame after the controls, with the
  // world, the input to set and the game time.
  std::function<void(World&, LiveInput&, double)> pilot;
};

// The window's size for a screen whose usable area is `usable` pixels: a 9:16 portrait window
// 90% of the usable height (narrowed to 90% of the width on a tall, narrow screen), never under
// 270x480. An unknown screen (zero or negative) gives 540x960. A given width or height wins; the
// other follows the 9:16 shape when left 0.
glm::ivec2 PortraitWindowSize(glm::ivec2 usable, int width, int height);

// The bundled level: scenes/prison.yaml if any root has it, else scenes/demo.yaml, trying the
// roots in order; empty when neither exists.
std::string FindBundledScene(const std::vector<std::string>& roots);

// Registers the scene vocabulary (built-in and game types); call once before RunWindow.
int RunWindow(const WindowOptions& options);

}  // namespace cb::window
