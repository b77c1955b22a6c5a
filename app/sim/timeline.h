// Timelines: the scripted steps that drive the headless runner.
//
// A timeline is a YAML list of steps, each a map with `at` (seconds from the runner's start; the
// clock goes on across restarts) and one action:
//   joystick: [h, v]            pointer: down | up            key: A
//   teleport: {object, to}      walk: {object, to}            (to: a path or [x, y, z])
//   call: "/Path:Component.Method"  (with an optional sibling `args: [...]`)
//   set: {path, value}          click: /Path/To/Button        dump: [paths] (or one path)
//   expect: {path: value, ...}  restart: true                 crash: true
// Paths are field paths (platform/meta/paths.h), "prefs:KEY" for the settings store, or the
// read-only "audio:..." and "haptics:..." values of what the game played (service_paths.h).
// `key: Back` is a gamepad's B.
// Everything that can be checked without the world is checked at load, with file:line:column.
// Whether a walk's target can be reached is not among them: the timeline loads before the scene,
// and a target named by path is read when the step runs; see sim.h for how a walk that cannot get
// there is reported.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/meta/paths.h"
#include "platform/meta/value.h"
#include "platform/services/input.h"

namespace cb::sim {

enum class Action : uint8_t {
  Joystick,
  Pointer,
  Key,
  Teleport,
  Walk,
  Call,
  Set,
  Click,
  Dump,
  Expect,
  Restart,
  Crash
};

// A value's place: a field of the world, or a key of the settings store.
struct ValuePath {
  std::string text;  // as written
  bool isPref = false;
  std::string prefKey;     // for prefs
  bool isService = false;  // audio: or haptics: (read-only; the text is the path)
  meta::FieldPath field;
};

struct Step {
  double at = 0;  // seconds
  meta::Mark mark;
  Action action = Action::Dump;
  glm::vec2 joystick{0.0f};
  bool pointerDown = false;
  Key key = Key::A;
  std::string object;  // teleport, walk, click: the object's path; call: the object's path
  bool toIsPath = false;
  std::string toPath;
  glm::vec3 toPoint{0.0f};
  std::string component;  // call
  std::string method;     // call
  std::vector<meta::Value> args;
  std::vector<ValuePath> paths;     // dump; set and expect use paths[i] with values[i]
  std::vector<meta::Value> values;  // set, expect
};

struct Timeline {
  std::string file;
  std::vector<Step> steps;  // in time order (steps at the same time keep the file's order)
};

// Parses timeline text; false with `error` set to "file:line:column: message".
bool ParseTimeline(const std::string& text, const std::string& file, Timeline& out,
                   std::string& error);
bool LoadTimelineFile(const std::string& path, Timeline& out, std::string& error);

// A teleport, set or call step as a one-step timeline (JSON, which is YAML), for recordings: the
// replay parses it back into the same step. Empty for any other action.
std::string StepText(const Step& s);

// "file:line:column" of a step (or of something inside it).
std::string Where(const std::string& file, meta::Mark mark);

}  // namespace cb::sim
