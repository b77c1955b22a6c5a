// cellblock-sim: the headless runner (see sim.h for what it does).
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/sim/sim.h"
#include "app/sim/walk_driver.h"
#include "platform/scene/scene.h"
#ifdef CB_HAVE_GAME
#include "game/game_types.h"
#include "game/state/prefs.h"
#endif

int main(int argc, char** argv) {
  cb::sim::SimOptions options;
  CLI::App app{"Plays a timeline against a scene with no window and prints what happened."};
  app.add_option("--scene", options.scene, "the scene file (YAML)")->required();
  app.add_option("--save", options.save, "the settings store (created if absent)")->required();
  app.add_option("--timeline", options.timeline, "the timeline file (YAML)")->required();
  app.add_option("--until", options.until, "seconds of game time to run")->required();
  app.add_option("--seed", options.seed, "the world's random seed")->capture_default_str();
  app.add_option("--fps", options.fps, "frames per second of game time")->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return cb::sim::kExitBadInput;
  }
  options.registerTypes = [] {
    cb::RegisterBuiltinTypes();
#ifdef CB_HAVE_GAME
    cb::game::RegisterGameTypes();
#endif
  };
  options.walkDriver = &cb::sim::MakeNavWalkDriver;
#ifdef CB_HAVE_GAME
  options.settingKinds = &cb::game::SaveKindOf;
#endif
  return cb::sim::RunSim(options, std::cout, std::cerr);
}
