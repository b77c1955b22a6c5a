// cellblock-sim: the headless runner (see sim.h for what it does).
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/sim/sim.h"
#include "app/sim/walk_driver.h"
#include "game/game_types.h"
#include "game/state/prefs.h"
#include "game/state/progress_summary.h"
#include "platform/scene/scene.h"

int main(int argc, char** argv) {
  cb::sim::SimOptions options;
  CLI::App app{"Plays a timeline against a scene with no window and prints what happened."};
  app.add_option("--scene", options.scene, "the scene file (YAML)")->required();
  app.add_option("--save", options.save, "the settings store (created if absent)")->required();
  app.add_option("--timeline", options.timeline, "the timeline file (YAML)")->required();
  app.add_option("--until", options.until, "seconds of game time to run")->required();
  app.add_option("--seed", options.seed, "the world's random seed")->capture_default_str();
  app.add_option("--fps", options.fps, "frames per second of game time")->capture_default_str();
  bool summary = false;
  app.add_flag("--summary", summary,
               "end with a few plain lines on the error stream: cash, purchases, objectives");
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
    cb::game::RegisterGameTypes();
  };
  options.walkDriver = &cb::sim::MakeNavWalkDriver;
  if (summary) options.summary = &cb::game::ProgressSummary;
  options.settingKinds = &cb::game::SaveKindOf;
  return cb::sim::RunSim(options, std::cout, std::cerr);
}
