// The game's sounds, synthesised at start-up from short parameter sets: every sound is a few
// tones (a wave swept between two pitches under an attack-and-decay envelope) laid on a timeline.
//
// For: the window's sound backend (mixer_sound.h), which renders each recipe once when it opens.
// Not for: anything played per frame; rendering allocates the samples.
// Limits: mono; a recipe's tones must lie inside its length. Rendering is deterministic (the
// noise has a fixed seed), so the same build always sounds the same.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/services/sound.h"

namespace cb::window {

enum class Wave : uint8_t { Sine, Triangle, Square, Noise };

struct Tone {
  float at = 0.0f;       // [s] from the sound's start
  float seconds = 0.1f;  // [s] how long it sounds
  float from = 440.0f;   // [Hz] pitch at its start (ignored by noise)
  float to = 440.0f;     // [Hz] pitch at its end, swept exponentially
  Wave wave = Wave::Sine;
  float gain = 0.5f;      // [0..1]
  float attack = 0.005f;  // [s] rise to full
  float decay = 0.0f;     // [s] exponential fall's time constant after the attack; 0 holds
  float smooth = 0.0f;    // [0..1) noise only: a one-pole low-pass, higher is duller
  float tremolo = 0.0f;   // [Hz] amplitude wobble (half depth); 0 for none
};

struct SoundRecipe {
  std::string_view name;  // what the game plays it by (game/state/feedback.h)
  SoundGroup group = SoundGroup::Effects;
  bool loops = false;    // made to repeat without a gap
  float seconds = 0.5f;  // [s] its length
  std::vector<Tone> tones;
};

inline constexpr int kSoundRate = 44100;  // [samples/s]

// One recipe per sound the game names, the music last.
std::vector<SoundRecipe> GameSoundRecipes();

// The recipe's samples at `rate`, mono; a sound louder than 0.8 at its peak is scaled down to it,
// so nothing clips and the gains set how loud each sound is. Each tone fades
// in and out over a few milliseconds so that no edge clicks, a loop's included.
std::vector<float> Render(const SoundRecipe& recipe, int rate = kSoundRate);

}  // namespace cb::window
