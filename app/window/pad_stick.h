// A gamepad's left stick as the game's joystick: SDL's raw axes (-32768..32767, +y down) turned
// into a deflection with +v up, a round dead zone and the range past it stretched back to 0..1,
// so a stick resting a little off centre steers nothing and a full push is a full deflection.
#pragma once

#include <algorithm>
#include <cstdint>

#include <glm/glm.hpp>

namespace cb::window {

inline constexpr float kPadDeadZone = 0.2f;  // [0..1) of the stick's throw

inline glm::vec2 PadStick(int16_t rawX, int16_t rawY, float deadZone = kPadDeadZone) {
  const glm::vec2 v(static_cast<float>(rawX) / 32767.0f, -static_cast<float>(rawY) / 32767.0f);
  const float length = glm::length(v);
  if (!(length > deadZone)) return glm::vec2(0.0f);
  const float stretched = std::min((length - deadZone) / (1.0f - deadZone), 1.0f);
  return v * (stretched / length);
}

}  // namespace cb::window
