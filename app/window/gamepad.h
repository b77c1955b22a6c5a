// Gamepads for the window: SDL game controllers that may come and go while the game runs.
//
// The left stick steers the guard (pad_stick.h); A is Enter (presses the focused or only button
// of the open panel), B is Back (closes a panel), Start is Escape (opens or closes the settings),
// and the d-pad's up and down move the panel's focus. The game reads these as the keys they
// stand for, so a keyboard does the same. As the Haptics service it turns the game's light and
// soft impacts into a short rumble of the controller last used (the game honours the player's
// haptics setting before it calls).
// Needs SDL initialised with SDL_INIT_GAMECONTROLLER; controllers are closed by the destructor,
// which must run before SDL_Quit. Allocates nothing per frame.
#pragma once

#include <array>

#include <glm/glm.hpp>

#include "platform/services/haptics.h"

union SDL_Event;
struct _SDL_GameController;

namespace cb::window {

class FramePlayer;

class Gamepads final : public Haptics {
 public:
  static constexpr int kMaxPads = 4;

  Gamepads() = default;
  ~Gamepads() override;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Opens every controller already plugged in.
  void OpenAll();
  // Plugging, unplugging and buttons; true when the event was a controller's.
  bool HandleEvent(const SDL_Event& e, FramePlayer& player);
  // The stick of the controller last used, with the dead zone applied; 0 with none.
  glm::vec2 Stick() const;

  void LightImpact() override;
  void SoftImpact() override;

 private:
  void Open(int deviceIndex);
  void Close(int instanceId);
  void Rumble(uint16_t low, uint16_t high, uint32_t ms) const;

  std::array<_SDL_GameController*, kMaxPads> pads_{};
  int last_ = -1;  // index into pads_ of the controller last used
};

}  // namespace cb::window
