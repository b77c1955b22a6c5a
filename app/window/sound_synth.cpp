/*
 * Describes sounds as lists of tones and turns such a list into samples. GameSoundRecipes builds
 * the table; Render makes a silent buffer of the recipe's length, has AddTone mix the tones into
 * it and then lowers the whole if it is too loud. A sample is the product of gain, Envelope and
 * WaveAt. Phase and noise state live in AddTone, so each tone starts afresh.
 */
#include "app/window/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace cb::window {

namespace {

// About 176 samples at 44100 a second.
constexpr float kEdgeSeconds = 0.004f;  // every tone's fade at both ends
constexpr float kPeak = 0.8f;
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// The phase is in cycles and must already be wrapped to 0..1. Noise ignores it and advances the
// caller's state instead, so this is called once per sample, in order.
float WaveAt(Wave wave, float phase, uint32_t& noise, float& smoothed, float smooth) {
  switch (wave) {
    case Wave::Sine:
      return std::sin(kTau * phase);
    case Wave::Triangle:
      // Runs from 1 at phase 0 through 0 at a quarter to -1 at the half, then back up.
      return 4.0f * std::fabs(phase - 0.5f) - 1.0f;
    case Wave::Square:
      return phase < 0.5f ? 0.7f : -0.7f;  // squares are loud: tamed a little
    case Wave::Noise: {
      noise = noise * 1664525u + 1013904223u;
      // The top 24 bits, which a float holds exactly, divided by 2^23 give 0..2, shifted here to
      // -1..1.
      const float white = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
      smoothed = smooth * smoothed + (1.0f - smooth) * white;
      // Smoothing makes the noise quieter, so it is raised again: at smooth 0.93 by 0.5 / 0.07,
      // about 7 times. The floor of 0.05 caps this at 10 and avoids dividing by nothing near 1.
      return smoothed / std::max(1.0f - smooth, 0.05f) * 0.5f;
    }
  }
  return 0.0f;
}

float Envelope(const Tone& tone, float t) {
  float level = tone.attack > 0.0f ? std::min(t / tone.attack, 1.0f) : 1.0f;
  // Counted from the end of the attack, where the factor is 1, so the level does not jump. With a
  // decay of 0.2 it is down to 37% after another 0.2 s.
  if (tone.decay > 0.0f && t > tone.attack) level *= std::exp(-(t - tone.attack) / tone.decay);
  // The distance to the nearer end: 1 ms in, the level is a quarter. This applies without an
  // attack too, which is what keeps the looping tones from starting or stopping abruptly.
  const float edge = std::min({t, tone.seconds - t, kEdgeSeconds}) / kEdgeSeconds;
  // Swings between 0.5 and 1, so tremolo only ever lowers the level.
  if (tone.tremolo > 0.0f) level *= 0.75f + 0.25f * std::sin(kTau * tone.tremolo * t);
  return level * std::clamp(edge, 0.0f, 1.0f);
}

void AddTone(const Tone& tone, int rate, std::vector<float>& out) {
  const auto first = static_cast<size_t>(std::max(0.0f, tone.at) * static_cast<float>(rate));
  const auto count = static_cast<size_t>(tone.seconds * static_cast<float>(rate));
  // Noise tones are written with a pitch of 0; the test keeps them from dividing by it.
  const float ratio = tone.from > 0.0f ? tone.to / tone.from : 1.0f;
  float phase = 0.0f, smoothed = 0.0f;
  uint32_t noise = 0x2545F491u;
  // A tone that runs past the buffer is cut there and loses its closing fade, so tones should end
  // within the recipe's seconds.
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    // Equal times give equal musical intervals: a sweep from 480 to 960 Hz passes 679 Hz halfway,
    // not 720.
    const float pitch = tone.from * std::pow(ratio, t / tone.seconds);
    out[first + i] +=
        tone.gain * Envelope(tone, t) * WaveAt(tone.wave, phase, noise, smoothed, tone.smooth);
    // Phase is summed step by step, not taken as pitch times t, so the wave stays continuous while
    // the pitch sweeps.
    phase += pitch / static_cast<float>(rate);
    phase -= std::floor(phase);
  }
}

// A light loop at 120 beats a minute: a triangle bass on every beat over C, A minor, F and G,
// and a soft sine tune on the off-beats, 16 beats long.
SoundRecipe Music() {
  // Sixteen beats of 0.5 s fill the 8 s exactly, so the repeat falls on the beat. The last tune
  // note ends at 7.975 s, inside the loop.
  SoundRecipe music{"music", SoundGroup::Music, true, 8.0f, {}};
  constexpr float kBeat = 0.5f;
  constexpr float kRoots[] = {130.81f, 110.0f, 87.31f, 98.0f};  // C3 A2 F2 G2
  constexpr float kTune[] = {523.25f, 659.25f, 783.99f, 659.25f, 440.0f,  523.25f,
                             659.25f, 523.25f, 349.23f, 440.0f,  523.25f, 440.0f,
                             392.0f,  493.88f, 587.33f, 493.88f};  // one note per beat, on the
                                                                   // off-beat
  for (int beat = 0; beat < 16; ++beat) {
    const float at = static_cast<float>(beat) * kBeat;
    const float root = kRoots[beat / 4];
    music.tones.push_back({at, kBeat * 0.9f, root, root, Wave::Triangle, 0.35f, 0.01f, 0.25f});
    const float note = kTune[beat];
    music.tones.push_back(
        {at + kBeat * 0.5f, kBeat * 0.45f, note, note, Wave::Sine, 0.18f, 0.01f, 0.18f});
    if (beat % 2 == 0)
      music.tones.push_back({at, 0.05f, 0, 0, Wave::Noise, 0.05f, 0.001f, 0.015f, 0.2f});
  }
  return music;
}

}  // namespace

// Tones are filled by position, in the order of Tone's fields, and values left off the end keep
// their defaults. Reordering those fields would change the sounds, often without an error.
std::vector<SoundRecipe> GameSoundRecipes() {
  using W = Wave;
  constexpr SoundGroup kFx = SoundGroup::Effects;
  std::vector<SoundRecipe> r;
  r.push_back({"coin",
               kFx,
               false,
               0.22f,
               {{0.0f, 0.07f, 1318.5f, 1318.5f, W::Square, 0.25f, 0.002f, 0.04f},
                {0.06f, 0.15f, 1760.0f, 1760.0f, W::Square, 0.25f, 0.002f, 0.06f}}});
  r.push_back({"register",
               kFx,
               false,
               0.7f,
               {{0.0f, 0.04f, 0, 0, W::Noise, 0.4f, 0.001f, 0.01f, 0.3f},
                {0.04f, 0.6f, 2093.0f, 2093.0f, W::Sine, 0.4f, 0.002f, 0.2f},
                {0.04f, 0.6f, 2637.0f, 2637.0f, W::Sine, 0.3f, 0.002f, 0.15f},
                {0.12f, 0.55f, 3136.0f, 3136.0f, W::Sine, 0.25f, 0.002f, 0.15f}}});
  r.push_back({"chime",
               kFx,
               false,
               0.8f,
               {{0.0f, 0.5f, 1046.5f, 1046.5f, W::Sine, 0.4f, 0.003f, 0.2f},
                {0.1f, 0.5f, 1318.5f, 1318.5f, W::Sine, 0.4f, 0.003f, 0.2f},
                {0.2f, 0.6f, 1568.0f, 1568.0f, W::Sine, 0.4f, 0.003f, 0.25f}}});
  // The first three notes hold their level (decay 0) and each begins where the last one ends, so
  // the short edge fades alone separate them.
  r.push_back({"fanfare",
               kFx,
               false,
               1.1f,
               {{0.0f, 0.14f, 392.0f, 392.0f, W::Square, 0.25f, 0.01f, 0.0f},
                {0.14f, 0.14f, 523.25f, 523.25f, W::Square, 0.25f, 0.01f, 0.0f},
                {0.28f, 0.14f, 659.25f, 659.25f, W::Square, 0.25f, 0.01f, 0.0f},
                {0.42f, 0.65f, 783.99f, 783.99f, W::Square, 0.25f, 0.01f, 0.35f},
                {0.42f, 0.65f, 392.0f, 392.0f, W::Triangle, 0.3f, 0.01f, 0.35f}}});
  r.push_back(
      {"pickup", kFx, false, 0.1f, {{0.0f, 0.09f, 480.0f, 960.0f, W::Sine, 0.5f, 0.002f, 0.04f}}});
  r.push_back(
      {"drop", kFx, false, 0.11f, {{0.0f, 0.1f, 760.0f, 340.0f, W::Sine, 0.5f, 0.002f, 0.04f}}});
  r.push_back({"thud",
               kFx,
               false,
               0.3f,
               {{0.0f, 0.28f, 95.0f, 48.0f, W::Sine, 0.8f, 0.002f, 0.08f},
                {0.0f, 0.08f, 0, 0, W::Noise, 0.4f, 0.001f, 0.02f, 0.85f}}});
  // In its 1 s the 55 Hz wave and both tremolos complete whole cycles, so they meet themselves at
  // the loop's seam. A new length or rate should keep that.
  r.push_back({"grinder",
               kFx,
               true,
               1.0f,
               {{0.0f, 1.0f, 0, 0, W::Noise, 0.5f, 0.0f, 0.0f, 0.93f, 6.0f},
                {0.0f, 1.0f, 55.0f, 55.0f, W::Square, 0.18f, 0.0f, 0.0f, 0.0f, 12.0f}}});
  r.push_back({"door",
               kFx,
               false,
               0.45f,
               {{0.0f, 0.06f, 0, 0, W::Noise, 0.5f, 0.001f, 0.02f, 0.6f},
                {0.0f, 0.4f, 220.0f, 200.0f, W::Square, 0.2f, 0.002f, 0.08f},
                {0.0f, 0.4f, 330.0f, 300.0f, W::Sine, 0.3f, 0.002f, 0.12f}}});
  r.push_back({"horn",
               kFx,
               false,
               0.7f,
               {{0.0f, 0.65f, 311.1f, 311.1f, W::Square, 0.25f, 0.02f, 0.0f},
                {0.0f, 0.65f, 392.0f, 392.0f, W::Square, 0.2f, 0.02f, 0.0f}}});
  r.push_back({"engine",
               kFx,
               false,
               1.4f,
               {{0.0f, 1.4f, 55.0f, 85.0f, W::Square, 0.2f, 0.3f, 0.9f, 0.0f, 9.0f},
                {0.0f, 1.4f, 0, 0, W::Noise, 0.25f, 0.3f, 0.9f, 0.9f}}});
  // The second tone falls back to the 650 Hz the first one started from, so the pitch joins up
  // when the loop repeats.
  r.push_back({"siren",
               kFx,
               true,
               1.2f,
               {{0.0f, 0.6f, 650.0f, 1050.0f, W::Sine, 0.45f, 0.0f, 0.0f},
                {0.6f, 0.6f, 1050.0f, 650.0f, W::Sine, 0.45f, 0.0f, 0.0f}}});
  r.push_back({"punch",
               kFx,
               false,
               0.2f,
               {{0.0f, 0.07f, 0, 0, W::Noise, 0.6f, 0.001f, 0.02f, 0.5f},
                {0.0f, 0.16f, 160.0f, 60.0f, W::Sine, 0.7f, 0.001f, 0.05f}}});
  r.push_back(
      {"step", kFx, false, 0.07f, {{0.0f, 0.06f, 0, 0, W::Noise, 0.25f, 0.001f, 0.015f, 0.8f}}});
  r.push_back({"click",
               kFx,
               false,
               0.03f,
               {{0.0f, 0.02f, 2000.0f, 1500.0f, W::Square, 0.2f, 0.001f, 0.006f}}});
  r.push_back(Music());
  return r;
}

std::vector<float> Render(const SoundRecipe& recipe, int rate) {
  std::vector<float> out(static_cast<size_t>(recipe.seconds * static_cast<float>(rate)), 0.0f);
  for (const Tone& tone : recipe.tones) AddTone(tone, rate, out);
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  // A mix peaking at 1.2 is multiplied by two thirds; quieter ones are not raised. The test also
  // keeps silence from dividing by zero.
  if (peak > kPeak)
    for (float& s : out) s *= kPeak / peak;
  return out;
}

}  // namespace cb::window
