/*
 * Tracks the connected controllers in a fixed set of slots and turns their input into keys, a
 * steering vector and rumble. HandleEvent receives SDL's events: device events open or close a
 * slot, and button events reach the player as key presses. Stick is polled instead, so axis events
 * are only claimed, not read. The slots share last_, which opening a controller or pressing a
 * button sets, and which decides whose stick is read first and which controller rumbles.
 */
#include "app/window/gamepad.h"

#include <SDL.h>

#include <optional>

#include "app/window/frame_player.h"
#include "app/window/pad_stick.h"
#include "platform/core/log.h"

namespace cb::window {

namespace {

constexpr uint32_t kLightMs = 60;
constexpr uint32_t kSoftMs = 100;

// Buttons without a key give nullopt; HandleEvent still claims their events and marks the
// controller as last used.
std::optional<Key> KeyOfButton(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return Key::Enter;
    case SDL_CONTROLLER_BUTTON_B:
      return Key::Back;
    case SDL_CONTROLLER_BUTTON_START:
      return Key::Escape;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return Key::Down;
    default:
      return std::nullopt;
  }
}

// Instance ids stay with a device while it is connected, whereas device indices shift as others
// come and go, so slots are matched by instance id.
SDL_JoystickID InstanceId(SDL_GameController* pad) {
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

}  // namespace

Gamepads::~Gamepads() {
  for (SDL_GameController*& pad : pads_) {
    if (pad != nullptr) SDL_GameControllerClose(pad);
    pad = nullptr;
  }
}

void Gamepads::OpenAll() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i);
}

void Gamepads::Open(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (SDL_GameController* pad : pads_)
    if (pad != nullptr && InstanceId(pad) == id)
      return;  // already open (SDL reports the ones present at start twice)
  // Takes the first free slot; with all kMaxPads in use the loop ends and the new controller is
  // left unopened.
  for (size_t i = 0; i < pads_.size(); ++i) {
    if (pads_[i] != nullptr) continue;
    pads_[i] = SDL_GameControllerOpen(deviceIndex);
    if (pads_[i] == nullptr) {
      Logf("gamepad: cannot open controller {}: {}", deviceIndex, SDL_GetError());
      return;
    }
    last_ = static_cast<int>(i);
    Logf("gamepad: {} connected", SDL_GameControllerName(pads_[i]) != nullptr
                                      ? SDL_GameControllerName(pads_[i])
                                      : "a controller");
    return;
  }
}

void Gamepads::Close(int instanceId) {
  for (size_t i = 0; i < pads_.size(); ++i) {
    SDL_GameController* pad = pads_[i];
    if (pad == nullptr || InstanceId(pad) != instanceId) continue;
    SDL_GameControllerClose(pad);
    pads_[i] = nullptr;
    // With -1, Rumble does nothing and Stick's first pass matches no slot, until a button press or
    // a new controller sets last_ again.
    if (last_ == static_cast<int>(i)) last_ = -1;
    Log("gamepad: a controller was disconnected");
  }
}

bool Gamepads::HandleEvent(const SDL_Event& e, FramePlayer& player) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device SDL puts the device index in `which`; for a removed one it is the
      // instance id, hence the different parameters of Open and Close.
      Open(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(e.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
      for (size_t i = 0; i < pads_.size(); ++i)
        if (pads_[i] != nullptr && InstanceId(pads_[i]) == e.cbutton.which)
          last_ = static_cast<int>(i);
      if (const auto key = KeyOfButton(e.cbutton.button)) {
        // A press for the game only: released at once so it never holds the stick.
        player.KeyDown(*key);
        player.KeyUp(*key);
      }
      return true;
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      return true;
    default:
      return false;
  }
}

glm::vec2 Gamepads::Stick() const {
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < pads_.size(); ++i) {
      SDL_GameController* pad = pads_[i];
      // The controller last used first, then any that is pushed.
      if (pad == nullptr || (pass == 0 && static_cast<int>(i) != last_)) continue;
      // The test against exact zero below relies on PadStick giving zero for a stick at rest;
      // otherwise an idle controller would mask the others.
      const glm::vec2 v = PadStick(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                                   SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
      if (v != glm::vec2(0.0f)) return v;
    }
  }
  return glm::vec2(0.0f);
}

void Gamepads::Rumble(uint16_t low, uint16_t high, uint32_t ms) const {
  if (last_ < 0 || pads_[static_cast<size_t>(last_)] == nullptr) return;
  SDL_GameControllerRumble(pads_[static_cast<size_t>(last_)], low, high, ms);
}

void Gamepads::LightImpact() {
  // Strengths run to 0xffff: here the high-frequency motor leads at about 44% (0x7000) and the low
  // one adds 12.5% (0x2000).
  Rumble(0x2000, 0x7000, kLightMs);
}

void Gamepads::SoftImpact() {
  Rumble(0x6000, 0x2000, kSoftMs);
}

}  // namespace cb::window
