// The browser's sound: the Sound service on Web Audio, playing the sounds of
// app/window/sound_synth.h (the same recipes the desktop renders), handed to the page once at Open.
//
// What it does implicitly:
//   - Browsers let a page make sound only after the player has touched it: Open installs
//     listeners for the first touch, click or key, which make the audio context there and then.
//     Until then plays are dropped (nobody could hear them) and loops are noted, so the music
//     that started with the level starts with the first touch.
//   - A loop held by PauseLoops stops where it was and goes on from there when let go.
//   - Suspend holds everything while the page is hidden (the game does not run then either).
// Allocates nothing after Open: plays, loops and volumes go to the page as numbers.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/services/sound.h"

namespace cb::web {

class WebSound final : public Sound {
 public:
  // Renders the recipes and hands them to the page.
  void Open();
  void Suspend(bool suspended);

 protected:
  void OnPlay(std::string_view name, SoundGroup group) override;
  void OnLoopStart(std::string_view name, SoundGroup group) override;
  void OnLoopStop(std::string_view name) override;
  void OnVolume(SoundGroup group, float volume) override;
  void OnLoopsPaused(SoundGroup group, bool paused) override;

 private:
  struct LoopSlot {
    int clip = -1;  // -1: free
    SoundGroup group = SoundGroup::Effects;
  };
  int ClipOf(std::string_view name) const;

  std::vector<std::string_view> clips_;  // the recipes' names, literals; index = the page's id
  std::array<LoopSlot, Sound::kMaxLoops> loops_{};
};

}  // namespace cb::web
