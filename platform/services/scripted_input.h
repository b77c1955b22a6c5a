// ScriptedInput: input for tests, played from a script on game time.
//
// A test lists what the player does and when (game seconds); Advance, called once per frame with
// the frame's game time before the world steps, applies every step that has come due. A step at
// time t lands on the first frame whose time reaches t, give or take a microsecond (fifty frames
// of 0.02 s reach 1.0 even though their float sum falls a hair short).
// Not for: the runner's timelines (they name objects and more; the runner feeds LiveInput).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/services/input.h"

namespace cb {

class ScriptedInput final : public Input {
 public:
  // Steps may be added in any order; steps at the same time apply in the order added.
  ScriptedInput& Joystick(double at, float horizontal, float vertical);
  ScriptedInput& Pointer(double at, bool held);
  ScriptedInput& Press(double at, Key key);

  // Starts a new frame at game time `now` (seconds): the previous frame's keys are forgotten,
  // then the due steps apply. Allocates nothing.
  void Advance(double now);

  const InputState& state() const override { return live_.state(); }
  // Every step has been applied.
  bool finished() const { return next_ == steps_.size(); }

 private:
  enum class Action : uint8_t { Joystick, Pointer, Press };
  struct Step {
    double at = 0;  // seconds of game time
    Action action = Action::Joystick;
    float horizontal = 0;
    float vertical = 0;
    bool held = false;
    Key key = Key::A;
  };
  ScriptedInput& Add(const Step& step);
  void Apply(const Step& step);

  std::vector<Step> steps_;  // by time; those before next_ have been applied
  size_t next_ = 0;
  LiveInput live_;
};

}  // namespace cb
