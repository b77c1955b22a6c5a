/*
 * Runs routines as coroutines and passes their starts, waits and stops to the world's
 * RoutineSystem. StartRoutine and Invoke hand a coroutine to that system; a wait later finds the
 * system and slot through the promise, and an awaited child takes both from its parent. A routine
 * must therefore be started before it waits or awaits another, which the asserts check unless
 * NDEBUG is defined. Delayed calls are routines that wait once and then call a method looked up by
 * name.
 */
#include "platform/routine/routine.h"

#include <cassert>
#include <exception>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/routine/frame_pool.h"
#include "platform/routine/routine_system.h"

namespace cb {

// --- the coroutine type ---

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  // A child hands control straight back to the routine that awaited it; a routine at the top
  // returns to whoever resumed it (the system), which then frees it.
  if (std::coroutine_handle<> awaiting = h.promise().parent) return awaiting;
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  Log("A routine threw an exception; routines must not throw.");
  std::terminate();
}

void* Routine::promise_type::operator new(std::size_t size) {
  return detail::AllocateRoutineFrame(size);
}

// The size must match the allocation, because it selects the free list: a 100-byte frame came from
// the 128-byte class and returns there.
void Routine::promise_type::operator delete(void* p, std::size_t size) {
  detail::FreeRoutineFrame(p, size);
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
  promise_type& mine = child.promise();
  const promise_type& theirs = parent.promise();
  assert(theirs.system != nullptr && "awaiting a routine inside one that was never started");
  // The child shares its parent's slot, so a wait at any depth of nesting is filed under the
  // routine that was started.
  mine.system = theirs.system;
  mine.slot = theirs.slot;
  mine.parent = parent;
  // Returning the handle starts the child by symmetric transfer, so nested awaits do not deepen
  // the call stack.
  return child;
}

// --- waits ---

namespace detail {

namespace {
RoutineSystem& SystemOf(Routine::Handle h) {
  RoutineSystem* system = h.promise().system;
  assert(system != nullptr && "waiting in a routine that was not started with StartRoutine");
  return *system;
}
}  // namespace

void BeginTimedWait(Routine::Handle h, float seconds) {
  // The slot belongs to the started routine, while h is the coroutine that is waiting, possibly a
  // nested child.
  SystemOf(h).BeginTimedWait(h.promise().slot, h, seconds);
}

void BeginPolledWait(Routine::Handle h, PollFn poll, void* awaiter) {
  SystemOf(h).BeginPolledWait(h.promise().slot, h, poll, awaiter);
}

}  // namespace detail

// --- starting and stopping ---

bool RoutineHandle::IsRunning() const {
  return system_ != nullptr && system_->IsRunning(*this);
}

RoutineHandle StartRoutine(Component& owner, Routine routine) {
  return owner.world().System<RoutineSystem>().Start(owner, std::move(routine));
}

void StopRoutine(RoutineHandle handle) {
  if (handle.system_ != nullptr) handle.system_->Stop(handle);
}

void StopAllRoutines(Component& owner) {
  if (auto* system = owner.world().FindSystem<RoutineSystem>()) system->StopOwned(owner);
}

// --- delayed calls ---

namespace {

// The parameters are copied into the coroutine frame and so outlast the wait, but the raw pointer
// does not keep the component alive.
Routine CallLater(Component* self, MethodFn method, float seconds) {
  co_await Wait(seconds);
  method(*self);
}

}  // namespace

void Invoke(Component& owner, std::string_view method, float seconds) {
  MethodFn fn = FindMethod(owner.TypeName(), method);
  if (fn == nullptr) {
    Logf("Invoke: {} has no method named {} (on {})", owner.TypeName(), method,
         owner.gameObject().path());
    return;
  }
  // The method pointer is passed twice: CallLater calls it, and Start receives it so that
  // CancelInvoke and IsInvoking can ask for the same pointer.
  owner.world().System<RoutineSystem>().Start(owner, CallLater(&owner, fn, seconds), fn);
}

int CancelInvoke(Component& owner, std::string_view method) {
  MethodFn fn = FindMethod(owner.TypeName(), method);
  auto* system = owner.world().FindSystem<RoutineSystem>();
  if (fn == nullptr || system == nullptr) return 0;
  return system->StopOwned(owner, true, fn);
}

int CancelInvoke(Component& owner) {
  auto* system = owner.world().FindSystem<RoutineSystem>();
  return system != nullptr ? system->StopOwned(owner, true) : 0;
}

bool IsInvoking(Component& owner, std::string_view method) {
  MethodFn fn = FindMethod(owner.TypeName(), method);
  auto* system = owner.world().FindSystem<RoutineSystem>();
  return fn != nullptr && system != nullptr && system->HasInvoke(owner, fn);
}

}  // namespace cb
