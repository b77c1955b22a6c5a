#include "platform/routine/routine_system.h"

#include <algorithm>
#include <cassert>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/object.h"

namespace cb {

RoutineSystem::RoutineSystem(World& world) : world_(world) {}

RoutineSystem::~RoutineSystem() {
  // The world is going: frames are destroyed without resuming (their locals' destructors run).
  for (uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].root) Finish(i);
}

// --- the table of routines ---

RoutineHandle RoutineSystem::Start(Component& owner, Routine routine, MethodFn invokeMethod) {
  if (!owner.gameObject().activeInHierarchy()) {
    Logf("A routine of {} on {} was not started: the object is not active", owner.TypeName(),
         owner.gameObject().path());
    return {};
  }
  Routine::Handle h = routine.Release();
  assert(h && "starting an empty Routine");
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
    // A routine waits on one thing at a time; with room for two waits a slot (the wait of a routine
    // that ended lingers until the next walk) the queues do not grow in a frame when more routines
    // wait at once than ever before, only here, when the table does.
    // (Grown geometrically: reserving the exact size would copy the queues at every new slot.)
    const size_t room = 2 * slots_.size();
    if (waiting_.capacity() < room) waiting_.reserve(std::max(room, 2 * waiting_.capacity()));
    if (incoming_.capacity() < room) incoming_.reserve(std::max(room, 2 * incoming_.capacity()));
  }
  Slot& s = slots_[index];
  ++s.generation;  // odd: in use
  s.root = h;
  s.resume = h;
  s.owner = &owner;
  s.object = &owner.gameObject();
  s.invokeMethod = invokeMethod;
  h.promise().system = this;
  h.promise().slot = index;
  const RoutineHandle handle(this, index, s.generation);
  Resume(index);
  return handle;
}

bool RoutineSystem::Live(uint32_t slot, uint32_t generation) const {
  return slot < slots_.size() && slots_[slot].generation == generation && slots_[slot].root;
}

bool RoutineSystem::IsRunning(const RoutineHandle& handle) const {
  return handle.system_ == this && Live(handle.slot_, handle.generation_) &&
         !slots_[handle.slot_].stopRequested;
}

void RoutineSystem::Resume(uint32_t slot) {
  slots_[slot].running = true;
  slots_[slot].queued = false;
  std::coroutine_handle<> h = slots_[slot].resume;
  h.resume();
  // The step may have started routines, so the table may have moved.
  Slot& s = slots_[slot];
  s.running = false;
  if (s.stopRequested || s.root.done()) {
    Finish(slot);
    return;
  }
  assert(s.queued && "a routine suspended on something other than Wait, NextFrame or WaitUntil");
}

void RoutineSystem::Finish(uint32_t slot) {
  Routine::Handle root = slots_[slot].root;
  const uint32_t generation = slots_[slot].generation + 1;  // even: free
  slots_[slot] = Slot{};
  slots_[slot].generation = generation;
  free_.push_back(slot);
  // Last, because the frame's destructors may start or stop routines themselves.
  root.destroy();
}

void RoutineSystem::StopSlot(uint32_t slot) {
  Slot& s = slots_[slot];
  if (!s.root || s.stopRequested) return;
  if (s.running) {
    s.stopRequested = true;  // its step is on the stack; it ends at its next suspension
    return;
  }
  Finish(slot);
}

void RoutineSystem::Stop(RoutineHandle handle) {
  if (handle.system_ == this && Live(handle.slot_, handle.generation_)) StopSlot(handle.slot_);
}

int RoutineSystem::StopOwned(const Component& owner, bool onlyInvokes, MethodFn method) {
  int stopped = 0;
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    if (!s.root || s.stopRequested || s.owner != &owner) continue;
    if (onlyInvokes && (s.invokeMethod == nullptr || (method && s.invokeMethod != method)))
      continue;
    StopSlot(i);
    ++stopped;
  }
  return stopped;
}

bool RoutineSystem::HasInvoke(const Component& owner, MethodFn method) const {
  for (const Slot& s : slots_)
    if (s.root && !s.stopRequested && s.owner == &owner && s.invokeMethod == method) return true;
  return false;
}

void RoutineSystem::OnObjectDisabled(GameObject& object) {
  for (uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].root && slots_[i].object == &object) StopSlot(i);
}

void RoutineSystem::OnObjectRemoved(GameObject& object) {
  OnObjectDisabled(object);
}

// --- waits ---

void RoutineSystem::Queue(uint32_t slot, std::coroutine_handle<> resume, double due,
                          detail::PollFn poll, void* awaiter) {
  Slot& s = slots_[slot];
  assert(s.root && s.running && "a wait began outside its routine's step");
  s.queued = true;
  if (s.stopRequested) return;  // it ends as soon as it suspends
  s.resume = resume;
  incoming_.push_back({slot, s.generation, world_.frameCount(), due, poll, awaiter});
}

void RoutineSystem::BeginTimedWait(uint32_t slot, std::coroutine_handle<> resume, float seconds) {
  const double wait = seconds > 0.0f ? seconds : 0.0;  // NaN and negatives count as 0
  Queue(slot, resume, world_.timeExact() + wait - kTimeSlack, nullptr, nullptr);
}

void RoutineSystem::BeginPolledWait(uint32_t slot, std::coroutine_handle<> resume,
                                    detail::PollFn poll, void* awaiter) {
  Queue(slot, resume, 0.0, poll, awaiter);
}

bool RoutineSystem::Due(const PendingWait& wait, double now, uint64_t frame) {
  if (wait.frame >= frame) return false;  // never in the frame the wait began
  if (wait.poll == nullptr) return now >= wait.due;
  // The predicate lives in the routine's frame and may end its own routine (destroy or hide the
  // owner, stop it): as during a step, that only marks it, and it ends once the call is over.
  slots_[wait.slot].running = true;
  const bool over = wait.poll(wait.awaiter);
  Slot& s = slots_[wait.slot];  // the call may have started routines, so the table may have moved
  s.running = false;
  if (!s.stopRequested) return over;
  Finish(wait.slot);
  return false;
}

void RoutineSystem::Frame(float /*dt*/) {
  const double now = world_.timeExact();
  const uint64_t frame = world_.frameCount();
  waiting_.insert(waiting_.end(), incoming_.begin(), incoming_.end());
  incoming_.clear();
  // Resumed routines queue their next waits in incoming_, so this walk sees only older waits.
  size_t keep = 0;
  for (size_t i = 0; i < waiting_.size(); ++i) {
    const PendingWait w = waiting_[i];
    if (!Live(w.slot, w.generation)) continue;
    if (!Due(w, now, frame)) {
      waiting_[keep++] = w;
      continue;
    }
    if (Live(w.slot, w.generation)) Resume(w.slot);
  }
  waiting_.resize(keep);
}

}  // namespace cb
