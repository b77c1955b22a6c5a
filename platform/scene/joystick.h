// Joystick: the on-screen stick's model. The window feeds it from touch, mouse or keys; the
// headless runner's `joystick` action sets its deflection. Game code reads Horizontal, Vertical
// and Direction.
#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace cb {

class World;

class Joystick final : public ComponentT<Joystick> {
 public:
  static constexpr std::string_view kTypeName = "Joystick";

  float deadZone = 0.0f;  // deflections shorter than this read as none [0..1]
  bool snapX = false;     // the horizontal reading is -1, 0 or 1
  bool snapY = false;     // the vertical reading is -1, 0 or 1

  // The raw deflection, each axis in [-1, 1]; longer than 1 is scaled back onto the unit circle.
  void SetInput(glm::vec2 deflection);
  glm::vec2 input() const { return input_; }
  // Lets go of the stick (a button or a cut-scene may do so).
  void Recentre() { input_ = glm::vec2(0.0f); }

  float Horizontal() const;
  float Vertical() const;
  glm::vec2 Direction() const { return {Horizontal(), Vertical()}; }

 private:
  float Axis(float value, bool snap) const;
  glm::vec2 input_{0.0f};
};

// What the front ends do each frame: every on-screen stick of the world (templates aside) takes
// the input's deflection.
void FeedJoysticks(const World& world, glm::vec2 deflection);

}  // namespace cb
