/*
 * Turns pointer and key events into held state that Feed reads once a frame. A press goes either
 * to a button or to the stick, and Deflection works out the stick from the held state whenever
 * asked. FrameDone has to follow the world's step, or the same key presses would be fed again.
 */
#include "app/window/controls.h"

#include <algorithm>
#include <cmath>

#include "app/window/hud_layout.h"
#include "platform/scene/joystick.h"

namespace cb::window {

void Controls::PointerDown(glm::vec2 p, glm::vec2 window, float scale, const HudLayout& hud) {
  pointerHeld_ = true;
  pointer_ = p;
  if (Button* button = hud.ButtonAt(p)) {
    pressed_ = button;
    return;
  }
  pressed_ = nullptr;
  if (p.y > window.y * kStickAreaFraction) return;
  stickHeld_ = true;
  origin_ = p;
  // The floor of 1 keeps Deflection from dividing by zero.
  radius_ = std::max(kStickRadius * scale, 1.0f);
}

void Controls::PointerMove(glm::vec2 p) {
  if (std::isfinite(p.x) && std::isfinite(p.y)) pointer_ = p;
}

void Controls::PointerUp(glm::vec2 p, const HudLayout& hud) {
  pointerHeld_ = false;
  stickHeld_ = false;
  Button* pressed = pressed_.Get();
  pressed_ = nullptr;
  if (pressed != nullptr && hud.ButtonAt(p) == pressed && pressed->clickable()) pressed->Click();
}

void Controls::KeyDown(Key key) {
  keysHeld_.set(static_cast<size_t>(key));
  // Kept apart from keysHeld_, so a key released before the next Feed is still reported.
  keysDown_.set(static_cast<size_t>(key));
}

void Controls::KeyUp(Key key) {
  keysHeld_.reset(static_cast<size_t>(key));
}

glm::vec2 Controls::Deflection() const {
  if (stickHeld_) {
    const glm::vec2 d = (pointer_ - origin_) / radius_;
    const float length = glm::length(d);
    return length > 1.0f ? d / length : d;
  }
  auto held = [&](Key a, Key b) {
    return keysHeld_.test(static_cast<size_t>(a)) || keysHeld_.test(static_cast<size_t>(b));
  };
  glm::vec2 d(0.0f);
  if (held(Key::A, Key::Left)) d.x -= 1.0f;
  if (held(Key::D, Key::Right)) d.x += 1.0f;
  if (held(Key::W, Key::Up)) d.y += 1.0f;
  if (held(Key::S, Key::Down)) d.y -= 1.0f;
  const float length = glm::length(d);
  // W and D together give (1, 1), length 1.41, which becomes (0.71, 0.71).
  return length > 1.0f ? d / length : d;
}

void Controls::ShowRecorded(const InputState& input, glm::vec2 pressedAt, float scale) {
  pointerHeld_ = input.pointerHeld;
  stickHeld_ = input.pointerHeld;
  radius_ = std::max(kStickRadius * scale, 1.0f);
  origin_ = pressedAt;
  // Places the pointer so that Deflection gives back the recorded direction.
  pointer_ = origin_ + input.Direction() * radius_;
}

void Controls::Feed(LiveInput& input, const World& world) {
  const glm::vec2 d = Deflection();
  input.SetJoystick(d.x, d.y);
  input.SetPointerHeld(pointerHeld_);
  for (size_t i = 0; i < kKeyCount; ++i)
    if (keysDown_.test(i)) input.PressKey(static_cast<Key>(i));
  FeedJoysticks(world, input.Direction());
}

}  // namespace cb::window
