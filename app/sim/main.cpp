// cellblock-sim: the headless runner (see sim.h for what it does).
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/sim/sim.h"
#include "app/sim/walk_driver.h"
#include "game/game_types.h"
#include "game/state/prefs.h"
#include "game/state/progress_summary.h"
#include "platform/scene/scene.h"

// Maps the command line to SimOptions, checks which options go together, adds the game's own hooks
// and returns RunSim's result as the exit status.
int main(int argc, char** argv) {
  cb::sim::SimOptions options;
  CLI::App app{"Plays a timeline against a scene with no window and prints what happened."};
  // Without --replay the first four are required (checked below: a replay brings its own).
  app.add_option("--scene", options.scene, "the scene file (YAML)");
  app.add_option("--save", options.save, "the settings store (created if absent)");
  app.add_option("--timeline", options.timeline, "the timeline file (YAML)");
  app.add_option("--until", options.until, "seconds of game time to run");
  app.add_option("--seed", options.seed, "the world's random seed")->capture_default_str();
  app.add_option("--fps", options.fps, "frames per second of game time")->capture_default_str();
  app.add_option("--record", options.record, "write a recording of the run to this file");
  app.add_option("--replay", options.replay,
                 "play this recording (on a scratch copy of its save); --until and --timeline "
                 "are optional, --scene says where its scene is now");
  app.add_flag("--partial", options.partial, "let --replay play a recording that was cut short");
  app.add_option("--hash-every", options.hashEvery,
                 "print the state hash every N frames as a JSON line")
      ->check(CLI::NonNegativeNumber);
  // A local flag, because options.summary is a function and is set further down.
  bool summary = false;
  app.add_flag("--summary", summary,
               "end with a few plain lines on the error stream: cash, purchases, objectives");
  try {
    // CLI11 reports a request for help as an exception derived from ParseError, so it has to be
    // caught first. Help keeps the library's exit code, while for real errors the library's code
    // is dropped in favour of the runner's own.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return cb::sim::kExitBadInput;
  }
  if (options.replay.empty()) {
    for (const char* name : {"--scene", "--save", "--timeline", "--until"}) {
      // Tests whether the option was given, not its value, so "--until 0" passes.
      if (app.count(name) == 0) {
        std::cerr << "cellblock-sim: " << name << " is required (unless --replay)\n";
        return cb::sim::kExitBadInput;
      }
    }
  } else {
    if (app.count("--save") != 0 || app.count("--seed") != 0 || app.count("--fps") != 0) {
      std::cerr << "cellblock-sim: --save, --seed and --fps come from the recording with --replay "
                   "(the replay plays on a scratch copy of the recorded save)\n";
      return cb::sim::kExitBadInput;
    }
    // A negative value tells RunSim to play the recording to its end; without this the default of
    // the field would decide.
    if (app.count("--until") == 0) options.until = -1;
  }
  // Stored here and called by the runner before it reads the timeline or loads the scene, so the
  // types are known by then.
  options.registerTypes = [] {
    cb::RegisterBuiltinTypes();
    cb::game::RegisterGameTypes();
  };
  options.walkDriver = &cb::sim::MakeNavWalkDriver;
  if (summary) options.summary = &cb::game::ProgressSummary;
  options.settingKinds = &cb::game::SaveKindOf;
  return cb::sim::RunSim(options, std::cout, std::cerr);
}
