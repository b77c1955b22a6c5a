// The world system behind routine.h: the table of running routines and the queue of their waits.
// Game code uses routine.h; this header is for the engine and tests.
//
// A wait records the game time and frame at which it began. In the routines phase the queue is
// walked in the order the waits began: a timed wait is over on the first later frame at which
// its seconds have passed, a polled wait on the first later frame its predicate says so. Waits
// begun during the walk (by the routines it resumes) join the queue after it.
#pragma once

#include <coroutine>
#include <cstdint>
#include <vector>

#include "platform/core/methods.h"
#include "platform/core/world.h"
#include "platform/routine/routine.h"

namespace cb {

class RoutineSystem final : public WorldSystem {
 public:
  static constexpr SystemPhase kPhase = SystemPhase::Routines;
  // Slack in the comparison of game times, far below a frame, so that rounding in the sum of
  // frame times never costs a wait a whole frame. [Units: seconds]
  static constexpr double kTimeSlack = 1e-4;

  explicit RoutineSystem(World& world);
  ~RoutineSystem() override;

  RoutineHandle Start(Component& owner, Routine routine, MethodFn invokeMethod = nullptr);
  void Stop(RoutineHandle handle);
  bool IsRunning(const RoutineHandle& handle) const;
  // Stops the owner's routines (with `onlyInvokes`, its pending Invokes of `method`, or of any
  // method when `method` is null); how many.
  int StopOwned(const Component& owner, bool onlyInvokes = false, MethodFn method = nullptr);
  bool HasInvoke(const Component& owner, MethodFn method) const;
  // Routines running now (for tests and benchmarks).
  size_t runningCount() const { return slots_.size() - free_.size(); }

  // Called by the awaitables, with the handle of the frame that suspends.
  void BeginTimedWait(uint32_t slot, std::coroutine_handle<> resume, float seconds);
  void BeginPolledWait(uint32_t slot, std::coroutine_handle<> resume, detail::PollFn poll,
                       void* awaiter);

  void Frame(float dt) override;
  void OnObjectDisabled(GameObject& object) override;
  void OnObjectRemoved(GameObject& object) override;

 private:
  struct Slot {
    Routine::Handle root;            // owns the outermost frame
    std::coroutine_handle<> resume;  // the innermost frame, where the routine waits
    Component* owner = nullptr;      // valid while the slot lives: the routine ends with it
    GameObject* object = nullptr;
    MethodFn invokeMethod = nullptr;  // set for the routine behind an Invoke
    uint32_t generation = 0;          // odd while in use
    bool running = false;             // inside its step
    bool stopRequested = false;       // stopped during its step: ends at its next suspension
    bool queued = false;              // its step ended in one of our waits
  };
  struct PendingWait {
    uint32_t slot;
    uint32_t generation;
    uint64_t frame;       // the frame in which the wait began
    double due;           // game time at which a timed wait is over (minus the slack)
    detail::PollFn poll;  // null for timed waits
    void* awaiter;
  };

  bool Live(uint32_t slot, uint32_t generation) const;
  void Resume(uint32_t slot);
  void Finish(uint32_t slot);
  // Polls a predicate (which may end its routine: then false).
  bool Due(const PendingWait& wait, double now, uint64_t frame);
  void StopSlot(uint32_t slot);
  void Queue(uint32_t slot, std::coroutine_handle<> resume, double due, detail::PollFn poll,
             void* awaiter);

  World& world_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<PendingWait> waiting_;   // in the order the waits began
  std::vector<PendingWait> incoming_;  // begun since the last walk
};

}  // namespace cb
