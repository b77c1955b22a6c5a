// The window's sound: the Sound service on SDL2's audio through SDL2_mixer, playing the sounds
// of sound_synth.h, rendered once when it opens.
//
// What it does implicitly:
//   - Open starts SDL's audio subsystem and opens the default device (44.1 kHz, 16-bit stereo).
//     With no device (a headless machine, CI, a driver that refuses) it says so in one log line
//     and stays silent: every call still works and plays nothing. That is never a failure.
//   - Each play takes a free mixer channel (kChannels of them); with none free, the sound is
//     dropped. A name without a recipe is dropped too.
//   - Close (and the destructor) halts everything and closes the device and the subsystem; call
//     it before SDL_Quit.
// Allocates nothing after Open: plays, loops and volumes use fixed tables.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/services/sound.h"

struct Mix_Chunk;

namespace cb::window {

class MixerSound final : public Sound {
 public:
  static constexpr int kChannels = 32;

  MixerSound() = default;
  ~MixerSound() override;
  MixerSound(const MixerSound&) = delete;
  MixerSound& operator=(const MixerSound&) = delete;

  // True when a device is open; false (and one log line) for silence.
  bool Open();
  void Close();
  bool isOpen() const { return open_; }
  // Holds every sound while the window is in the background (true) and lets it go on (false);
  // the loops a game's pause holds stay held.
  void Suspend(bool suspended);

 protected:
  void OnPlay(std::string_view name, SoundGroup group) override;
  void OnLoopStart(std::string_view name, SoundGroup group) override;
  void OnLoopStop(std::string_view name) override;
  void OnVolume(SoundGroup group, float volume) override;
  void OnLoopsPaused(SoundGroup group, bool paused) override;

 private:
  struct Clip {
    std::string_view name;         // the recipe's, a literal
    std::vector<int16_t> samples;  // interleaved stereo
    Mix_Chunk* chunk = nullptr;
  };
  struct LoopChannel {
    int clip = -1;  // -1: free
    int channel = -1;
    SoundGroup group = SoundGroup::Effects;
  };
  int ClipOf(std::string_view name) const;
  int Start(std::string_view name, SoundGroup group, int repeats);
  void HoldLoops(SoundGroup group, bool held);

  bool open_ = false;
  std::vector<Clip> clips_;
  std::array<LoopChannel, Sound::kMaxLoops> loops_{};
};

}  // namespace cb::window
