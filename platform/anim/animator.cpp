#include "platform/anim/animator.h"

#include <cassert>

#include "platform/anim/animation_system.h"
#include "platform/core/log.h"
#include "platform/core/methods.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace cb {

// --- parameters ---

AnimatorParameter* Animator::Find(std::string_view name) {
  for (AnimatorParameter& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

const AnimatorParameter* Animator::FindParameter(std::string_view name) const {
  for (const AnimatorParameter& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

AnimatorParameter& Animator::Make(std::string_view name, AnimatorParamKind kind) {
  if (AnimatorParameter* p = Find(name)) {
    // A timeline or a clip's caller can name a parameter with the wrong kind; say so and retype
    // rather than stop the game.
    if (p->kind != kind) Logf("Animator: parameter \"{}\" changed kind", name);
    p->kind = kind;
    return *p;
  }
  params_.push_back({std::string(name), kind, 0.0f, 0});
  return params_.back();
}

void Animator::SetFloat(std::string_view name, float value) {
  Make(name, AnimatorParamKind::Float).value = value;
}

float Animator::GetFloat(std::string_view name) const {
  const AnimatorParameter* p = FindParameter(name);
  return p != nullptr && p->kind == AnimatorParamKind::Float ? p->value : 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) {
  Make(name, AnimatorParamKind::Bool).value = value ? 1.0f : 0.0f;
}

bool Animator::GetBool(std::string_view name) const {
  const AnimatorParameter* p = FindParameter(name);
  return p != nullptr && p->kind == AnimatorParamKind::Bool && p->value != 0.0f;
}

void Animator::SetTrigger(std::string_view name) {
  AnimatorParameter& p = Make(name, AnimatorParamKind::Trigger);
  p.value = 1.0f;
  p.setFrame = gameObject().world().frameCount();
}

void Animator::ResetTrigger(std::string_view name) {
  if (AnimatorParameter* p = Find(name); p != nullptr && p->kind == AnimatorParamKind::Trigger)
    p->value = 0.0f;
}

bool Animator::GetTrigger(std::string_view name) const {
  const AnimatorParameter* p = FindParameter(name);
  return p != nullptr && p->kind == AnimatorParamKind::Trigger && p->value != 0.0f;
}

bool Animator::ConsumeTrigger(std::string_view name) {
  const bool was = GetTrigger(name);
  ResetTrigger(name);
  return was;
}

void Animator::ExpireTriggers(uint64_t frame) {
  for (AnimatorParameter& p : params_)
    if (p.kind == AnimatorParamKind::Trigger && p.setFrame < frame) p.value = 0.0f;
}

// --- clips ---

bool Animator::IsPlaying(size_t clip) const {
  return clip < states_.size() && states_[clip].playing;
}

float Animator::ClipTime(size_t clip) const {
  return clip < states_.size() ? states_[clip].time : 0.0f;
}

void Animator::Advance(float dt, uint64_t frame) {
  // Clips may be filled in after the animator was made (the scene loader does); catch up once.
  if (states_.size() < clips.size()) states_.resize(clips.size());
  for (size_t i = 0; i < clips.size() && i < states_.size(); ++i)
    if (!AdvanceClip(i, dt)) return;
  ExpireTriggers(frame);
}

bool Animator::AdvanceClip(size_t index, float dt) {
  // By index, not by reference: a handler may touch the animator's lists.
  ClipState& state = states_[index];
  const float length = clips[index].length;
  if (!GetBool(clips[index].boolParam) || length <= 0.0f) {
    state = {false, state.warned, 0.0f};
    return true;
  }
  if (!state.playing) state = {true, state.warned, 0.0f};
  float from = state.time;
  float remaining = dt;
  for (int loop = 0; loop < kMaxLoopsPerFrame; ++loop) {
    const float end = from + remaining;
    if (end < length) {
      state.time = end;
      return FireBetween(index, from, end);
    }
    if (!FireBetween(index, from, length)) return false;
    if (!states_[index].playing) return true;  // a handler cleared the bool
    remaining = end - length;
    from = 0.0f;
    state.time = 0.0f;
  }
  return true;
}

// Fires the events of clips[index] with from <= time < to; false when the animator stopped taking
// part. A handler may clear the clip's bool: the clip then stops and fires nothing more.
bool Animator::FireBetween(size_t index, float from, float to) {
  for (size_t e = 0; e < clips[index].events.size(); ++e) {
    const AnimationEvent& event = clips[index].events[e];
    if (event.time < from || event.time >= to) continue;
    const int answered = SendMessage(gameObject(), event.call);
    if (!isActiveAndEnabled()) return false;
    ClipState& state = states_[index];
    if (answered == 0 && !state.warned) {
      state.warned = true;
      Logf("{}: Animator clip on '{}' fires '{}', which no component of the object answers",
           gameObject().path(), clips[index].boolParam, event.call);
    }
    if (!GetBool(clips[index].boolParam)) {
      state = {false, state.warned, 0.0f};
      return true;
    }
  }
  return true;
}

// --- registration ---

void Animator::OnEnable() {
  // The game makes a few parameters (triggers such as "Hit" and "Fall") only when it first sets
  // them, maybe minutes in: room for them now keeps that first Set from allocating.
  if (params_.capacity() < params_.size() + kSpareParameters)
    params_.reserve(params_.size() + kSpareParameters);
  world().System<AnimationSystem>().Register(*this);
}

void Animator::OnDisable() {
  if (auto* system = world().FindSystem<AnimationSystem>()) system->Unregister(*this);
  // Hidden, an animator forgets where its clips were; shown again they start over.
  for (ClipState& state : states_) state = {false, state.warned, 0.0f};
}

}  // namespace cb
