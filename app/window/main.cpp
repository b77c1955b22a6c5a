// cellblock: the game in a window (see window_app.h).
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

#include <memory>

#include "app/sim/autopilot.h"
#include "app/window/screenshot.h"
#include "app/window/window_app.h"
#include "game/game_types.h"
#include "game/state/prefs.h"
#include "platform/scene/scene.h"

// Parses the command line, then goes one of two ways: one offscreen picture (RunScreenshot) or the
// interactive window (RunWindow). The result of whichever runs becomes the exit code.
int main(int argc, char** argv) {
  cb::window::WindowOptions options;
  CLI::App app{"Plays the game in a window."};
  app.add_option("--scene", options.scene, "the scene file (YAML); default: the bundled level");
  app.add_option("--save", options.save, "the save file; default: the user's data directory");
  app.add_option("--width", options.width, "window width [px]; default: fit the screen")
      ->check(CLI::Range(64, 16384));
  app.add_option("--height", options.height, "window height [px]; default: fit the screen")
      ->check(CLI::Range(64, 16384));
  app.add_flag("--fullscreen", options.fullScreen, "start full screen (F11 toggles)");
  app.add_flag("--new-game", options.newGame,
               "start a new game; the old save is kept beside it as a dated backup");
  app.add_option("--record", options.record, "write a recording of the session to this file");
  app.add_option("--replay", options.replay,
                 "play this recording (on a scratch copy of its save): Space pauses, . steps, "
                 "1/2/3 play at 1x/4x/16x");
  app.add_flag("--partial", options.partial, "let --replay play a recording that was cut short");
  app.add_option("--hash-every", options.hashEvery,
                 "print the state hash every N frames as a JSON line")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--stats", options.stats,
               "once a second, print fps, draw calls and triangles as JSON lines on stderr");
  cb::window::ScreenshotOptions shot;
  app.add_option("--screenshot", shot.out,
                 "draw one frame offscreen (no display needed) into this PNG file and exit");
  app.add_option("--at", shot.at, "with --screenshot: the game time of the picture [s]")
      ->check(CLI::Range(0.0, 86400.0));
  app.add_option(
      "--timeline", shot.timeline,
      "with --screenshot: a timeline (as the headless runner plays it) driving the game");
  bool autopilot = false;
  app.add_flag("--autopilot", autopilot, "a player bot plays, for watching");
  // CallForHelp is itself a ParseError, so it has to be caught first: asking for help exits with
  // CLI11's success code, while a real mistake prints its message and returns kExitBadInput.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return cb::window::kExitBadInput;
  }
  // With --replay and no --scene the field stays empty, so the bundled level is not mistaken for
  // the user's choice. The error_code overload keeps current_path from throwing; on failure it
  // yields an empty path.
  if (options.scene.empty() && options.replay.empty()) {
    std::error_code ec;
    options.scene =
        cb::window::FindBundledScene({std::filesystem::current_path(ec).string(), CB_SOURCE_TREE});
  }
  cb::RegisterBuiltinTypes();
  cb::game::RegisterGameTypes();
  options.settingKinds = &cb::game::SaveKindOf;
  // Only the screenshot branch reads the timeline, so without this check the option would be
  // ignored in silence.
  if (shot.out.empty() && !shot.timeline.empty()) {
    std::cerr << "cellblock: --timeline goes with --screenshot\n";
    return cb::window::kExitBadInput;
  }
  if (!shot.out.empty()) {
    // The window may fall back to the save in the user's data directory, but a picture has to name
    // its own, which keeps it away from the player's game.
    if (options.save.empty()) {
      std::cerr << "cellblock: --screenshot needs --save (a scratch save file)\n";
      return cb::window::kExitBadInput;
    }
    shot.scene = options.scene;
    shot.save = options.save;
    // A phone's portrait screen unless told otherwise.
    shot.width = options.width > 0 ? options.width : 720;
    // Follows the chosen width at 9:16 in whole pixels, rounding down: 720 gives 1280, 1000 gives
    // 1777. A --height given alone leaves the width at 720.
    shot.height = options.height > 0 ? options.height : shot.width * 16 / 9;
    return cb::window::RunScreenshot(shot, std::cerr);
  }
  if (autopilot) {
    // The callback captures the shared_ptr by value, so the pilot outlives this block and copies
    // of the callback drive the same one.
    std::shared_ptr<cb::sim::Pilot> pilot = cb::sim::MakeAutopilot({});
    options.pilot = [pilot](cb::World& world, cb::LiveInput& input, double now) {
      pilot->Frame(world, input, now);
    };
  }
  return cb::window::RunWindow(options);
}
