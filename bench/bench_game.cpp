// The guard's per-frame paths in the level fixture: the stick deflected and the pointer held (so
// JoystickController sets the velocity and turns the guard every physics step and feeds "Blend"
// every frame), the tutorial's arrow turning every frame, and CollectAnim's key check, with
// the HUD's managers idle. allocs_per_frame is 0 after warm-up.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/bench_support.h"
#include "game/economy/camera_look_at.h"
#include "game/economy/liquid_anim.h"
#include "game/economy/texture2d.h"
#include "game/game_types.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/object.h"
#include "platform/scene/camera.h"
#include "platform/scene/joystick.h"
#include "platform/scene/renderer.h"
#include "platform/scene/scene.h"
#include "platform/services/analytics.h"
#include "platform/services/haptics.h"
#include "platform/services/input.h"
#include "platform/store/settings_store.h"

namespace cb::bench {
namespace {

void BM_GuardFrame(benchmark::State& state) {
  RegisterBuiltinTypes();
  game::RegisterGameTypes();
  const std::string save = (std::filesystem::temp_directory_path() / "cellblock-bench.db").string();
  std::filesystem::remove(save);
  StoreOpenResult opened = SettingsStore::Open(save);
  SettingsStore& store = *opened.store;
  store.SetInt("Objective 0", 1);  // no announcement during the measured frames
  LiveInput input;
  DesktopHaptics haptics;
  RecordingAnalytics analytics;
  MaterialLibrary materials;
  World world;
  world.Provide<SettingsStore>(&store);
  world.Provide<Input>(&input);
  world.Provide<Haptics>(&haptics);
  world.Provide<Analytics>(&analytics);
  const SceneLoad load =
      LoadSceneFile(world, materials, CB_SOURCE_DIR "/tests/game/scenes/level.yaml");
  if (!load.ok()) {
    state.SkipWithError(load.Message().c_str());
    return;
  }
  world.Find("/Stick")->GetComponent<Joystick>()->SetInput({0.3f, 0.4f});
  input.SetPointerHeld(true);
  game::ObjectiveManager::instance->currentObjectiveIndex = 7;
  MeasureFrames(state, world);
}
BENCHMARK(BM_GuardFrame)->Unit(benchmark::kMicrosecond);

// The small effects that run every frame: 1,000 labels turning with the view (CameraLookAt: one
// view look-up per frame, walking some 3,200 components, 1,000 of them disabled cameras) and 100
// liquid surfaces playing an 8 × 8 sheet of 256 × 256 pixels while scrolling (LiquidAnim).
// allocs_per_frame is 0 after warm-up.
void BM_SmallEffectsFrame(benchmark::State& state) {
  game::TextureLibrary textures;
  textures.Add("liquid.png", game::Texture2D(256, 256));
  World world;
  world.Provide<game::TextureLibrary>(&textures);
  GameObject& camera = world.CreateObject("Camera");
  camera.AddComponent<Camera>();
  camera.transform().SetEulerAngles({30.0f, 45.0f, 0.0f});
  for (int i = 0; i < 1000; ++i) {
    GameObject& label = world.CreateObject("Label");
    label.AddComponent<game::CameraLookAt>();
    label.AddComponent<Renderer>();
    label.AddComponent<Camera>().SetEnabled(false);  // walked past by the view look-up
  }
  for (int i = 0; i < 100; ++i) {
    GameObject& liquid = world.CreateObject("Liquid");
    liquid.AddComponent<Renderer>().material.texture = "liquid.png";
    liquid.AddComponent<game::LiquidAnim>().scrollSpeed = {0.1f, 0.05f};
  }
  MeasureFrames(state, world);
}
BENCHMARK(BM_SmallEffectsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
