/*
 * Carries the sound service's calls over to Web Audio, with clips, groups and loop slots crossing
 * to the page as plain numbers. Open builds the page-side state, Module.cbAudio, and fills it with
 * samples and volumes; the first gesture turns these into buffers and gains. A clip's id is its
 * index in clips_ and in the page's samples and buffers, and a slot of loops_ has the same number
 * in audio.loops, so both sides have to change together.
 */
#include "app/web/web_sound.h"

#include <emscripten/emscripten.h>

#include "app/window/sound_synth.h"

// The page's side: one audio context made at the first gesture, a gain per group, one buffer per
// clip. Everything the context needs before it exists is kept so that it can be made then.
// clang-format off
EM_JS(void, cb_audio_init, (int rate), {
  const audio = {rate: rate, ctx: null, samples: [], buffers: [], gains: [], volumes: [1, 1],
                 loops: {}, suspended: false};
  Module.cbAudio = audio;
  audio.source = function(clip, group, loop) {
    const node = audio.ctx.createBufferSource();
    node.buffer = audio.buffers[clip];
    node.loop = loop;
    node.connect(audio.gains[group]);
    return node;
  };
  audio.startLoop = function(slot) {
    const l = audio.loops[slot];
    // Starting, letting go and the first gesture all come through here, so a loop that cannot play
    // yet is left as noted; the node test keeps a slot from sounding twice.
    if (!audio.ctx || l.held || l.node) return;
    l.node = audio.source(l.clip, l.group, true);
    // Back-dated by the offset, so that currentTime - startedAt is the place in the clip. Resumed
    // at 10 s with offset 3, startedAt is 7; held at 12 s, a 4 s clip gives (12 - 7) % 4 = 1.
    l.startedAt = audio.ctx.currentTime - l.offset;
    l.node.start(0, l.offset);
  };
  audio.holdLoop = function(slot) {
    const l = audio.loops[slot];
    if (!l.node) return;
    const length = audio.buffers[l.clip].duration;
    l.offset = (audio.ctx.currentTime - l.startedAt) % length;
    // A buffer source can be started only once, so the node is dropped here and startLoop makes a
    // new one from the kept offset.
    l.node.stop();
    l.node.disconnect();
    l.node = null;
  };
  const unlock = function() {
    if (audio.ctx) {
      // Later gestures only wake a context the browser has suspended; audio.suspended keeps them
      // from undoing our own Suspend.
      if (audio.ctx.state === 'suspended' && !audio.suspended) audio.ctx.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio.ctx = new Context();
    for (let g = 0; g < 2; ++g) {
      audio.gains[g] = audio.ctx.createGain();
      audio.gains[g].gain.value = audio.volumes[g];
      audio.gains[g].connect(audio.ctx.destination);
    }
    audio.buffers = audio.samples.map(function(s) {
      const b = audio.ctx.createBuffer(1, s.length, audio.rate);
      b.getChannelData(0).set(s);
      return b;
    });
    // Last, because source() needs the gains and buffers made above.
    for (const slot in audio.loops) audio.startLoop(slot);
  };
  for (const type of ['touchend', 'mousedown', 'keydown', 'pointerup'])
    window.addEventListener(type, unlock, true);
});
// The pointer is a byte address, so >> 2 makes it an index of 4-byte floats. slice copies, which
// lets Open free its vector after the call.
EM_JS(void, cb_audio_clip, (int id, const float* samples, int count), {
  Module.cbAudio.samples[id] = HEAPF32.slice(samples >> 2, (samples >> 2) + count);
});
// Each play has its own source, so the same clip can overlap itself; onended takes it off the gain
// when done.
EM_JS(void, cb_audio_play, (int clip, int group), {
  const audio = Module.cbAudio;
  if (!audio.ctx || audio.ctx.state !== 'running') return;
  const node = audio.source(clip, group, false);
  node.onended = function() { node.disconnect(); };
  node.start();
});
EM_JS(void, cb_audio_loop_start, (int slot, int clip, int group, int held), {
  Module.cbAudio.loops[slot] = {clip: clip, group: group, held: held !== 0, offset: 0, node: null,
                                startedAt: 0};
  Module.cbAudio.startLoop(slot);
});
EM_JS(void, cb_audio_loop_stop, (int slot), {
  const audio = Module.cbAudio;
  if (!audio.loops[slot]) return;
  audio.holdLoop(slot);
  delete audio.loops[slot];
});
EM_JS(void, cb_audio_loop_hold, (int slot, int held), {
  const audio = Module.cbAudio;
  const l = audio.loops[slot];
  if (!l) return;
  l.held = held !== 0;
  if (l.held) audio.holdLoop(slot); else audio.startLoop(slot);
});
EM_JS(void, cb_audio_volume, (int group, float volume), {
  const audio = Module.cbAudio;
  audio.volumes[group] = volume;
  if (audio.ctx) audio.gains[group].gain.value = volume;
});
EM_JS(void, cb_audio_suspend, (int suspended), {
  const audio = Module.cbAudio;
  audio.suspended = suspended !== 0;
  if (!audio.ctx) return;
  if (audio.suspended) audio.ctx.suspend(); else audio.ctx.resume();
});
// clang-format on

namespace cb::web {

namespace {

// The number indexes the page's gains and volumes, which have two entries, so a group's value must
// be 0 or 1.
int GroupId(SoundGroup group) {
  return static_cast<int>(group);
}

}  // namespace

void WebSound::Open() {
  // A second Open would replace the page's state and add its listeners again.
  if (!clips_.empty()) return;
  cb_audio_init(window::kSoundRate);
  for (const window::SoundRecipe& recipe : window::GameSoundRecipes()) {
    const std::vector<float> samples = window::Render(recipe);
    // The size before push_back is the index the name is about to get, which keeps page id and
    // clips_ in step.
    cb_audio_clip(static_cast<int>(clips_.size()), samples.data(),
                  static_cast<int>(samples.size()));
    clips_.push_back(recipe.name);
  }
  for (const SoundGroup group : {SoundGroup::Effects, SoundGroup::Music})
    cb_audio_volume(GroupId(group), volume(group));
}

int WebSound::ClipOf(std::string_view name) const {
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i] == name) return static_cast<int>(i);
  return -1;
}

void WebSound::OnPlay(std::string_view name, SoundGroup group) {
  if (const int clip = ClipOf(name); clip >= 0) cb_audio_play(clip, GroupId(group));
}

void WebSound::OnLoopStart(std::string_view name, SoundGroup group) {
  const int clip = ClipOf(name);
  if (clip < 0) return;
  for (size_t slot = 0; slot < loops_.size(); ++slot) {
    // Takes the first free slot; when all are taken the loop is not started. A loop of a paused
    // group still gets its slot and waits there at offset 0.
    if (loops_[slot].clip >= 0) continue;
    loops_[slot] = {clip, group};
    cb_audio_loop_start(static_cast<int>(slot), clip, GroupId(group), loopsPaused(group) ? 1 : 0);
    return;
  }
}

void WebSound::OnLoopStop(std::string_view name) {
  const int clip = ClipOf(name);
  for (size_t slot = 0; slot < loops_.size(); ++slot) {
    // An unknown name gives clip -1, which would equal a free slot's -1; the first test rules that
    // out. The scan goes on after a match, so each slot playing the clip is stopped.
    if (loops_[slot].clip < 0 || loops_[slot].clip != clip) continue;
    cb_audio_loop_stop(static_cast<int>(slot));
    loops_[slot] = {};
  }
}

void WebSound::OnVolume(SoundGroup group, float v) {
  cb_audio_volume(GroupId(group), v);
}

void WebSound::OnLoopsPaused(SoundGroup group, bool paused) {
  for (size_t slot = 0; slot < loops_.size(); ++slot)
    if (loops_[slot].clip >= 0 && loops_[slot].group == group)
      cb_audio_loop_hold(static_cast<int>(slot), paused ? 1 : 0);
}

void WebSound::Suspend(bool suspended) {
  cb_audio_suspend(suspended ? 1 : 0);
}

}  // namespace cb::web
