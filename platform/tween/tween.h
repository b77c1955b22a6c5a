// Tweens: values and transforms that move from a start to an end over a duration.
//
//   Tweens::Move(bus, dropPoint, 1.0f).OnComplete([this] { OpenDoor(); });
//   Tweens::Rotate(inmate, {0, 360, 0}, 0.5f, RotateMode::Beyond360).SetRelative();
//   Tweens::Int(hud, cash, cash + 50, 1.0f, [this](int v) { ShowCash(v); }).SetEase(Ease::Linear);
//
// What it is for: moves, jumps, turns, scales, punches and shakes of scene objects, and value
// tweens of ints and floats with a callback per step. What it is not for: physics (a tweened
// object teleports every frame) or animation clips.
//
// When things run. Tweens advance in the tweens phase of World::Step (after routines, before
// agents), in the order they were created. A tween created during a frame takes its first step
// in the next frame's tweens phase (so a 0.4 s tween started now lands 0.4 s of game time later),
// and its start values (position, rotation, scale) are read at that first step, after any delay;
// SetFrom gives them instead. On each step the target is written, then OnUpdate (or a value
// tween's step callback) runs; on the last step the end value is written exactly, the step
// callback runs, and then the completion callback.
//
// Lifetime. Every tween has a target object and dies with it: once the target is destroyed the
// tween does nothing more and no callback of it runs. Hiding the target does not stop its tweens.
// A tween ends when it completes or is killed (Kill: no completion). Handles are small values that
// go stale harmlessly; they must not outlive the world.
//
// Limits. Callbacks hold at most 48 bytes of captured state (see InlineFunction). Killing by
// target scans the running tweens. Tweens allocate nothing once the pool has grown to the peak
// number of tweens alive at once. One thread only.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include <glm/glm.hpp>

#include "platform/tween/ease.h"
#include "platform/tween/inline_function.h"

namespace cb {

class GameObject;
class TweenSystem;

using TweenCallback = InlineFunction<void()>;
// A value tween's step callback receives the current value (an exact integer for Int tweens).
using TweenValueCallback = InlineFunction<void(double)>;

// A value tween's step callback whose state is one pointer's worth of plain bytes (a lambda that
// captures a pointer or `this`): kept beside the tween's per-frame data, so that a step reads
// nothing else. Larger or non-trivial callbacks are a TweenValueCallback.
struct TweenSmallStep {
  void (*call)(void* state, double value) = nullptr;
  alignas(8) unsigned char state[8];

  template <class F>
  static constexpr bool kFits = sizeof(F) <= sizeof(state) &&
                                alignof(F) <= 8 && std::is_trivially_copyable_v<F>;
  template <class F>
  static TweenSmallStep Of(F f) {
    static_assert(kFits<F>);
    TweenSmallStep s;
    ::new (static_cast<void*>(s.state)) F(std::move(f));
    s.call = [](void* p, double v) { (*static_cast<F*>(p))(v); };
    return s;
  }
};

enum class RotateMode : uint8_t {
  Shortest,   // to the end orientation the short way round
  Beyond360,  // through the Euler angles as given: (0, 360, 0) relative is a full turn
};

// A handle to a running tween; the setters are for the frame in which it is created.
class Tween {
 public:
  Tween() = default;

  // Default Ease::OutQuad.
  Tween& SetEase(Ease ease);
  // Waits this long before the first step. [Units: seconds; >= 0]
  Tween& SetDelay(float seconds);
  // The end value is an offset from the start value (position, Euler angles or scale).
  Tween& SetRelative(bool relative = true);
  // Starts from `from` (a position, Euler degrees or a scale, as the kind reads it) instead of
  // the target's value at the first step, and writes it to the target at once.
  Tween& SetFrom(const glm::vec3& from);
  // Runs after every step, once the target has been written.
  Tween& OnUpdate(TweenCallback callback);
  // Runs once, in the frame in which the end value is written, after that step's callbacks.
  Tween& OnComplete(TweenCallback callback);

  // Ends the tween where it is, without completing it.
  void Kill();
  // Neither completed, killed, nor dead with its target.
  bool IsActive() const;

 private:
  friend class TweenSystem;
  Tween(TweenSystem* system, uint32_t index, uint32_t generation)
      : system_(system), index_(index), generation_(generation) {}
  TweenSystem* system_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;  // 0: null
};

// The tween kinds. Positions are in metres (world space, or the parent's space for Local*),
// angles in degrees, durations in seconds [Limit: >= 0; 0 lands on the next frame].
struct Tweens {
  static Tween Move(GameObject& target, const glm::vec3& to, float duration);
  static Tween LocalMove(GameObject& target, const glm::vec3& to, float duration);
  // Arcs `numJumps` times on the way to `to`, each hop rising `power` metres above the straight
  // line between start and end. `snap` rounds the position to whole units.
  static Tween Jump(GameObject& target, const glm::vec3& to, float power, int numJumps,
                    float duration, bool snap = false);
  static Tween LocalJump(GameObject& target, const glm::vec3& to, float power, int numJumps,
                         float duration, bool snap = false);
  // To Euler angles `euler` (or by them, with SetRelative).
  static Tween Rotate(GameObject& target, const glm::vec3& euler, float duration,
                      RotateMode mode = RotateMode::Shortest);
  static Tween LocalRotate(GameObject& target, const glm::vec3& euler, float duration,
                           RotateMode mode = RotateMode::Shortest);
  // Local scale.
  static Tween Scale(GameObject& target, const glm::vec3& to, float duration);
  // Swings the local scale out by `punch` and back, `vibrato` swings a second, fading to the
  // start scale; `elasticity` 0..1 is how far the swings go past the start the other way.
  static Tween PunchScale(GameObject& target, const glm::vec3& punch, float duration,
                          int vibrato = 10, float elasticity = 1.0f);
  // Shakes the local position up to `strength` metres away, `vibrato` shakes a second, each
  // turning from the opposite of the last by up to `randomness` degrees (0..180); ends on the
  // start position. Seeded from the world's random numbers when created.
  static Tween ShakePosition(GameObject& target, float duration, float strength = 1.0f,
                             int vibrato = 10, float randomness = 90.0f, bool snap = false,
                             bool fadeOut = true);

  // Value tweens: `onStep(value)` runs on every step; int values are rounded to nearest.
  template <class F>
  static Tween Int(GameObject& target, int from, int to, float duration, F onStep) {
    return ValueOf(target, from, to, duration, true,
                   [f = std::move(onStep)](double v) mutable { f(static_cast<int>(v)); });
  }
  template <class F>
  static Tween Float(GameObject& target, float from, float to, float duration, F onStep) {
    return ValueOf(target, from, to, duration, false,
                   [f = std::move(onStep)](double v) mutable { f(static_cast<float>(v)); });
  }

  // Ends every tween of `target` without completing them; how many there were.
  static int Kill(GameObject& target);
  // Whether `target` has a tween that is active.
  static bool IsTweening(GameObject& target);

 private:
  template <class F>
  static Tween ValueOf(GameObject& target, double from, double to, float duration, bool integer,
                       F onStep) {
    if constexpr (TweenSmallStep::kFits<F>) {
      return Value(target, from, to, duration, integer, TweenSmallStep::Of(std::move(onStep)));
    } else {
      return Value(target, from, to, duration, integer, TweenValueCallback(std::move(onStep)));
    }
  }
  static Tween Value(GameObject& target, double from, double to, float duration, bool integer,
                     const TweenSmallStep& onStep);
  static Tween Value(GameObject& target, double from, double to, float duration, bool integer,
                     TweenValueCallback onStep);
};

}  // namespace cb
