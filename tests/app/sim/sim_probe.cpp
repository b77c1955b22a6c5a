/*
 * Turns what a simulated run does to the game into plain fields, and lets timelines reach those
 * fields and methods by name once registration has run. Input is polled from the world, and the
 * joystick becomes a body's velocity.
 */
#include "tests/app/sim/sim_probe.h"

#include "platform/core/world.h"
#include "platform/meta/meta.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/services/input.h"
#include "platform/store/settings_store.h"

namespace cb::test {

void InputProbe::Start() {
  ++starts;
  randomPick = world().random().Range(0, 1000000);
}

void InputProbe::Update() {
  const Input* input = world().Find<Input>();
  // Without an input service the fields keep their last values.
  if (input == nullptr) return;
  pointerHeld = input->PointerHeld();
  // Two keys going down in one frame add 2, and lastKey keeps the one with the higher enum value.
  for (size_t k = 0; k < kKeyCount; ++k) {
    if (!input->KeyWentDown(static_cast<Key>(k))) continue;
    ++keysDown;
    lastKey = std::string(KeyName(static_cast<Key>(k)));
  }
}

void InputProbe::SetPref(std::string_view key, int value) {
  if (SettingsStore* store = world().Find<SettingsStore>()) store->SetInt(key, value);
}

void StickMover::FixedUpdate() {
  const Input* input = world().Find<Input>();
  RigidBody* body = GetComponent<RigidBody>();
  if (input == nullptr || body == nullptr) return;
  // Replaces the whole velocity, so any vertical speed is zeroed at each fixed step.
  body->velocity = glm::vec3(input->Horizontal(), 0.0f, input->Vertical()) * speed;
}

void RegisterSimTestTypes() {
  RegisterBuiltinTypes();
  meta::Type<InputProbe>()
      .Field("pointerHeld", &InputProbe::pointerHeld)
      .Field("keysDown", &InputProbe::keysDown)
      .Field("lastKey", &InputProbe::lastKey)
      .Field("counter", &InputProbe::counter)
      .Field("starts", &InputProbe::starts)
      .Field("randomPick", &InputProbe::randomPick)
      .Method<&InputProbe::Bump>("Bump")
      .Method<&InputProbe::Add>("Add")
      .Method<&InputProbe::SetPref>("SetPref");
  meta::Type<StickMover>()
      .Field("speed", &StickMover::speed)
      .Field("zoneEnters", &StickMover::zoneEnters);
}

}  // namespace cb::test
