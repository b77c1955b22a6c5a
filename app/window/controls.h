// The player's hands: pointer (mouse or the first finger) and keys, turned into the on-screen
// joystick's deflection, button clicks and the input service's state.
//
// A press first goes to the topmost shown Button under it (hud_layout.h): the button is clicked
// when the pointer is released over it again, and the press never moves the stick, even when the
// button cannot be clicked. Otherwise a press in the lower part of the window grabs the stick
// where it lands; dragging deflects it by the distance over the stick's radius (clamped to the
// unit circle; the Joystick component applies its own dead zone and snapping when read); release
// centres it. While the pointer does not hold the stick, WASD and the arrow keys deflect it.
// Feed writes the frame's state into the input service and every Joystick of the world, as the
// headless runner does with scripted input. Allocates nothing.
#pragma once

#include <bitset>

#include <glm/glm.hpp>

#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/services/input.h"
#include "platform/ui/button.h"

namespace cb::window {

class HudLayout;

inline constexpr float kStickAreaFraction = 2.0f / 3.0f;  // of the window's height, from below
inline constexpr float kStickRadius = 150.0f;             // [reference px]

class Controls {
 public:
  // `p` in window pixels (origin bottom left), `window` the window's size, `scale` window pixels
  // per reference pixel (the stick's radius follows the HUD's scale).
  void PointerDown(glm::vec2 p, glm::vec2 window, float scale, const HudLayout& hud);
  void PointerMove(glm::vec2 p);
  void PointerUp(glm::vec2 p, const HudLayout& hud);
  // Keys held for the stick; KeyDown also reports the key to the input service at the next Feed.
  void KeyDown(Key key);
  void KeyUp(Key key);

  void Feed(LiveInput& input, const World& world);
  // Clears the keys that went down; call after the world has stepped with them.
  void FrameDone() { keysDown_.reset(); }
  // A replay's frame, for drawing only: the stick held while the recorded pointer was, grabbed at
  // `pressedAt`, deflected as recorded; `scale` as for PointerDown.
  void ShowRecorded(const InputState& input, glm::vec2 pressedAt, float scale);

  bool stickHeld() const { return stickHeld_; }
  glm::vec2 stickOrigin() const { return origin_; }  // window pixels
  float stickRadius() const { return radius_; }      // window pixels
  glm::vec2 Deflection() const;                      // each axis -1..1, length at most 1

 private:
  bool pointerHeld_ = false;
  bool stickHeld_ = false;
  glm::vec2 origin_{0.0f};
  glm::vec2 pointer_{0.0f};
  float radius_ = 1.0f;
  Ref<Button> pressed_;
  std::bitset<kKeyCount> keysHeld_;
  std::bitset<kKeyCount> keysDown_;
};

}  // namespace cb::window
