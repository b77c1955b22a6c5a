// Sound: the game's effects and music, named by what happened ("coin", "siren"), never by file.
//
// For: one-shot sounds, looping sounds that run until stopped, and a volume per group (effects,
// music). Not for: positional sound, streaming files, mixing by the game.
//
// What it does implicitly:
//   - A group at volume 0 is muted: its plays are dropped, its running loops stop and a loop
//     started while it is muted does not start. Raising the volume again starts no loop by itself;
//     the game starts the loops it wants (the music) when it turns a group on.
//   - PauseLoops holds a group's loops where they are (they still count as running) until it is
//     lifted: a paused game's siren or grinder must not go on sounding under the menu.
//   - Starting a loop that already runs does nothing (a loop plays once however often it is
//     asked for); stopping one that does not run does nothing.
//   - The bookkeeping (volumes, running loops) is here; a backend hears only what is to be heard
//     through the protected hooks.
// Limits: one thread; at most kMaxLoops loops at a time (a further start is dropped), loop names at
// most kMaxNameLength characters. The game calls these during frames: this class and a backend
// must allocate nothing in the steady state (RecordingSound, a test tool, does allocate).
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cb {

enum class SoundGroup : uint8_t { Effects, Music };
inline constexpr size_t kSoundGroupCount = 2;

class Sound {
 public:
  static constexpr size_t kMaxLoops = 16;
  static constexpr size_t kMaxNameLength = 31;

  virtual ~Sound() = default;

  // Plays `name` once (dropped while its group is muted).
  void Play(std::string_view name, SoundGroup group = SoundGroup::Effects) {
    if (volume(group) > 0.0f) OnPlay(name, group);
  }
  // Starts `name` looping until StopLoop(name) or StopAll.
  void StartLoop(std::string_view name, SoundGroup group = SoundGroup::Effects) {
    assert(name.size() <= kMaxNameLength && "a loop's name is at most kMaxNameLength characters");
    if (volume(group) <= 0.0f || Looping(name) || name.size() > kMaxNameLength) return;
    for (Loop& loop : loops_) {
      if (loop.length != 0) continue;
      loop.length = static_cast<uint8_t>(name.copy(loop.name.data(), kMaxNameLength));
      loop.group = group;
      OnLoopStart(name, group);
      return;
    }
  }
  void StopLoop(std::string_view name) {
    for (Loop& loop : loops_)
      if (loop.length != 0 && loop.view() == name) Stop(loop);
  }
  // Stops every loop (a world closing: nothing of it should go on sounding).
  void StopAll() {
    for (Loop& loop : loops_)
      if (loop.length != 0) Stop(loop);
  }
  bool Looping(std::string_view name) const {
    for (const Loop& loop : loops_)
      if (loop.length != 0 && loop.view() == name) return true;
    return false;
  }
  // Calls f(name) for every running loop, in start order of their slots.
  template <class F>
  void ForEachLoop(F f) const {
    for (const Loop& loop : loops_)
      if (loop.length != 0) f(loop.view());
  }

  // [0..1]; values outside are clamped, NaN counts as 0.
  void SetVolume(SoundGroup group, float v) {
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    volumes_[static_cast<size_t>(group)] = v;
    if (v <= 0.0f)
      for (Loop& loop : loops_)
        if (loop.length != 0 && loop.group == group) Stop(loop);
    OnVolume(group, v);
  }
  float volume(SoundGroup group) const { return volumes_[static_cast<size_t>(group)]; }

  // Holds (true) or lets go on (false) the group's loops, those started meanwhile included.
  void PauseLoops(SoundGroup group, bool paused) {
    loopsPaused_[static_cast<size_t>(group)] = paused;
    OnLoopsPaused(group, paused);
  }
  bool loopsPaused(SoundGroup group) const { return loopsPaused_[static_cast<size_t>(group)]; }

 protected:
  // What a backend makes audible; each is called only for a sound that is to be heard.
  virtual void OnPlay(std::string_view name, SoundGroup group) = 0;
  virtual void OnLoopStart(std::string_view name, SoundGroup group) = 0;
  virtual void OnLoopStop(std::string_view name) = 0;
  virtual void OnVolume(SoundGroup /*group*/, float /*volume*/) {}
  virtual void OnLoopsPaused(SoundGroup /*group*/, bool /*paused*/) {}

 private:
  struct Loop {
    std::array<char, kMaxNameLength> name{};
    uint8_t length = 0;  // 0: the slot is free
    SoundGroup group = SoundGroup::Effects;
    std::string_view view() const { return {name.data(), length}; }
  };
  void Stop(Loop& loop) {
    char copy[kMaxNameLength];
    const std::string_view name(copy, loop.view().copy(copy, kMaxNameLength));
    loop.length = 0;
    OnLoopStop(name);
  }

  std::array<Loop, kMaxLoops> loops_{};
  std::array<float, kSoundGroupCount> volumes_{1.0f, 1.0f};
  std::array<bool, kSoundGroupCount> loopsPaused_{};
};

// The default in the headless runner and wherever no device is open: nothing is heard.
class SilentSound final : public Sound {
 protected:
  void OnPlay(std::string_view, SoundGroup) override {}
  void OnLoopStart(std::string_view, SoundGroup) override {}
  void OnLoopStop(std::string_view) override {}
};

// Keeps the name of every sound that was to be heard (plays and loop starts), in order, for the
// runner's dumps and the tests. Loops running now are Looping / ForEachLoop.
class RecordingSound final : public Sound {
 public:
  const std::vector<std::string>& played() const { return played_; }
  size_t Count(std::string_view name) const {
    size_t n = 0;
    for (const std::string& p : played_) n += p == name ? 1 : 0;
    return n;
  }
  void Clear() { played_.clear(); }

 protected:
  void OnPlay(std::string_view name, SoundGroup) override { played_.emplace_back(name); }
  void OnLoopStart(std::string_view name, SoundGroup) override { played_.emplace_back(name); }
  void OnLoopStop(std::string_view) override {}

 private:
  std::vector<std::string> played_;
};

}  // namespace cb
