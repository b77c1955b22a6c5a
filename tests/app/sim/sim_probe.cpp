#include "tests/app/sim/sim_probe.h"

#include "platform/core/world.h"
#include "platform/meta/meta.h"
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
  if (input == nullptr) return;
  pointerHeld = input->PointerHeld();
  for (size_t k = 0; k < kKeyCount; ++k) {
    if (!input->KeyWentDown(static_cast<Key>(k))) continue;
    ++keysDown;
    lastKey = std::string(KeyName(static_cast<Key>(k)));
  }
}

void InputProbe::SetPref(std::string_view key, int value) {
  if (SettingsStore* store = world().Find<SettingsStore>()) store->SetInt(key, value);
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
}

}  // namespace cb::test
