// cellblock: the game in a window (see window_app.h).
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/window/window_app.h"
#include "game/game_types.h"
#include "game/state/prefs.h"
#include "platform/scene/scene.h"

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
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return cb::window::kExitBadInput;
  }
  if (options.scene.empty()) {
    std::error_code ec;
    options.scene =
        cb::window::FindBundledScene({std::filesystem::current_path(ec).string(), CB_SOURCE_TREE});
  }
  cb::RegisterBuiltinTypes();
  cb::game::RegisterGameTypes();
  options.settingKinds = &cb::game::SaveKindOf;
  return cb::window::RunWindow(options);
}
