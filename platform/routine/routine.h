// Timed routines: game logic that spans frames, written as C++20 coroutines.
//
//   Routine Door::Close() {
//     Tweens::Scale(gameObject(), glm::vec3(0), 0.3f);
//     co_await Wait(0.4f);          // resumes on the first frame 0.4 s of game time later
//     gameObject().SetActive(false);
//   }
//   ...
//   StartRoutine(*this, Close());   // runs up to the first co_await before returning
//
// What it is for: sequences of steps separated by waits (seconds, one frame, a condition) that
// belong to a component, and delayed calls of a method by name (Invoke).
// What it is not for: threads, or work that must run in physics steps (use FixedUpdate).
//
// When things run. StartRoutine runs the routine's first step at once, inside the call. Every
// later step runs in the routines phase of World::Step (after Update, before tweens), and the
// routines due in a frame resume in the order in which their waits began. A wait never ends in
// the frame in which it began: Wait(0) and NextFrame() resume on the next frame.
//
// Lifetime. A routine belongs to the component that started it and ends (its frame is destroyed,
// its locals' destructors run) when it returns, when it is stopped through its handle or
// StopAllRoutines, or when the owner's object is deactivated or destroyed (disabling only the
// component does not end it). A routine that is stopped while it is running its own step goes on
// to its next co_await and ends there. The owner must be active in the hierarchy to start one.
//
// Writing them. Make routines member functions of the component (or free functions taking what
// they need): a routine's `this` stays valid because it ends with its object. A lambda that is a
// coroutine must not capture anything, since its captures live in the lambda, not in the frame.
//
// Memory. Coroutine frames come from a process-wide pool of size classes (up to 4 KiB; larger
// frames use the heap), so starting, waiting and ending allocate nothing once the pool and the
// wait queues have grown to the game's peak. One thread only. A routine must not throw.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/core/methods.h"

namespace cb {

class Component;
class RoutineSystem;

// The return type of a timed routine. Move-only; owns its coroutine frame until it is started
// (StartRoutine) or awaited by another routine (co_await Child(), which runs the child to its end
// and then continues). A Routine that is never started is destroyed without running.
class [[nodiscard]] Routine {
 public:
  struct promise_type {
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    [[noreturn]] void unhandled_exception();

    // Frames come from the routine frame pool (see frame_pool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    RoutineSystem* system = nullptr;  // set when started or awaited
    uint32_t slot = 0;                // the running routine this frame belongs to
    std::coroutine_handle<> parent;   // the routine awaiting this one, if any
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  // Awaiting a routine runs it inside the awaiting one, to its end.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() & noexcept { return {handle_}; }
  Awaiter operator co_await() && noexcept { return {handle_}; }

  // Gives up ownership of the frame (StartRoutine takes it).
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Names a started routine. Copyable; stays valid (and harmless) after the routine has ended.
// Must not be used after its world is gone.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  // Still running (waiting or in its step).
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }

 private:
  friend class RoutineSystem;
  friend void StopRoutine(RoutineHandle handle);
  RoutineHandle(RoutineSystem* system, uint32_t slot, uint32_t generation)
      : system_(system), slot_(slot), generation_(generation) {}
  RoutineSystem* system_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;  // 0: null
};

// --- starting and stopping ---

// Starts `routine` on behalf of `owner` and runs its first step before returning. If the owner's
// object is not active in the hierarchy, the routine does not run (a log line says so) and the
// handle is null. The handle is also not running if the routine ended within its first step.
RoutineHandle StartRoutine(Component& owner, Routine routine);
// Ends the routine (nothing if it has already ended or the handle is null).
void StopRoutine(RoutineHandle handle);
// Ends every routine and pending Invoke that `owner` started.
void StopAllRoutines(Component& owner);

// Calls `method` (registered for owner's type, see platform/core/methods.h) on `owner` once
// `seconds` of game time have passed (0: on the next frame), in the routines phase. It ends with
// its owner like a routine. An unregistered method is reported in the log and nothing is queued.
// [Units: seconds; negative counts as 0]
void Invoke(Component& owner, std::string_view method, float seconds);
// Cancels the owner's pending Invokes of `method`; how many were cancelled.
int CancelInvoke(Component& owner, std::string_view method);
// Cancels every pending Invoke of `owner`.
int CancelInvoke(Component& owner);
// Whether `owner` has a pending Invoke of `method`.
bool IsInvoking(Component& owner, std::string_view method);

// --- waits (co_await these inside a Routine) ---

namespace detail {
// Queues the routine that is suspending (h) on its system; see RoutineSystem.
void BeginTimedWait(Routine::Handle h, float seconds);
using PollFn = bool (*)(void* awaiter);  // true: the wait is over
void BeginPolledWait(Routine::Handle h, PollFn poll, void* awaiter);

struct TimedWait {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { BeginTimedWait(h, seconds); }
  void await_resume() const noexcept {}
};

// Polled once a frame from the frame after the wait began; lives in the routine's frame while
// it waits, so the predicate is never copied.
template <class Predicate, bool kUntil>
struct PolledWait {
  Predicate predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { BeginPolledWait(h, &PolledWait::Poll, this); }
  void await_resume() const noexcept {}
  static bool Poll(void* self) {
    return static_cast<bool>(static_cast<PolledWait*>(self)->predicate()) == kUntil;
  }
};
}  // namespace detail

// Resumes on the first frame at which `seconds` of game time have passed since the wait began
// (with a margin of 0.1 ms, so 30 frames of 1/60 s make 0.5 s); 0 resumes on the next frame.
// [Units: seconds; negative or NaN counts as 0]
inline detail::TimedWait Wait(float seconds) {
  return {seconds};
}
// Resumes on the next frame.
inline detail::TimedWait NextFrame() {
  return {0.0f};
}
// Resumes on the first frame, from the next one on, in which `predicate()` is true.
template <class Predicate>
detail::PolledWait<Predicate, true> WaitUntil(Predicate predicate) {
  return {std::move(predicate)};
}
// Resumes on the first frame, from the next one on, in which `predicate()` is false.
template <class Predicate>
detail::PolledWait<Predicate, false> WaitWhile(Predicate predicate) {
  return {std::move(predicate)};
}

}  // namespace cb
