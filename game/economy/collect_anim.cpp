/*
 * Plays a burst of icons that scatter and then fly to a target. ShowAnim creates the icons first,
 * then starts one routine per icon, flat or camera space. Each routine awaits Scatter and then its
 * own MoveToTarget, which ends in RemoveIcon with a sound. The routines hold their own references
 * to the icons, so overlapping plays do not disturb each other. An icon that disappears on the way
 * ends its routine quietly.
 */
#include "game/economy/collect_anim.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "game/state/feedback.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/services/input.h"

namespace cb::game {
namespace {

// The flight's length in both variants; timeToAnimate sets only the scatter.
constexpr float kFlightSeconds = 2.0f;
constexpr float kArrivedDistanceSq = 1e-10f;  // 0.00001 units
constexpr float kMaxStartDelay = 0.2f;        // seconds
// Icons per play at most: a scene asking for millions would stall the game making them.
constexpr int kMaxIcons = 100;

// Share of the duration that has passed, held to 0..1: 0.5 s of 2 s gives 0.25. A duration of 0 or
// less counts as finished, which also avoids the division by zero.
float Progress(float t, float duration) {
  return duration > 0.0f ? std::clamp(t / duration, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

void CollectAnim::Awake() {
  instance = this;
}

// Clears the pointer only while it is still this object's; if another CollectAnim has taken it
// over in Awake, that one stays reachable.
void CollectAnim::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void CollectAnim::Update() {
  const Input* input = world().Find<Input>();
  if (input != nullptr && input->KeyWentDown(Key::A)) ShowAnim();
}

void CollectAnim::ShowAnim() {
  // Forgets the previous play's icons without destroying them; their routines carry them to the
  // end.
  templatesReference.clear();
  if (noOfItemsToGenerate <= 0) return;
  GameObject* icon = itemTemplate.Get();
  if (icon == nullptr) {
    Logf("{}: CollectAnim has no itemTemplate; nothing to show", gameObject().path());
    return;
  }
  if (!endTarget)
    Logf("{}: CollectAnim has no endTarget; icons fly to the origin", gameObject().path());
  Transform* parent = parentTransform.Get();
  if (noOfItemsToGenerate > kMaxIcons && !saidTooMany_) {
    saidTooMany_ = true;
    Logf("{}: CollectAnim's noOfItemsToGenerate {} is more than {} icons; {} are shown",
         gameObject().path(), noOfItemsToGenerate, kMaxIcons, kMaxIcons);
  }
  const int icons = std::min(noOfItemsToGenerate, kMaxIcons);
  for (int i = 0; i < icons; ++i) {
    const glm::vec2 p = world().random().InsideUnitCircle();
    GameObject& copy = world().Instantiate(*icon, parent ? &parent->gameObject() : nullptr);
    copy.transform().SetLocalPosition({p.x * spawnRadius, p.y * spawnRadius, 0.0f});
    templatesReference.emplace_back(copy);
  }
  for (const Ref<GameObject>& made : templatesReference) {
    // Each icon draws its own delay, so the burst does not move as one block.
    const float wait = world().random().Range(0.0f, kMaxStartDelay);
    Ref<Transform> obj(&made->transform());
    if (isCanvasCamera)
      StartRoutine(*this, MoveRoutine3DCanvas(obj, wait, timeToAnimate));
    else
      StartRoutine(*this, MoveRoutine2DCanvas(obj, wait, timeToAnimate));
  }
}

Routine CollectAnim::MoveRoutine2DCanvas(Ref<Transform> obj, float waitTime, float duration) {
  co_await Scatter(obj, waitTime, duration, false);
  // The delay was already spent in Scatter, so the flight starts with a wait of 0.
  if (obj) co_await MoveToTarget2D(obj, 0.0f, kFlightSeconds);
}

Routine CollectAnim::MoveRoutine3DCanvas(Ref<Transform> obj, float waitTime, float duration) {
  co_await Scatter(obj, waitTime, duration, true);
  if (obj) co_await MoveToTarget3D(obj, 0.0f, kFlightSeconds);
}

Routine CollectAnim::Scatter(Ref<Transform> obj, float waitTime, float duration, bool local) {
  co_await Wait(waitTime);
  float t = 0.0f;
  const glm::vec2 q = world().random().InsideUnitCircle();
  const glm::vec3 centre = transform().position();
  const glm::vec2 target(centre.x + q.x * moveRadius, centre.y + q.y * moveRadius);
  while (t < duration) {
    // The reference is resolved anew every frame, because the icon may have been destroyed while
    // the routine was suspended.
    Transform* icon = obj.Get();
    if (icon == nullptr) co_return;
    const glm::vec3 at = local ? icon->localPosition() : icon->position();
    const glm::vec2 d = target - glm::vec2(at);
    // Squared lengths are compared, which saves the root. Arriving early ends the scatter before
    // its time and lets the flight begin.
    if (glm::dot(d, d) < kArrivedDistanceSq) break;
    // The first step has t = 0, so k = 0 and x and y stay put. With a duration of 1 s, the step at
    // 0.5 s covers half of what is then left.
    const float k = Progress(t, duration);
    const glm::vec3 next(at.x + d.x * k, at.y + d.y * k, 0.0f);
    if (local)
      icon->SetLocalPosition(next);
    else
      icon->SetPosition(next);
    t += world().deltaTime();
    co_await NextFrame();
  }
}

Routine CollectAnim::MoveToTarget2D(Ref<Transform> obj, float waitTime, float duration) {
  co_await Wait(waitTime);
  // The target's position is read once, after the wait; a target that moves later is not followed.
  const Transform* end = endTarget.Get();
  const glm::vec3 e = end != nullptr ? end->position() : glm::vec3(0.0f);
  float t = 0.0f;
  while (t < duration) {
    Transform* icon = obj.Get();
    if (icon == nullptr) co_return;
    const glm::vec3 at = icon->position();
    const float k = Progress(t, duration);
    icon->SetPosition({at.x + (e.x - at.x) * k, at.y + (e.y - at.y) * k, 0.0f});
    t += world().deltaTime();
    co_await NextFrame();
  }
  // An icon left at the counter would pile up with every gain: it goes like the other variant's.
  RemoveIcon(obj);
}

Routine CollectAnim::MoveToTarget3D(Ref<Transform> obj, float waitTime, float duration) {
  co_await Wait(waitTime);
  const Transform* end = endTarget.Get();
  const glm::vec3 e = end != nullptr ? end->position() : glm::vec3(0.0f);
  float t = 0.0f;
  while (t < duration) {
    Transform* icon = obj.Get();
    if (icon == nullptr) co_return;
    const glm::vec3 at = icon->position();
    icon->SetPosition(at + (e - at) * Progress(t, duration));
    t += world().deltaTime();
    co_await NextFrame();
  }
  // Reached only when the time has run out, wherever the icon then is; the loop has no arrival
  // test.
  RemoveIcon(obj);
}

void CollectAnim::RemoveIcon(const Ref<Transform>& obj) {
  GameObject* icon = obj.Object();
  if (icon == nullptr) return;
  PlaySound(world(), sounds::kCoin);  // the icon has landed on the counter
  world().Destroy(*icon);
}

}  // namespace cb::game
