/*
 * Reads the on-screen stick on two clocks. The frame update stores the deflection, drives the walk
 * blend and paces the footstep sounds, while the physics step reads the stick afresh, sets the
 * horizontal velocity and turns the object. Both reach the animator and rigid body through the
 * PlayerController found in Start and check them at each use. A missing stick counts as zero
 * deflection.
 */
#include "game/player/joystick_controller.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "game/inmates/npc_manager.h"
#include "game/player/player_controller.h"
#include "game/state/feedback.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/input.h"

namespace cb::game {
namespace {

constexpr float kTurnRate = 100.0f;    // slerp factor per second of physics step
constexpr float kStepSeconds = 0.38f;  // between footsteps at a full deflection
constexpr float kWalkingDeflection = 0.2f;

}  // namespace

void JoystickController::Awake() {
  instance = this;
}

void JoystickController::OnDestroy() {
  // Clears the pointer only if it still names this component, so a later one that took over in
  // Awake stays reachable.
  if (instance == this) instance = nullptr;
}

void JoystickController::Start() {
  pc = GetComponent<PlayerController>();
  // Without either the guard silently stands still, which looks like a frozen game.
  if (!joystick) Logf("{}: a JoystickController without a joystick", gameObject().path());
  if (!pc)
    Logf("{}: a JoystickController without a PlayerController beside it", gameObject().path());
}

void JoystickController::Update() {
  const Joystick* stick = joystick.Get();
  const glm::vec2 deflection = stick != nullptr ? stick->Direction() : glm::vec2(0.0f);
  magnitude = glm::length(deflection);
  const PlayerController* guard = pc.Get();
  if (guard == nullptr) return;
  if (Animator* animator = guard->animator.Get()) animator->SetFloat("Blend", magnitude);
  Footsteps();
}

void JoystickController::Footsteps() {
  if (world().deltaTime() <= 0.0f) return;  // a paused game stands still
  if (magnitude < kWalkingDeflection) {
    stepTimer_ = kStepSeconds;  // the first step sounds as the guard sets off
    return;
  }
  // Half a deflection fills the timer half as fast, one step per 0.76 s; anything above 1 counts
  // as 1.
  stepTimer_ += world().deltaTime() * std::min(magnitude, 1.0f);
  if (stepTimer_ < kStepSeconds) return;
  // Subtracting instead of zeroing carries the surplus into the next step, so the rhythm does not
  // drift with the frame rate.
  stepTimer_ -= kStepSeconds;
  PlaySound(world(), sounds::kStep);
}

void JoystickController::FixedUpdate() {
  ControlPlayer();
}

void JoystickController::ControlPlayer() {
  const Joystick* stick = joystick.Get();
  const float v = stick != nullptr ? stick->Vertical() : 0.0f;
  const float h = stick != nullptr ? stick->Horizontal() : 0.0f;
  direction = glm::vec3(0, 0, 1) * v + glm::vec3(1, 0, 0) * h;

  const float dt = world().fixedDeltaTime();
  const PlayerController* guard = pc.Get();
  if (RigidBody* rb = guard != nullptr ? guard->rb.Get() : nullptr) {
    const float speed = NpcManager::instance != nullptr ? NpcManager::instance->playerSpeed : 0.0f;
    // With playerSpeed 200 and a 0.02 s step, a full push gives 200 x 0.02 = 4 units per second.
    rb->velocity = {direction.x * speed * dt, rb->velocity.y, direction.z * speed * dt};
  }

  const Input* input = world().Find<Input>();
  if (input == nullptr || !input->PointerHeld()) return;
  // A zero vector has no heading to look along, so the guard keeps its last facing.
  if (direction == glm::vec3(0.0f)) return;
  Transform& t = transform();
  const glm::quat facing = LookRotation(direction, glm::vec3(0, 1, 0));
  // The clamp keeps slerp from overshooting: a 0.02 s step gives 100 x 0.02 = 2, cut to 1, which
  // faces the target at once.
  t.SetRotation(glm::slerp(t.rotation(), facing, std::min(kTurnRate * dt, 1.0f)));
}

}  // namespace cb::game
