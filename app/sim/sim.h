// The headless runner: loads a scene, plays a timeline against it at a fixed frame rate, and
// writes dumps and failed expectations as JSON lines.
//
// For: scenario tests, the determinism gate, and scripts/play. The same scene, timeline, seed and
// fps give byte-identical output: fixed steps, the world's seeded random, no wall clock.
// Frame rule: at each frame the due steps run (in time order), then the world steps one frame.
// A step at time t runs before the first frame that starts at or after t; a step after --until
// never runs.
// Walks: a `walk` step steers until the object arrives, while later steps go on firing at their
// times. A `joystick` step during a walk ends the walk and its deflection stands; another `walk`
// replaces it; `restart` ends it. A walk that cannot get there (see walk_driver.h) is a failed
// step: a line on the error stream naming the timeline's file:line, a JSON line
// {"t", "frame", "walk": object, "wanted": target, "got": where it stands, "error": why} on
// standard output, and exit status 1 at the end, as for a failed expectation. `restart` closes the
// world and loads the scene again on the same store; `crash` ends the process at once (in-process,
// see SimOptions::crashExits). Output: stdout gets only JSON lines; log lines go to the error
// stream, prefixed with the time.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/world.h"
#include "platform/services/input.h"
#include "platform/store/settings_store.h"
#include "platform/store/stored_value.h"

namespace cb::sim {

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitExpectFailed = 1;
inline constexpr int kExitBadInput = 2;

enum class WalkState : uint8_t {
  Walking,  // the stick is set for this frame
  Arrived,  // near enough: the runner centres the stick
  Failed,   // cannot get there (the reason is in `why`): the runner centres the stick
};

// Steers an object to a point by the joystick, frame by frame (walk_driver.h has the one that
// follows the walkable mesh). One is made for each walk step; Steer is called before every frame
// of the walk, the step's own frame first.
class WalkDriver {
 public:
  virtual ~WalkDriver() = default;
  virtual WalkState Steer(World& world, GameObject& object, const glm::vec3& to, LiveInput& input,
                          std::string& why) = 0;
};

struct SimOptions {
  std::string scene;     // scene file
  std::string save;      // settings store file (created if absent)
  std::string timeline;  // timeline file
  double until = 0;      // seconds of game time to run
  uint64_t seed = 1;
  int fps = 60;
  // Registers every component type the scene may use; called once before anything loads.
  std::function<void()> registerTypes;
  // The kind each key of the save holds (see SettingsStore::Open); none: any.
  SettingKindRule settingKinds = nullptr;
  // Makes the walk driver for each walk step; empty means the walkable mesh's (walk_driver.h).
  std::function<std::unique_ptr<WalkDriver>()> walkDriver;
  // When set, its text is written to the error stream at the end of the run (under a line
  // "-- summary"), while the world still runs: a few plain lines for people, after the log.
  std::function<std::string(const SettingsStore&)> summary;
  // `crash` ends the process (true, the executable) or just stops the run without closing the
  // store cleanly being observable (false, tests in-process).
  bool crashExits = true;
  // Record and replay (platform/session/recording.h). `record`: write the run into this file.
  // `replay`: play this recording instead; the seed, frame rate, scene and save come from it
  // (`scene`, when set, says where the recorded scene is now; its content must be unchanged), the
  // save is a scratch copy, `until` < 0 plays it all, and a timeline is optional: only its dump
  // and expect steps run, seeing each frame after the recorded actions of that frame. A replay
  // that drifts from the recording (a recorded state hash or click does not match) ends there
  // with status 1 and a line saying at which frame.
  std::string record;
  std::string replay;
  bool partial = false;  // a replay may play a recording cut short, up to where it stops
  // Every this many frames (0: never) a line {"t", "frame", "hash"} with the state hash
  // (platform/session/state_hash.h); a recording made with it keeps the hashes for the replay.
  int hashEvery = 0;
};

// Runs to the end and returns the exit status. JSON lines go to `out`, messages and log lines to
// `err`.
int RunSim(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace cb::sim
