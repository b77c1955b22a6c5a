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
  const double v = t.valueFrom + (t.valueTo - t.valueFrom) * static_cast<double>(e);
  return t.integer ? std::round(v) : v;
}

}  // namespace

TweenSystem::TweenSystem(World& world) : world_(world) {}

GameObject* TweenSystem::TargetOf(const TweenHot& t) {
  return detail::ObjectSlots::Resolve(t.objectSlot, t.objectGeneration);
}

uint32_t TweenSystem::Allocate() {
  if (free_.empty()) {
    data_.push_back(std::make_unique<TweenData[]>(kChunkSize));
    where_.resize(capacity_ + kChunkSize, 0);
    // Handed out lowest first, so early tweens sit together.
    for (uint32_t i = kChunkSize; i-- > 0;) free_.push_back(capacity_ + i);
    capacity_ += kChunkSize;
  }
  const uint32_t index = free_.back();
  free_.pop_back();
  return index;
}

TweenSystem::Created TweenSystem::Create(GameObject& target, TweenKind kind, float duration) {
  assert(!target.isTemplate() && "tweening a template object");
  const uint32_t index = Allocate();
  if (lineCount_ == lines_.size() * kChunkSize)
    lines_.push_back(std::make_unique<TweenHot[]>(kChunkSize));
  where_[index] = static_cast<uint32_t>(lineCount_);
  TweenHot& h = Line(lineCount_++);
  h = TweenHot{};
  h.id = index;
  TweenData& t = At(index);
  const uint32_t generation = t.generation + 1;  // odd: in use
  t.generation = generation;
  t.kind = h.kind = kind;
  t.duration = h.duration = duration > 0.0f ? duration : 0.0f;  // NaN counts as 0
  h.alive = true;
  h.objectSlot = detail::RefAccess::SlotOf(target);
  h.objectGeneration = detail::RefAccess::GenerationOf(target);
  h.createdAt = world_.timeExact();
  return {Tween(this, index, generation), h, t};
}

bool TweenSystem::IsActive(const Tween& handle) const {
  if (handle.system_ != this || handle.index_ >= capacity_) return false;
  return At(handle.index_).generation == handle.generation_ && StillOn(Line(where_[handle.index_]));
}

int TweenSystem::KillTarget(const GameObject& target) {
  int killed = 0;
  for (size_t i = 0; i < lineCount_; ++i) {
    TweenHot& t = Line(i);
    if (t.alive && TargetOf(t) == &target) {
      t.alive = false;
      ++killed;
    }
  }
  return killed;
}

bool TweenSystem::HasTweens(const GameObject& target) const {
  for (size_t i = 0; i < lineCount_; ++i) {
    const TweenHot& t = Line(i);
    if (t.alive && TargetOf(t) == &target && StillOn(t)) return true;
  }
  return false;
}

size_t TweenSystem::activeCount() const {
  size_t n = 0;
  for (size_t i = 0; i < lineCount_; ++i)
    if (StillOn(Line(i))) ++n;
  return n;
}

void TweenSystem::Frame(float /*dt*/) {
  const double now = world_.timeExact();
  // Tweens created by callbacks during the walk get lines behind it and wait for the next
  // frame, like any tween created during a frame. Ended tweens are released as the walk passes.
  // Once empty lines are a quarter of all, the walk also closes them up: each line moves down
  // right after its step, while it is at hand.
  const size_t count = lineCount_;
  const bool closeUp = emptyLines_ * 4 > count;
  size_t keep = 0;
  TweenHot* chunk = nullptr;  // chunks never move, even when a callback adds one
  for (size_t i = 0; i < count; ++i) {
    if ((i & (kChunkSize - 1)) == 0) chunk = lines_[i >> kChunkBits].get();
    TweenHot& t = chunk[i & (kChunkSize - 1)];
    // Most steps are a started value tween with a small step callback and nothing else to run
    // before its last step: that step is done here, on its line alone. Everything else (with
    // the same checks in the same order) is Advance.
    if (t.alive && t.started && t.small && !t.hasUpdate && !TargetGone(t)) {
      const double elapsed = now - t.createdAt - t.delay;
      if (elapsed > kTimeSlack && elapsed + kTimeSlack < t.duration) {
        const float e = EaseValue(t.ease, static_cast<float>(elapsed / t.duration));
        t.step.call(t.step.state, ValueAt(t, e));
        if (t.hasUpdate && StillOn(t)) At(t.id).onUpdate();  // set by the step callback itself
        if (!t.alive) Release(t);
        if (closeUp) MoveDown(i, keep);
        continue;
      }
    }
    if (t.id != TweenHot::kNoTween) {
      Advance(t, now);
      if (!t.alive) Release(t);
    }
    if (closeUp) MoveDown(i, keep);
  }
  if (!closeUp) return;
  for (size_t i = count; i < lineCount_; ++i) MoveDown(i, keep);  // created during the walk
  lineCount_ = keep;
  emptyLines_ = 0;
}

void TweenSystem::Advance(TweenHot& t, double now) {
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
    if (!value) BeginTween(At(t.id), *TargetOf(t));
  }
  const bool done = elapsed + kTimeSlack >= t.duration;
  const float e = done ? 1.0f : EaseValue(t.ease, static_cast<float>(elapsed / t.duration));
  // Each callback may kill this tween or destroy its target; the next one runs only if neither.
  TweenData& data = At(t.id);
  if (!value) {
    ApplyTween(data, *TargetOf(t), e, done);
  } else if (t.small) {
    t.step.call(t.step.state, done ? t.valueTo : ValueAt(t, e));
  } else if (data.onValue) {
    data.onValue(done ? t.valueTo : ValueAt(t, e));
  }
  if (t.hasUpdate && StillOn(t)) data.onUpdate();
  if (!done || !StillOn(t)) return;
  t.alive = false;  // before the callback, so that it sees the tween as ended
  if (data.onComplete) data.onComplete();
}

void TweenSystem::Release(TweenHot& line) {
  TweenData& t = At(line.id);
  const uint32_t generation = t.generation + 1;  // even: free; stale handles stay stale
  // Only what may be set is reset, so that a value tween's release touches two lines of it.
  static_cast<TweenParams&>(t) = TweenParams{};
  t.generation = generation;
  t.onComplete.Reset();
  if (line.hasUpdate) t.onUpdate.Reset();
  if (line.kind == TweenKind::Value && !line.small) t.onValue.Reset();
  free_.push_back(line.id);
  line = TweenHot{};  // empty
  ++emptyLines_;
}

void TweenSystem::MoveDown(size_t from, size_t& to) {
  TweenHot& t = Line(from);
  if (t.id == TweenHot::kNoTween) return;
  if (from != to) {
    Line(to) = t;
    where_[t.id] = static_cast<uint32_t>(to);
    t = TweenHot{};  // empty, so that a scan of the lines during the walk sees it once
  }
  ++to;
}

}  // namespace cb
