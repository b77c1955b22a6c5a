// Animator: an object's animation controller. Parameters by name, and clips that loop while a bool
// parameter is set and fire their events as method calls.
//
// For: the state the game drives ("Blend", "Carrying", "Hit", "Working", ...) and the events clips
// fire (GenerateDebris, PunchFunc). The window maps the parameters to poses.
// Not for: poses, blending, bones or state machines; no clip ever reads a float or a trigger.
// What it does implicitly: the AnimationSystem advances every active and enabled animator once a
// frame, in the animation phase (after routines and tweens, before LateUpdate), by the frame's
// duration (game time).
//
// Parameters. Three kinds, float, bool and trigger, made by their first Set; reading one never made
// gives 0 / false. Setting a parameter as another kind than it was made with retypes it and says
// so in the log (a timeline can do it; it is not worth stopping the game for). Looking one up by
// name does not allocate; nor does making one of the first kSpareParameters made after the
// animator was enabled (with a name of up to 15 characters). Triggers stay set until ConsumeTrigger
// or ResetTrigger, or until the animation phase of the frame after the one in which they were set,
// whichever comes first: the rest of that frame, the window drawing after it, and the next frame up
// to its animation phase all see them.
//
// Clips. Each is tied to a bool parameter. When the animation phase finds the bool set and the clip
// not playing, the clip starts at time 0; while the bool stays set its time advances and loops at
// `length`; when the bool is found cleared it stops and rewinds. An event at time t (0 <= t <
// length) fires once per loop, in the frame whose advance crosses t (an event at 0 fires in the
// frame the clip starts and at every loop). Clips advance in list order, and the events of one
// loop fire in list order (author them in time order). An animator that is disabled or hidden
// rewinds its clips. Firing an event calls SendMessage(gameObject(), call):
// every component of the object whose type registered a method by that name runs it. An event no
// component answers is logged once per clip. A handler may change parameters, hide or destroy the
// object: an animator that stops being active and enabled stops firing at once, and a clip whose
// bool a handler cleared fires nothing more. At most kMaxLoopsPerFrame loops run in one frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace cb {

class AnimationSystem;

struct AnimationEvent {
  float time = 0.0f;  // from the clip's start [s], 0 <= time < length
  std::string call;   // a method registered by name on a component type
};

struct AnimationClip {
  std::string boolParam;  // scene field `bool`: the clip plays while this parameter is set
  float length = 1.0f;    // one loop [s] [Limit: > 0; a clip with length <= 0 never plays]
  std::vector<AnimationEvent> events;
};

enum class AnimatorParamKind : uint8_t { Float, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParamKind kind = AnimatorParamKind::Float;
  float value = 0.0f;     // a float's value; a bool or a trigger: 1 when set, 0 when clear
  uint64_t setFrame = 0;  // a trigger: the frame in which it was last set
};

class Animator final : public ComponentT<Animator> {
 public:
  static constexpr std::string_view kTypeName = "Animator";
  static constexpr int kMaxLoopsPerFrame = 64;
  static constexpr size_t kSpareParameters = 4;  // room kept for parameters made later

  std::vector<AnimationClip> clips;

  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetTrigger(std::string_view name) const;
  // Reads the trigger and clears it: whoever acts on a trigger consumes it.
  bool ConsumeTrigger(std::string_view name);

  // Every parameter made so far, in the order they were made; for dumps and the window.
  const std::vector<AnimatorParameter>& parameters() const { return params_; }
  // The parameter of this name, or nullptr.
  const AnimatorParameter* FindParameter(std::string_view name) const;

  // Playback of clips[i], for the window and tests: playing, and the time into the loop [s].
  bool IsPlaying(size_t clip) const;
  float ClipTime(size_t clip) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimationSystem;

  struct ClipState {
    bool playing = false;
    bool warned = false;  // an unanswered event was logged
    float time = 0.0f;    // [s] into the current loop
  };
  // The system's bookkeeping; a copy (template instance) starts unregistered.
  struct Handle {
    Handle() = default;
    Handle(const Handle&) {}
    Handle& operator=(const Handle&) = delete;
    int32_t slot = -1;
  };

  AnimatorParameter* Find(std::string_view name);
  AnimatorParameter& Make(std::string_view name, AnimatorParamKind kind);
  // Called by the system once a frame.
  void Advance(float dt, uint64_t frame);
  void ExpireTriggers(uint64_t frame);
  // Returns false when the animator stopped taking part during the advance.
  bool AdvanceClip(size_t index, float dt);
  bool FireBetween(size_t index, float from, float to);

  std::vector<AnimatorParameter> params_;
  std::vector<ClipState> states_;  // parallel to clips, grown when clips grow
  Handle handle_;
};

}  // namespace cb
