// The runner tests' components and the outcome of a run. InputProbe shows what the game saw (input,
// store, random, lifecycle) through plain fields a timeline can expect; StickMover walks by the
// joystick.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/component.h"

namespace cb::test {

// What one in-process run of the runner gave back.
struct Outcome {
  int status = -1;
  std::string out;  // the JSON lines
  std::string err;  // messages and the log
};

class InputProbe : public ComponentT<InputProbe> {
 public:
  static constexpr std::string_view kTypeName = "InputProbe";

  bool pointerHeld = false;
  int keysDown = 0;     // keys that went down, counted over frames
  std::string lastKey;  // the latest of them
  int counter = 0;      // Bump and Add
  int starts = 0;       // Start calls of this instance
  int randomPick = -1;  // drawn from the world's random at start

  void Start() override;
  void Update() override;
  void Bump() { ++counter; }
  void Add(int amount, float scale) {
    counter += static_cast<int>(static_cast<float>(amount) * scale);
  }
  // Writes the store as game code does.
  void SetPref(std::string_view key, int value);
};

// Moves its object's rigid body by the joystick, as the guard's controller does (h along world
// +X, v along +Z, `speed` at full deflection), and counts the zones it walks into: the walk tests'
// stand-in for the guard.
class StickMover : public ComponentT<StickMover> {
 public:
  static constexpr std::string_view kTypeName = "StickMover";

  float speed = 4.0f;  // at full deflection [m/s]
  int zoneEnters = 0;  // trigger zones entered so far

  void FixedUpdate() override;
  void OnTriggerEnter(Collider& /*other*/) override { ++zoneEnters; }
};

// Registers the built-ins and the probes.
void RegisterSimTestTypes();

}  // namespace cb::test
