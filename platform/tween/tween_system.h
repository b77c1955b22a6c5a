// The world system behind tween.h: the pool of tweens and their advance in the tweens phase.
// Game code uses tween.h; this header is for the engine, tests and benchmarks.
//
// Tweens live in fixed chunks that never move, so a callback may start, kill or complete other
// tweens while the system walks them. Each tween is split in two: the line a frame reads
// (TweenHot), kept in creation order, and the rest (TweenData), kept under the handle's index. A
// tween that ends is only marked; its slot is reclaimed when the walk next passes it, never while
// one of its own callbacks may be on the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

namespace cb {

enum class TweenKind : uint8_t {
  Move,
  LocalMove,
  Jump,
  LocalJump,
  Rotate,
  LocalRotate,
  Scale,
  PunchScale,
  Shake,
  Value,
};

// The part of a tween that every frame reads: one cache line, so that stepping a value tween
// whose step callback is small touches nothing else of it. The lines lie in creation order, so
// a frame reads them front to back.
struct alignas(64) TweenHot {
  double createdAt = 0.0;  // game time [s]
  float delay = 0.0f;      // [s]
  float duration = 0.0f;   // [s]
  double valueFrom = 0.0;  // value tweens
  double valueTo = 0.0;
  uint32_t objectSlot = 0;        // the target, checked as a Ref<GameObject> checks it: slot and
  uint32_t objectGeneration = 0;  // generation in the object slot table
  TweenKind kind = TweenKind::Move;
  Ease ease = Ease::OutQuad;
  bool alive : 1 = false;      // not yet completed or killed
  bool started : 1 = false;    // start values resolved
  bool integer : 1 = false;    // an Int tween
  bool hasUpdate : 1 = false;  // onUpdate is set (checked without touching it)
  bool small : 1 = false;      // step holds the step callback
  uint32_t id = kNoTween;      // its TweenData and handle index; kNoTween: an empty line
  TweenSmallStep step;         // a value tween's step callback, when it fits here

  static constexpr uint32_t kNoTween = 0xFFFFFFFFu;
};
static_assert(sizeof(TweenHot) == 64, "a tween's per-frame data is one cache line");

// The plain part of the rest of a tween: one cache line, reset as a whole when it is released.
struct TweenParams {
  uint32_t generation = 0;           // odd while the slot is in use
  TweenKind kind = TweenKind::Move;  // the same as the hot line's, fixed at creation
  bool relative = false;
  bool hasFrom = false;
  bool snap = false;
  bool fadeOut = false;
  bool beyond360 = false;
  float duration = 0.0f;    // the same as the hot line's, fixed at creation [s]
  glm::vec3 to{0.0f};       // the end value as given (or the punch)
  glm::vec3 from{0.0f};     // SetFrom's value, when hasFrom
  float power = 0.0f;       // jump height [m], punch elasticity, shake strength [m]
  float randomness = 0.0f;  // shake [deg]
  int count = 0;            // jumps, or vibrato
  uint32_t seed = 0;        // shake directions
};
static_assert(sizeof(TweenParams) <= 64, "the plain part of a tween is one cache line");

// The rest of a tween: what its first step, a transform step, a handle or a callback other than
// a small step reads. A value tween's completion touches its first two lines only.
struct alignas(64) TweenData : TweenParams {
  alignas(64) TweenCallback onComplete;
  // Resolved start (a) and end (b) of a transform kind: position, scale, Euler angles or a
  // quaternion, written at the first step before any step reads them.
  glm::vec4 a{0.0f};
  glm::vec4 b{0.0f};
  TweenCallback onUpdate;      // set when the hot line's hasUpdate is
  TweenValueCallback onValue;  // a value tween's step callback, when it is not the small one
};

// A live tween's two parts; both null for a stale handle.
struct TweenParts {
  TweenHot* hot = nullptr;
  TweenData* data = nullptr;
  explicit operator bool() const { return hot != nullptr; }
};

class TweenSystem final : public WorldSystem {
 public:
  static constexpr SystemPhase kPhase = SystemPhase::Tweens;
  // Slack in the comparison of game times, far below a frame. [Units: seconds]
  static constexpr double kTimeSlack = 1e-4;

  explicit TweenSystem(World& world);

  // A new tween of `kind` on `target`, with its parts to fill in.
  struct Created {
    Tween handle;
    TweenHot& hot;
    TweenData& data;
  };
  Created Create(GameObject& target, TweenKind kind, float duration);
  // The tween behind a live handle (not completed, not killed), or nulls.
  TweenParts Find(const Tween& handle) {
    if (handle.system_ != this || handle.index_ >= capacity_) return {};
    TweenData& t = At(handle.index_);
    if (t.generation != handle.generation_) return {};
    TweenHot& h = Line(where_[handle.index_]);
    return h.alive ? TweenParts{&h, &t} : TweenParts{};
  }
  // The tween's target, or nullptr once its object is gone (like Ref::Get).
  static GameObject* TargetOf(const TweenHot& t);
  bool IsActive(const Tween& handle) const;
  int KillTarget(const GameObject& target);
  bool HasTweens(const GameObject& target) const;
  // Tweens alive now (for tests and benchmarks).
  size_t activeCount() const;

  // A tween whose target is destroyed is dropped at its next step, before any callback; no
  // removal hook is needed for that.
  void Frame(float dt) override;

 private:
  static constexpr uint32_t kChunkBits = 8;
  static constexpr uint32_t kChunkSize = 1u << kChunkBits;

  TweenHot& Line(size_t at) { return lines_[at >> kChunkBits][at & (kChunkSize - 1)]; }
  const TweenHot& Line(size_t at) const { return lines_[at >> kChunkBits][at & (kChunkSize - 1)]; }
  TweenData& At(uint32_t index) { return data_[index >> kChunkBits][index & (kChunkSize - 1)]; }
  const TweenData& At(uint32_t index) const {
    return data_[index >> kChunkBits][index & (kChunkSize - 1)];
  }
  uint32_t Allocate();
  void Advance(TweenHot& t, double now);
  // Frees an ended tween's TweenData and empties its line.
  void Release(TweenHot& t);
  // Moves a line that is not empty to `to` (at or below it) and counts it there.
  void MoveDown(size_t from, size_t& to);

  World& world_;
  // The lines: live and recently ended tweens in creation order, with empty lines where ended
  // ones were released, closed up by the walk once they are a quarter of them.
  std::vector<std::unique_ptr<TweenHot[]>> lines_;
  size_t lineCount_ = 0;  // lines in use, empty ones included
  size_t emptyLines_ = 0;
  // The rest of each tween, by handle index, and where its line is.
  std::vector<std::unique_ptr<TweenData[]>> data_;
  std::vector<uint32_t> where_;
  uint32_t capacity_ = 0;
  std::vector<uint32_t> free_;
};

// Kind by kind: reading start values and writing a step (tween_kinds.cpp).
void BeginTween(TweenData& t, GameObject& target);
// Writes the state at eased progress `e`, or the exact end value when `done`.
void ApplyTween(TweenData& t, GameObject& target, float e, bool done);
// Writes a SetFrom value to the target as its kind reads it.
void WriteTweenFrom(const TweenData& t, GameObject& target);

}  // namespace cb
