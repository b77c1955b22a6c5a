// JoystickController: turns the on-screen joystick into the guard's motion.
//
// Each frame it feeds the stick's deflection to the guard's animator ("Blend"); each physics step
// (ControlPlayer) it sets the guard's rigid body velocity to (h, vy, v) x playerSpeed x step, the
// vertical velocity kept, and, while the pointer is held, turns the guard towards the motion.
// Motion is along the world axes (up is +Z, right is +X) whatever the camera does. It never looks
// at the guard's state, so the guard can be steered in every state.
// The rigid body and the animator are the ones PlayerController looks up on its start; the speed
// factor is NpcManager's playerSpeed. Allocates nothing after the animator's first "Blend".
#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/joystick.h"

namespace cb::game {

class PlayerController;

class JoystickController : public ComponentT<JoystickController> {
 public:
  static constexpr std::string_view kTypeName = "JoystickController";
  static inline JoystickController* instance = nullptr;

  Ref<Joystick> joystick;     // the on-screen stick; set in the scene
  float magnitude = 0.0f;     // the stick's deflection length, written each frame
  glm::vec3 direction{0.0f};  // world move direction of the last physics step
  Ref<PlayerController> pc;   // the guard's controller on this object, found on start

  // One physics step of movement and facing.
  void ControlPlayer();

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  // A footstep every kStepSeconds of walking at full deflection (slower for a small one).
  void Footsteps();

  float stepTimer_ = 0.0f;  // [s] since the last footstep
};

}  // namespace cb::game
