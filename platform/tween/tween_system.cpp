#include "platform/tween/tween_system.h"

#include <cassert>
#include <cmath>

#include "platform/core/object.h"

namespace cb {

namespace {

bool TargetGone(const TweenHot& t) {
  const GameObject* o = TweenSystem::TargetOf(t);
  return o == nullptr || o->destroyed();
}

// Still worth a callback: neither ended nor dead with its target.
bool StillOn(const TweenHot& t) {
  return t.alive && !TargetGone(t);
}

// A value tween's value at eased progress `e` short of the end; ints land on whole numbers.
double ValueAt(const TweenHot& t, float e) {
  const double v = t.valueFrom + t.valueSpan * static_cast<double>(e);
  return t.integer ? std::round(v) : v;
}

// Slots are reused in no particular order, so the walk fetches hot lines this far ahead.
constexpr size_t kPrefetchAhead = 16;

}  // namespace

TweenSystem::TweenSystem(World& world) : world_(world) {}

GameObject* TweenSystem::TargetOf(const TweenHot& t) {
  return detail::ObjectSlots::Resolve(t.objectSlot, t.objectGeneration);
}

uint32_t TweenSystem::Allocate() {
  if (free_.empty()) {
    hot_.push_back(std::make_unique<TweenHot[]>(kChunkSize));
    data_.push_back(std::make_unique<TweenData[]>(kChunkSize));
    // Handed out lowest first, so early tweens sit together.
    for (uint32_t i = kChunkSize; i-- > 0;) free_.push_back(capacity_ + i);
    capacity_ += kChunkSize;
  }
  const uint32_t index = free_.back();
  free_.pop_back();
  return index;
}

Tween TweenSystem::Create(GameObject& target, TweenKind kind, float duration) {
  assert(!target.isTemplate() && "tweening a template object");
  const uint32_t index = Allocate();
  TweenHot& h = Hot(index);
  TweenData& t = At(index);
  const uint32_t generation = t.generation + 1;  // odd: in use
  t.generation = generation;
  t.kind = h.kind = kind;
  t.duration = h.duration = duration > 0.0f ? duration : 0.0f;  // NaN counts as 0
  h.alive = true;
  h.objectSlot = detail::RefAccess::SlotOf(target);
  h.objectGeneration = detail::RefAccess::GenerationOf(target);
  h.createdAt = world_.timeExact();
  order_.push_back(index);
  return Tween(this, index, generation);
}

TweenParts TweenSystem::Find(const Tween& handle) {
  if (handle.system_ != this || handle.index_ >= capacity_) return {};
  TweenHot& h = Hot(handle.index_);
  TweenData& t = At(handle.index_);
  if (t.generation != handle.generation_ || !h.alive) return {};
  return {&h, &t};
}

bool TweenSystem::IsActive(const Tween& handle) const {
  if (handle.system_ != this || handle.index_ >= capacity_) return false;
  return At(handle.index_).generation == handle.generation_ && StillOn(Hot(handle.index_));
}

int TweenSystem::KillTarget(const GameObject& target) {
  int killed = 0;
  for (uint32_t index : order_) {
    TweenHot& t = Hot(index);
    if (t.alive && TargetOf(t) == &target) {
      t.alive = false;
      ++killed;
    }
  }
  return killed;
}

bool TweenSystem::HasTweens(const GameObject& target) const {
  for (uint32_t index : order_) {
    const TweenHot& t = Hot(index);
    if (TargetOf(t) == &target && StillOn(t)) return true;
  }
  return false;
}

size_t TweenSystem::activeCount() const {
  size_t n = 0;
  for (uint32_t index : order_)
    if (StillOn(Hot(index))) ++n;
  return n;
}

void TweenSystem::Frame(float /*dt*/) {
  const double now = world_.timeExact();
  // Tweens created by callbacks during the walk join the order behind it and wait for the next
  // frame, like any tween created during a frame. Ended tweens are dropped as the walk passes.
  const size_t count = order_.size();
  size_t keep = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i + kPrefetchAhead < count) __builtin_prefetch(&Hot(order_[i + kPrefetchAhead]));
    const uint32_t index = order_[i];
    TweenHot& t = Hot(index);
    // Most steps are a started value tween with a small step callback and nothing else to run
    // before its last step: that step is done here, on the hot line alone. Everything else (and
    // the same checks in the same order) is Advance.
    if (t.alive && t.started && t.step.call != nullptr && !t.hasUpdate && !TargetGone(t)) {
      const double elapsed = now - t.createdAt - t.delay;
      if (elapsed > kTimeSlack && elapsed + kTimeSlack < t.duration) {
        const float e = EaseValue(t.ease, static_cast<float>(elapsed / t.duration));
        t.step.call(t.step.state, ValueAt(t, e));
        if (t.hasUpdate && StillOn(t)) At(index).onUpdate();  // set by the step callback itself
        if (t.alive) {
          order_[keep++] = index;
        } else {
          Release(index);
        }
        continue;
      }
    }
    Advance(index, t, now);
    if (t.alive) {
      order_[keep++] = index;
    } else {
      Release(index);
    }
  }
  for (size_t i = count; i < order_.size(); ++i) order_[keep++] = order_[i];
  order_.resize(keep);
}

void TweenSystem::Advance(uint32_t index, TweenHot& t, double now) {
  if (!t.alive) return;
  if (TargetGone(t)) {
    t.alive = false;  // dies with its target, silently
    return;
  }
  const double elapsed = now - t.createdAt - t.delay;
  // Created this frame, or still in its delay (with slack, so that rounding in the sum of frame
  // times cannot start it a frame early at a sliver past zero).
  if (elapsed <= kTimeSlack) return;
  const bool value = t.kind == TweenKind::Value;
  if (!t.started) {
    t.started = true;
    if (!value) BeginTween(At(index), *TargetOf(t));
  }
  const bool done = elapsed + kTimeSlack >= t.duration;
  const float e = done ? 1.0f : EaseValue(t.ease, static_cast<float>(elapsed / t.duration));
  // Each callback may kill this tween or destroy its target; the next one runs only if neither.
  if (!value) {
    ApplyTween(At(index), *TargetOf(t), e, done);
  } else if (t.step.call != nullptr) {
    t.step.call(t.step.state, done ? At(index).valueTo : ValueAt(t, e));
  } else if (TweenValueCallback& onValue = At(index).onValue) {
    onValue(done ? At(index).valueTo : ValueAt(t, e));
  }
  // The usual step of a value tween with a small step callback ends here, having read nothing but
  // its hot line.
  if (!t.hasUpdate && !done) return;
  TweenData& data = At(index);
  if (t.hasUpdate && StillOn(t)) data.onUpdate();
  if (!done || !StillOn(t)) return;
  t.alive = false;  // before the callback, so that it sees the tween as ended
  if (data.onComplete) data.onComplete();
}

void TweenSystem::Release(uint32_t index) {
  TweenData& t = At(index);
  const uint32_t generation = t.generation + 1;  // even: free; stale handles stay stale
  t = TweenData{};
  t.generation = generation;
  Hot(index) = TweenHot{};
  free_.push_back(index);
}

}  // namespace cb
