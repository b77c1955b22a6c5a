#include "platform/tween/tween_system.h"

#include <cassert>
#include <cmath>

#include "platform/core/object.h"

namespace cb {

namespace {

bool TargetGone(const TweenData& t) {
  const GameObject* o = t.target.Get();
  return o == nullptr || o->destroyed();
}

// Still worth a callback: neither ended nor dead with its target.
bool StillOn(const TweenData& t) {
  return t.alive && !TargetGone(t);
}

// A value tween's value at eased progress `e`; ints land on whole numbers.
double ValueAt(const TweenData& t, float e, bool done) {
  if (done) return t.valueTo;
  const double v = t.valueFrom + (t.valueTo - t.valueFrom) * static_cast<double>(e);
  return t.integer ? std::round(v) : v;
}

constexpr size_t kPrefetchAhead = 16;

void Prefetch(const TweenData& t) {
  const char* p = reinterpret_cast<const char*>(&t);
  __builtin_prefetch(p);
  __builtin_prefetch(p + 64);
}

}  // namespace

TweenSystem::TweenSystem(World& world) : world_(world) {}

uint32_t TweenSystem::Allocate() {
  if (free_.empty()) {
    chunks_.push_back(std::make_unique<TweenData[]>(kChunkSize));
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
  TweenData& t = At(index);
  const uint32_t generation = t.generation + 1;  // odd: in use
  t.generation = generation;
  t.kind = kind;
  t.alive = true;
  t.target = &target;
  t.createdAt = world_.timeExact();
  t.duration = duration > 0.0f ? duration : 0.0f;  // NaN counts as 0
  order_.push_back(index);
  return Tween(this, index, generation);
}

TweenData* TweenSystem::Data(const Tween& handle) {
  if (handle.system_ != this || handle.index_ >= capacity_) return nullptr;
  TweenData& t = At(handle.index_);
  return t.generation == handle.generation_ && t.alive ? &t : nullptr;
}

bool TweenSystem::IsActive(const Tween& handle) const {
  if (handle.system_ != this || handle.index_ >= capacity_) return false;
  const TweenData& t = At(handle.index_);
  return t.generation == handle.generation_ && StillOn(t);
}

int TweenSystem::KillTarget(const GameObject& target) {
  int killed = 0;
  for (uint32_t index : order_) {
    TweenData& t = At(index);
    if (t.alive && t.target.Object() == &target) {
      t.alive = false;
      ++killed;
    }
  }
  return killed;
}

bool TweenSystem::HasTweens(const GameObject& target) const {
  for (uint32_t index : order_) {
    const TweenData& t = At(index);
    if (t.target.Object() == &target && StillOn(t)) return true;
  }
  return false;
}

size_t TweenSystem::activeCount() const {
  size_t n = 0;
  for (uint32_t index : order_)
    if (StillOn(At(index))) ++n;
  return n;
}

void TweenSystem::Frame(float /*dt*/) {
  const double now = world_.timeExact();
  // Tweens created by callbacks during the walk join the order behind it and wait for the next
  // frame, like any tween created during a frame. Ended tweens are dropped as the walk passes.
  const size_t count = order_.size();
  size_t keep = 0;
  for (size_t i = 0; i < count; ++i) {
    // Slots are reused in no particular order, so fetch the step's two cache lines ahead.
    if (i + kPrefetchAhead < count) Prefetch(At(order_[i + kPrefetchAhead]));
    const uint32_t index = order_[i];
    Advance(index, now);
    if (At(index).alive) {
      order_[keep++] = index;
    } else {
      Release(index);
    }
  }
  for (size_t i = count; i < order_.size(); ++i) order_[keep++] = order_[i];
  order_.resize(keep);
}

void TweenSystem::Advance(uint32_t index, double now) {
  TweenData& t = At(index);
  if (!t.alive) return;
  if (TargetGone(t)) {
    t.alive = false;  // dies with its target, silently
    return;
  }
  const double elapsed = now - t.createdAt - t.delay;
  // Created this frame, or still in its delay (with slack, so that rounding in the sum of frame
  // times cannot start it a frame early at a sliver past zero).
  if (elapsed <= kTimeSlack) return;
  GameObject& target = *t.target.Get();
  if (!t.started) {
    t.started = true;
    BeginTween(t, target);
  }
  const bool done = elapsed + kTimeSlack >= t.duration;
  const float e = done ? 1.0f : EaseValue(t.ease, static_cast<float>(elapsed / t.duration));
  // Each callback may kill this tween or destroy its target; the next one runs only if neither.
  if (t.kind == TweenKind::Value) {
    if (t.onValue) t.onValue(ValueAt(t, e, done));
  } else {
    ApplyTween(t, target, e, done);
  }
  if (t.hasUpdate && StillOn(t)) t.onUpdate();
  if (!done || !StillOn(t)) return;
  t.alive = false;  // before the callback, so that it sees the tween as ended
  if (t.onComplete) t.onComplete();
}

void TweenSystem::Release(uint32_t index) {
  TweenData& t = At(index);
  const uint32_t generation = t.generation + 1;  // even: free; stale handles stay stale
  t = TweenData{};
  t.generation = generation;
  free_.push_back(index);
}

}  // namespace cb
