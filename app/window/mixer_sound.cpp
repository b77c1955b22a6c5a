/*
 * Renders the sound recipes to PCM clips on opening, then plays them by name on mixer channels.
 * One-shots are started and forgotten, while loops are also entered in `loops_`, which ties clip,
 * channel and group together so that they can be stopped, paused or made louder later. Group
 * volumes and pause states are inherited, and are consulted when a sound starts or the window
 * resumes. Until Open succeeds both tables are empty, so lookups find nothing.
 */
#include "app/window/mixer_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "app/window/sound_synth.h"
#include "platform/core/log.h"

namespace cb::window {

namespace {

// Values outside 0..1 are clamped; 0.5 gives 64 of SDL_mixer's 128.
int MixVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

std::vector<int16_t> Stereo16(const std::vector<float>& mono) {
  std::vector<int16_t> out(mono.size() * 2);
  for (size_t i = 0; i < mono.size(); ++i) {
    const auto s = static_cast<int16_t>(std::lround(std::clamp(mono[i], -1.0f, 1.0f) * 32767.0f));
    out[2 * i] = s;
    out[2 * i + 1] = s;
  }
  return out;
}

}  // namespace

MixerSound::~MixerSound() {
  Close();
}

bool MixerSound::Open() {
  if (open_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Logf("sound: no audio ({}); the game plays silently", SDL_GetError());
    return false;
  }
  // Asked first: opening the default device of a machine without one makes some drivers (ALSA)
  // print a screenful of their own complaints. -1 means the driver cannot tell: try it.
  if (SDL_GetNumAudioDevices(0) == 0) {
    Logf("sound: no sound device (SDL's {} driver sees none); the game plays silently",
         SDL_GetCurrentAudioDriver() != nullptr ? SDL_GetCurrentAudioDriver() : "audio");
    // Undone here because `open_` is still false, so Close would return early and leave the
    // subsystem running.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // No changes allowed: SDL converts to the device, so the clips can be made in this one format.
  if (Mix_OpenAudioDevice(kSoundRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    Logf("sound: no sound device ({}); the game plays silently", Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  open_ = true;
  Mix_AllocateChannels(kChannels);
  for (const SoundRecipe& recipe : GameSoundRecipes()) {
    Clip& clip = clips_.emplace_back();
    clip.name = recipe.name;
    clip.samples = Stereo16(Render(recipe));
    // The chunk points into `clip.samples`, which must therefore stay unchanged while it lives.
    // Growth of `clips_` does no harm, since a moved vector keeps its buffer.
    clip.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip.samples.data()),
                                   static_cast<Uint32>(clip.samples.size() * sizeof(int16_t)));
  }
  return true;
}

// The order matters: channels halt before their chunks are freed, chunks go before the samples
// they point into, and the device closes before its subsystem.
void MixerSound::Close() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (Clip& clip : clips_)
    if (clip.chunk != nullptr) Mix_FreeChunk(clip.chunk);  // QuickLoad: the samples stay ours
  clips_.clear();
  loops_ = {};
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

int MixerSound::ClipOf(std::string_view name) const {
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].name == name && clips_[i].chunk != nullptr) return static_cast<int>(i);
  return -1;
}

// Returns the channel, or -1 when the clip is unknown or no channel is free. `repeats` counts
// extra plays: 0 plays once, -1 loops endlessly. The volume is set on every start because a
// channel keeps the one from its previous sound.
int MixerSound::Start(std::string_view name, SoundGroup group, int repeats) {
  const int clip = ClipOf(name);
  if (clip < 0) return -1;
  const int channel = Mix_PlayChannel(-1, clips_[static_cast<size_t>(clip)].chunk, repeats);
  if (channel >= 0) Mix_Volume(channel, MixVolume(volume(group)));
  return channel;
}

void MixerSound::OnPlay(std::string_view name, SoundGroup group) {
  if (open_) Start(name, group, 0);
}

void MixerSound::OnLoopStart(std::string_view name, SoundGroup group) {
  if (!open_) return;
  const int channel = Start(name, group, -1);
  if (channel < 0) return;
  for (LoopChannel& loop : loops_) {
    if (loop.clip >= 0) continue;
    loop = {ClipOf(name), channel, group};
    // A loop started while its group is paused waits for OnLoopsPaused to release it.
    if (loopsPaused(group)) Mix_Pause(channel);
    return;
  }
  Mix_HaltChannel(channel);  // no slot to stop it by later: better not to start it
}

void MixerSound::OnLoopStop(std::string_view name) {
  const int clip = ClipOf(name);
  for (LoopChannel& loop : loops_) {
    // An unknown name gives -1, which also marks a free slot, so free slots are skipped first.
    if (loop.clip < 0 || loop.clip != clip) continue;
    Mix_HaltChannel(loop.channel);
    loop = {};
  }
}

void MixerSound::HoldLoops(SoundGroup group, bool held) {
  for (const LoopChannel& loop : loops_) {
    if (loop.clip < 0 || loop.group != group) continue;
    if (held)
      Mix_Pause(loop.channel);
    else
      Mix_Resume(loop.channel);
  }
}

void MixerSound::OnLoopsPaused(SoundGroup group, bool paused) {
  if (open_) HoldLoops(group, paused);
}

void MixerSound::Suspend(bool suspended) {
  if (!open_) return;
  if (suspended) {
    Mix_Pause(-1);
    return;
  }
  // This wakes all channels, including loops their group still holds, so those are paused again
  // below.
  Mix_Resume(-1);
  for (const SoundGroup group : {SoundGroup::Effects, SoundGroup::Music})
    if (loopsPaused(group)) HoldLoops(group, true);
}

// Reaches loops already running; one-shots keep the volume they started with.
void MixerSound::OnVolume(SoundGroup group, float v) {
  for (const LoopChannel& loop : loops_)
    if (loop.clip >= 0 && loop.group == group) Mix_Volume(loop.channel, MixVolume(v));
}

}  // namespace cb::window
