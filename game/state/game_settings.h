// GameSettings: the player's own settings (sound, music, haptics) and the settings panel that
// changes them, with a reset of progress behind a confirmation.
//
// The settings live in the store under keys starting with "settings/" (ints, 1 on and 0 off,
// absent meaning on). No key of the game's progress has a '/' after a name (object names cannot
// hold one, and the zones' price keys start with it), so none can collide with them; a reset of
// progress removes every other key and keeps these.
//
// What it does:
//   - On creation it gives the sound service the volumes the settings ask for (effects 1 or 0,
//     music musicVolume or 0); on start it starts the music loop when music is on.
//   - The panel opens with OpenSettings (the HUD's gear button), Esc or a gamepad's Start, and
//     closes with CloseSettings, Esc again or Back (a gamepad's B). While it is open the game is
//     paused (SessionRequests) with its effect loops held (the music plays on), the stick moves
//     nothing, and Up/Down (W/S) move the focus over
//     `panelButtons` (the focused one drawn 8% larger), Enter or Space presses it.
//   - AskReset shows `confirmPanel` (focus on its first button, by convention the cancel);
//     ConfirmReset asks the front end for a fresh start of the level (every key but the settings
//     removed in one transaction), CancelReset hides the confirmation and changes nothing.
//   - With no panel of its own open, the keys work the HUD's upgrade panel when it is shown
//     (NpcManager's upgradeButtons): Up/Down focus, Enter/Space press, Back or Esc close it.
// One per scene, reached through `instance`.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {

class GameSettings : public ComponentT<GameSettings> {
 public:
  static constexpr std::string_view kTypeName = "GameSettings";
  static inline GameSettings* instance = nullptr;

  static constexpr std::string_view kKeyPrefix = "settings/";
  static constexpr std::string_view kSoundKey = "settings/sound";
  static constexpr std::string_view kMusicKey = "settings/music";
  static constexpr std::string_view kHapticsKey = "settings/haptics";

  Ref<GameObject> panel;                    // the settings panel, hidden while closed
  Ref<GameObject> confirmPanel;             // "reset progress?", hidden until asked
  Ref<Label> soundText;                     // "Sound: on" / "Sound: off"
  Ref<Label> musicText;                     // "Music: on" / "Music: off"
  Ref<Label> hapticsText;                   // "Haptics: on" / "Haptics: off"
  std::vector<Ref<Button>> panelButtons;    // the panel's focus order, top to bottom
  std::vector<Ref<Button>> confirmButtons;  // the confirmation's focus order, cancel first
  float musicVolume = 0.6f;                 // [0..1] the music's volume when it is on
  int32_t focus = 0;                        // index into the open list's buttons

  bool isOpen() const;
  bool soundOn() const;
  bool musicOn() const;
  bool hapticsOn() const;

  void OpenSettings();
  void CloseSettings();
  void ToggleSettings();
  void ToggleSound();
  void ToggleMusic();
  void ToggleHaptics();
  void AskReset();
  void ConfirmReset();
  void CancelReset();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool Setting(std::string_view key) const;
  void Flip(std::string_view key);
  void ApplyVolumes() const;
  void ShowLabels() const;
  void SetPaused(bool paused) const;
  bool confirming() const;
  bool upgradeOpen() const;
  const std::vector<Ref<Button>>& focusList() const;
  void MoveFocus(int32_t by);
  void ShowFocus() const;
  void PressFocused();
  bool Back();

  bool upgradeFocus_ = false;  // the focus is on the HUD's upgrade panel
};

}  // namespace cb::game
