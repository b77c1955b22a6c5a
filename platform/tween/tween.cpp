/*
 * Creates tweens and adjusts them through their handles. The factory functions ask the TweenSystem
 * of the target's world for a new tween, then fill in the fields its kind uses; the setters look
 * the tween up again from its handle. What a tween holds is split between a hot part, with its
 * timing and value range, and a data part, with its transform values and larger callbacks. A
 * handle that no longer resolves turns setters and kills into no-ops, so chained calls need no
 * checks.
 */
#include "platform/tween/tween.h"

#include <cmath>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/tween/tween_system.h"

namespace cb {

// --- the handle ---

namespace {

// A default-constructed handle has no system and yields empty parts, which the callers test as
// false.
TweenParts PartsOf(TweenSystem* system, const Tween& handle) {
  return system != nullptr ? system->Find(handle) : TweenParts{};
}

}  // namespace

Tween& Tween::SetEase(Ease ease) {
  if (TweenParts t = PartsOf(system_, *this)) t.hot->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  // The comparison is also false for NaN, so NaN and negative delays both become 0.
  if (TweenParts t = PartsOf(system_, *this)) t.hot->delay = seconds > 0.0f ? seconds : 0.0f;
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (TweenParts t = PartsOf(system_, *this)) t.data->relative = relative;
  return *this;
}

Tween& Tween::SetFrom(const glm::vec3& from) {
  TweenParts t = PartsOf(system_, *this);
  // Value tweens keep their start as a number in `valueFrom`, so a vector start is ignored for
  // them.
  if (!t || t.data->kind == TweenKind::Value) return *this;
  t.data->hasFrom = true;
  t.data->from = from;
  // Written now because the first step comes a frame later, or later still with a delay. A
  // destroyed target is left untouched.
  if (GameObject* target = TweenSystem::TargetOf(*t.hot); target != nullptr && !target->destroyed())
    WriteTweenFrom(*t.data, *target);
  return *this;
}

Tween& Tween::OnUpdate(TweenCallback callback) {
  if (TweenParts t = PartsOf(system_, *this)) {
    // Must come before the move, which empties `callback` and would make the flag false. An empty
    // callback clears the flag.
    t.hot->hasUpdate = static_cast<bool>(callback);
    t.data->onUpdate = std::move(callback);
  }
  return *this;
}

Tween& Tween::OnComplete(TweenCallback callback) {
  if (TweenParts t = PartsOf(system_, *this)) t.data->onComplete = std::move(callback);
  return *this;
}

void Tween::Kill() {
  // Only marks the tween as ended. Its callbacks are not destroyed here, so a kill from inside one
  // does not destroy the code being run.
  if (TweenParts t = PartsOf(system_, *this)) t.hot->alive = false;
}

bool Tween::IsActive() const {
  return system_ != nullptr && system_->IsActive(*this);
}

// --- the kinds ---

namespace {

TweenSystem& SystemOf(GameObject& target) {
  return target.world().System<TweenSystem>();
}

Tween Make(GameObject& target, TweenKind kind, const glm::vec3& to, float duration) {
  // `to` holds whatever vector the kind needs: an end position, Euler angles, a scale or the punch
  // amount; shakes pass zero.
  TweenSystem::Created tween = SystemOf(target).Create(target, kind, duration);
  tween.data.to = to;
  return tween.handle;
}

Tween MakeJump(GameObject& target, TweenKind kind, const glm::vec3& to, float power, int numJumps,
               float duration, bool snap) {
  Tween tween = Make(target, kind, to, duration);
  TweenData& t = *SystemOf(target).Find(tween).data;
  t.power = power;
  // At least one hop: 0 or -3 becomes 1.
  t.count = numJumps > 0 ? numJumps : 1;
  t.snap = snap;
  return tween;
}

Tween MakeRotate(GameObject& target, TweenKind kind, const glm::vec3& euler, float duration,
                 RotateMode mode) {
  Tween tween = Make(target, kind, euler, duration);
  SystemOf(target).Find(tween).data->beyond360 = mode == RotateMode::Beyond360;
  return tween;
}

}  // namespace

Tween Tweens::Move(GameObject& target, const glm::vec3& to, float duration) {
  return Make(target, TweenKind::Move, to, duration);
}

Tween Tweens::LocalMove(GameObject& target, const glm::vec3& to, float duration) {
  return Make(target, TweenKind::LocalMove, to, duration);
}

Tween Tweens::Jump(GameObject& target, const glm::vec3& to, float power, int numJumps,
                   float duration, bool snap) {
  return MakeJump(target, TweenKind::Jump, to, power, numJumps, duration, snap);
}

Tween Tweens::LocalJump(GameObject& target, const glm::vec3& to, float power, int numJumps,
                        float duration, bool snap) {
  return MakeJump(target, TweenKind::LocalJump, to, power, numJumps, duration, snap);
}

Tween Tweens::Rotate(GameObject& target, const glm::vec3& euler, float duration, RotateMode mode) {
  return MakeRotate(target, TweenKind::Rotate, euler, duration, mode);
}

Tween Tweens::LocalRotate(GameObject& target, const glm::vec3& euler, float duration,
                          RotateMode mode) {
  return MakeRotate(target, TweenKind::LocalRotate, euler, duration, mode);
}

Tween Tweens::Scale(GameObject& target, const glm::vec3& to, float duration) {
  return Make(target, TweenKind::Scale, to, duration);
}

Tween Tweens::PunchScale(GameObject& target, const glm::vec3& punch, float duration, int vibrato,
                         float elasticity) {
  Tween tween = Make(target, TweenKind::PunchScale, punch, duration);
  TweenData& t = *SystemOf(target).Find(tween).data;
  t.count = vibrato;
  // Clamped to 0..1, so 1.5 gives 1 and -0.2 gives 0. Non-finite input gives 1; without the check,
  // fmax would turn NaN into 0.
  t.power = std::isfinite(elasticity) ? std::fmin(std::fmax(elasticity, 0.0f), 1.0f) : 1.0f;
  return tween;
}

Tween Tweens::ShakePosition(GameObject& target, float duration, float strength, int vibrato,
                            float randomness, bool snap, bool fadeOut) {
  Tween tween = Make(target, TweenKind::Shake, glm::vec3(0.0f), duration);
  TweenData& t = *SystemOf(target).Find(tween).data;
  t.power = strength;
  t.count = vibrato;
  // 200 becomes 180, and NaN becomes 0 because fmax returns its other operand.
  t.randomness = std::fmin(std::fmax(randomness, 0.0f), 180.0f);
  t.snap = snap;
  t.fadeOut = fadeOut;
  // Each shake created takes one number from the world's generator, so adding or removing one
  // shifts the draws that follow.
  t.seed = target.world().random().NextU32();
  return tween;
}

namespace {

// Doubles hold every 32-bit int and float exactly, so Int and Float tweens share this path and
// differ only in `integer`.
TweenSystem::Created MakeValue(GameObject& target, double from, double to, float duration,
                               bool integer) {
  TweenSystem::Created t = SystemOf(target).Create(target, TweenKind::Value, duration);
  t.hot.valueFrom = from;
  t.hot.valueTo = to;
  t.hot.integer = integer;
  return t;
}

}  // namespace

Tween Tweens::Value(GameObject& target, double from, double to, float duration, bool integer,
                    const TweenSmallStep& onStep) {
  TweenSystem::Created t = MakeValue(target, from, to, duration, integer);
  t.hot.step = onStep;
  // Tells that the step callback is the one stored in the hot part; a null `call` leaves this
  // false.
  t.hot.small = onStep.call != nullptr;
  return t.handle;
}

Tween Tweens::Value(GameObject& target, double from, double to, float duration, bool integer,
                    TweenValueCallback onStep) {
  TweenSystem::Created t = MakeValue(target, from, to, duration, integer);
  // The larger callback lives in the data part; `step` and `small` stay as Create left them.
  t.data.onValue = std::move(onStep);
  return t.handle;
}

int Tweens::Kill(GameObject& target) {
  auto* system = target.world().FindSystem<TweenSystem>();
  // A world without a tween system has nothing to kill, so the count is 0.
  return system != nullptr ? system->KillTarget(target) : 0;
}

bool Tweens::IsTweening(GameObject& target) {
  auto* system = target.world().FindSystem<TweenSystem>();
  return system != nullptr && system->HasTweens(target);
}

}  // namespace cb
