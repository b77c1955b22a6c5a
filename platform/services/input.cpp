/*
 * Translates between keys and their names through one table, and cleans joystick values before
 * they enter the input state.
 */
#include "platform/services/input.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace cb {

namespace {

// Indexed by Key's numeric value, so the order must match the enum; a key added there needs its
// name at the same place here.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "A", "B", "C", "D",     "E",     "F",      "G",    "H",     "I",  "J",    "K",
    "L", "M", "N", "O",     "P",     "Q",      "R",    "S",     "T",  "U",    "V",
    "W", "X", "Y", "Z",     "0",     "1",      "2",    "3",     "4",  "5",    "6",
    "7", "8", "9", "Space", "Enter", "Escape", "Left", "Right", "Up", "Down", "Back",
};

float Axis(float value) {
  // std::clamp would pass NaN through, since its comparisons with NaN are false.
  return std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

}  // namespace

std::string_view KeyName(Key key) {
  assert(key < Key::Count && "not a key");
  return kKeyNames[static_cast<size_t>(key)];
}

std::optional<Key> KeyFromName(std::string_view name) {
  for (size_t i = 0; i < kKeyCount; ++i) {
    if (kKeyNames[i] == name) return static_cast<Key>(i);
  }
  return std::nullopt;
}

void LiveInput::SetJoystick(float horizontal, float vertical) {
  state_.horizontal = Axis(horizontal);
  state_.vertical = Axis(vertical);
}

}  // namespace cb
