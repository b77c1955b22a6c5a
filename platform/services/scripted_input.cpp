#include "platform/services/scripted_input.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace cb {

namespace {

// Game time is a sum of float frame times; a step due at 1.0 must not wait a frame for 0.99999998.
constexpr double kDueSlack = 1e-6;

}  // namespace

ScriptedInput& ScriptedInput::Joystick(double at, float horizontal, float vertical) {
  return Add({at, Action::Joystick, horizontal, vertical, false, Key::A});
}

ScriptedInput& ScriptedInput::Pointer(double at, bool held) {
  return Add({at, Action::Pointer, 0, 0, held, Key::A});
}

ScriptedInput& ScriptedInput::Press(double at, Key key) {
  assert(key < Key::Count && "not a key");
  return Add({at, Action::Press, 0, 0, false, key});
}

ScriptedInput& ScriptedInput::Add(const Step& step) {
  // Only the steps still to come are kept in order; an applied step is never replayed.
  const auto from = steps_.begin() + static_cast<std::ptrdiff_t>(next_);
  const auto at = std::upper_bound(from, steps_.end(), step.at,
                                   [](double t, const Step& s) { return t < s.at; });
  steps_.insert(at, step);
  return *this;
}

void ScriptedInput::Advance(double now) {
  live_.BeginFrame();
  while (next_ < steps_.size() && steps_[next_].at <= now + kDueSlack) Apply(steps_[next_++]);
}

void ScriptedInput::Apply(const Step& step) {
  switch (step.action) {
    case Action::Joystick:
      live_.SetJoystick(step.horizontal, step.vertical);
      break;
    case Action::Pointer:
      live_.SetPointerHeld(step.held);
      break;
    case Action::Press:
      live_.PressKey(step.key);
      break;
  }
}

}  // namespace cb
