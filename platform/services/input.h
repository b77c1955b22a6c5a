// Input: what the player does this frame, as the game reads it.
//
// For: the on-screen joystick's deflection (h, v), whether the primary pointer (a touch, the left
// mouse button) is held, and which keys went down during this frame.
// Not for: dead zones and snapping (the Joystick component applies them), text entry, gestures,
// several pointers.
//
// Frame rule: a front end calls BeginFrame, feeds the frame's device events, then steps the world;
// a key pressed during that feeding reads as "went down" for exactly that one frame. Reading
// never allocates.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

namespace cb {

// clang-format off
enum class Key : uint8_t {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Space, Enter, Escape, Left, Right, Up, Down,
  Back,  // a gamepad's B, a phone's back button: closes what is open
  Count
};
// clang-format on
inline constexpr size_t kKeyCount = static_cast<size_t>(Key::Count);

// "A".."Z", "0".."9", "Space", "Enter", "Escape", "Left", "Right", "Up", "Down", "Back".
std::string_view KeyName(Key key);
// The key of an exact name from KeyName (case matters); nothing for any other text, so that a
// timeline loader can report the bad name with its place.
std::optional<Key> KeyFromName(std::string_view name);

struct InputState {
  float horizontal = 0;  // joystick, -1 (left) .. 1 (right)
  float vertical = 0;    // joystick, -1 (down) .. 1 (up)
  bool pointerHeld = false;
  std::bitset<kKeyCount> keysDown;  // went down during the current frame

  // (h, v); not normalised, so its length is the deflection (0..sqrt 2 on a square stick).
  glm::vec2 Direction() const { return {horizontal, vertical}; }
  bool WentDown(Key key) const { return keysDown.test(static_cast<size_t>(key)); }
};

// What the game reads through.
class Input {
 public:
  virtual ~Input() = default;
  virtual const InputState& state() const = 0;

  float Horizontal() const { return state().horizontal; }
  float Vertical() const { return state().vertical; }
  glm::vec2 Direction() const { return state().Direction(); }
  bool PointerHeld() const { return state().pointerHeld; }
  bool KeyWentDown(Key key) const { return state().WentDown(key); }
};

// The default: the window and the headless runner feed it.
class LiveInput final : public Input {
 public:
  const InputState& state() const override { return state_; }

  // Each axis is clamped to -1..1; NaN counts as 0 (a device glitch must not reach physics).
  void SetJoystick(float horizontal, float vertical);
  void SetPointerHeld(bool held) { state_.pointerHeld = held; }
  void PressKey(Key key) { state_.keysDown.set(static_cast<size_t>(key)); }
  // Forgets the keys that went down in the previous frame; the joystick and pointer stay.
  void BeginFrame() { state_.keysDown.reset(); }

 private:
  InputState state_;
};

}  // namespace cb
