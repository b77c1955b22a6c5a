/*
 * Describes the animator's types to the meta layer. Animator parameters are looked up by name
 * rather than being fixed members, so two callbacks handed to DynamicFields serve them: one reads,
 * the other checks the value's kind and forwards to the Animator's setters.
 */
#include "platform/anim/animator.h"
#include "platform/meta/meta.h"
#include "platform/scene/builtin_meta.h"

namespace cb::scene {

namespace {

// "/Path:Animator.NAME" reads a parameter: a float as a number, a bool or trigger as true/false.
bool GetParameter(const Animator& a, std::string_view name, meta::Value& out) {
  const AnimatorParameter* p = a.FindParameter(name);
  if (p == nullptr) return false;
  // The value is held as a float for each kind; for a bool or trigger 0 reads as false, anything
  // else as true.
  out = p->kind == AnimatorParamKind::Float ? meta::Value::FromFloat32(p->value)
                                            : meta::Value::Bool(p->value != 0.0f);
  return true;
}

// Writing one: a number sets a float, true/false a bool (or sets / resets a trigger).
bool SetParameter(Animator& a, std::string_view name, const meta::Value& v, meta::Error& e) {
  const AnimatorParameter* p = a.FindParameter(name);
  const bool wantsNumber = p != nullptr && p->kind == AnimatorParamKind::Float;
  // An unknown name skips this check, and the value's own type then picks SetFloat or SetBool.
  // Text written to a bool also gets past, as neither side is a number, and is refused by the last
  // branch.
  if (p != nullptr && wantsNumber != v.isNumber()) {
    e.mark = v.mark;
    e.message = "animator parameter \"" + std::string(name) + "\" takes " +
                (wantsNumber ? "a number" : "true/false") + ", got " + std::string(v.KindName());
    return false;
  }
  if (v.isNumber()) {
    float value = 0;
    if (!meta::detail::ReadFloat(v, value, e)) return false;
    a.SetFloat(name, value);
  } else if (v.isBool() && p != nullptr && p->kind == AnimatorParamKind::Trigger) {
    v.AsBool() ? a.SetTrigger(name) : a.ResetTrigger(name);
  } else if (v.isBool()) {
    a.SetBool(name, v.AsBool());
  } else {
    e.mark = v.mark;
    e.message =
        "an animator parameter takes a number or true/false, got " + std::string(v.KindName());
    return false;
  }
  return true;
}

}  // namespace

void RegisterAnimTypes() {
  meta::Struct<AnimationEvent>("AnimationEvent")
      .Field("time", &AnimationEvent::time)
      .Field("call", &AnimationEvent::call);
  // The member is boolParam because C++ reserves the word bool; the registered name has no such
  // limit.
  meta::Struct<AnimationClip>("AnimationClip")
      .Field("bool", &AnimationClip::boolParam)
      .Field("length", &AnimationClip::length)
      .Field("events", &AnimationClip::events);
  meta::Type<Animator>()
      .Field("clips", &Animator::clips)
      .Method<&Animator::SetFloat>("SetFloat")
      .Method<&Animator::SetBool>("SetBool")
      .Method<&Animator::SetTrigger>("SetTrigger")
      .Method<&Animator::ResetTrigger>("ResetTrigger")
      .DynamicFields(&GetParameter, &SetParameter);
}

}  // namespace cb::scene
