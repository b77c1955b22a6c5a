// The guard's joystick movement: velocity from the stick and the speed factor every physics step,
// "Blend" every frame, facing only while the pointer is down.
#include <gtest/gtest.h>

#include <ostream>

#include <glm/glm.hpp>

#include "game/inmates/npc_manager.h"
#include "game/player/joystick_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/joystick.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

// Comes to 6, so the Diagonal case expects 3.6 and 4.8 on the two axes and HalfBackwards expects
// -3.
constexpr float kStepSpeed = 300.0f * 0.02f;  // playerSpeed 300 x the 0.02 s physics step

// The guard's speed comes from the store on start (the speed upgrade's value, 500 when absent).
void StoreSpeed300(SettingsStore& store) {
  // Has to run before Load(), because a value stored after the guard has started is too late to be
  // picked up.
  store.SetFloat("playerSpeed", 300.0f);
}

struct StickCase {
  const char* name;
  glm::vec2 stick;
  bool pointer;
  glm::vec3 velocity;  // the vertical component is the body's own, set to -3 before
  float blend;
  glm::vec3 forward;  // the guard starts facing +Z
};
// Makes gtest print the case name in failure messages instead of the raw bytes of the struct.
void PrintTo(const StickCase& c, std::ostream* os) {
  *os << c.name;
}

class StickMoves : public GameTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickMoves, TheGuard) {
  const StickCase& c = GetParam();
  StoreSpeed300(store());
  Load();
  Run(0.05f);
  RigidBody& body = Get<RigidBody>("/Guard");
  // The expected velocities carry the same -3, so a controller that overwrote the whole vector
  // instead of x and z would fail here.
  body.velocity = {0, -3, 0};
  Get<Joystick>("/Stick").SetInput(c.stick);
  input.SetPointerHeld(c.pointer);
  // At 0.02 s a step this covers at least two physics steps, and several frames for "Blend" and
  // the facing.
  Run(0.05f);
  EXPECT_NEAR(body.velocity.x, c.velocity.x, 1e-4f);
  EXPECT_NEAR(body.velocity.y, c.velocity.y, 1e-4f);
  EXPECT_NEAR(body.velocity.z, c.velocity.z, 1e-4f);
  EXPECT_NEAR(Get<Animator>("/Guard").GetFloat("Blend"), c.blend, 1e-5f);
  // Two unit vectors are compared by distance, which avoids the wrap-around of comparing angles.
  const glm::vec3 forward = Object("/Guard").transform().forward();
  EXPECT_NEAR(glm::distance(forward, c.forward), 0.0f, 1e-3f)
      << forward.x << ", " << forward.y << ", " << forward.z;
}

// The blend expected is the length of the stick: (0.6, 0.8) gives 1 and (0, -0.5) gives 0.5. The
// facing is its direction alone, so half a deflection still turns the guard fully round to -Z.
INSTANTIATE_TEST_SUITE_P(
    Deflections, StickMoves,
    ::testing::Values(
        StickCase{"FullRightFacesPlusXAtOnce", {1, 0}, true, {kStepSpeed, -3, 0}, 1, {1, 0, 0}},
        StickCase{"Diagonal",
                  {0.6f, 0.8f},
                  true,
                  {0.6f * kStepSpeed, -3, 0.8f * kStepSpeed},
                  1,
                  {0.6f, 0, 0.8f}},
        StickCase{"HalfBackwards", {0, -0.5f}, true, {0, -3, -0.5f * kStepSpeed}, 0.5f, {0, 0, -1}},
        StickCase{"NoPointerMovesWithoutTurning", {1, 0}, false, {kStepSpeed, -3, 0}, 1, {0, 0, 1}},
        StickCase{"CentredStopsAndKeepsFacing", {0, 0}, true, {0, -3, 0}, 0, {0, 0, 1}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GameTest, ReleasingTheStickStopsButKeepsTheFacing) {
  StoreSpeed300(store());
  Load();
  input.SetPointerHeld(true);
  Get<Joystick>("/Stick").SetInput({1, 0});
  // Long enough for the guard to be moving and facing +X, so the zeros checked below come from the
  // release and not from a guard that never started.
  Run(0.1f);
  Get<Joystick>("/Stick").SetInput({0, 0});
  Run(0.05f);
  EXPECT_EQ(Get<RigidBody>("/Guard").velocity, glm::vec3(0.0f));
  EXPECT_NEAR(glm::distance(Object("/Guard").transform().forward(), glm::vec3(1, 0, 0)), 0, 1e-3f);
  EXPECT_EQ(Get<Animator>("/Guard").GetFloat("Blend"), 0.0f);
}

TEST_F(GameTest, TheSpeedFactorIsReadEveryStep) {
  StoreSpeed300(store());
  Load();
  Get<Joystick>("/Stick").SetInput({0, 1});
  Run(0.05f);
  // Set on the manager and not in the store: a controller that kept its starting factor would
  // still give 6 here instead of 12.
  game::NpcManager::instance->playerSpeed = 600;  // what a speed upgrade does
  Run(0.05f);
  EXPECT_NEAR(Get<RigidBody>("/Guard").velocity.z, 600 * 0.02f, 1e-4f);
}

TEST_F(GameTest, AGuardWithoutAStickSaysSoAndStandsStill) {
  Load();
  // Cleared after Load() but before the first Run(), so the controller has no stick from its first
  // frame on.
  Get<game::JoystickController>("/Guard").joystick = Ref<Joystick>();
  LogCapture log;
  input.SetPointerHeld(true);
  Get<Joystick>("/Stick").SetInput({1, 0});
  Run(0.1f);
  // Exactly one line over 0.1 s, so the message must not repeat with each frame or step.
  EXPECT_EQ(log.Count("/Guard: a JoystickController without a joystick"), 1u);
  EXPECT_EQ(Get<RigidBody>("/Guard").velocity, glm::vec3(0.0f));
  EXPECT_EQ(Get<Animator>("/Guard").GetFloat("Blend"), 0.0f);
}

}  // namespace
}  // namespace cb::test
