/*
 * Stores one bounded deflection and derives both axis readings from it each time they are asked
 * for.
 */
#include "platform/scene/joystick.h"

#include <cmath>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace cb {

void Joystick::SetInput(glm::vec2 deflection) {
  if (!std::isfinite(deflection.x) || !std::isfinite(deflection.y)) deflection = glm::vec2(0.0f);
  const float length = glm::length(deflection);
  // For example, (3, 4) has length 5 and becomes (0.6, 0.8).
  input_ = length > 1.0f ? deflection / length : deflection;
}

float Joystick::Axis(float value, bool snap) const {
  // The dead zone is tested on the whole deflection and not per axis: with deadZone 0.2, an input
  // of (0.1, 0.9) still reads 0.1 across.
  if (glm::length(input_) <= deadZone) return 0.0f;
  if (!snap || value == 0.0f) return value;
  return value > 0.0f ? 1.0f : -1.0f;
}

float Joystick::Horizontal() const {
  return Axis(input_.x, snapX);
}

float Joystick::Vertical() const {
  return Axis(input_.y, snapY);
}

void FeedJoysticks(const World& world, glm::vec2 deflection) {
  // The world's list holds no templates: their components never join it.
  for (Joystick* stick : world.ComponentsOfType<Joystick>()) stick->SetInput(deflection);
}

}  // namespace cb
