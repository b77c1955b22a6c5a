// The window's per-frame CPU work on the demo scene, everything but the GL calls: the controls
// fed with the stick held, the world stepped, the HUD laid out (screen canvas and a world label)
// and turned into triangles with the font loaded, and the view found and every Renderer visited.
// allocs_per_frame is 0 after warm-up.
#include <benchmark/benchmark.h>

#include <string>

#include "app/window/controls.h"
#include "app/window/font.h"
#include "app/window/hud_draw.h"
#include "app/window/hud_layout.h"
#include "app/window/view_math.h"
#include "bench/bench_support.h"
#include "platform/scene/camera.h"
#include "platform/scene/renderer.h"
#include "platform/scene/scene.h"
#include "platform/services/input.h"

namespace cb::bench {
namespace {

void BM_WindowFrame(benchmark::State& state) {
  RegisterBuiltinTypes();
  LiveInput input;
  MaterialLibrary materials;
  World world;
  world.Provide<Input>(&input);
  const SceneLoad load = LoadSceneFile(world, materials, CB_SOURCE_DIR "/scenes/demo.yaml");
  if (!load.ok()) {
    state.SkipWithError(load.Message().c_str());
    return;
  }
  window::FontAtlas font;
  std::string error;
  if (const std::string path = window::FindFontFile(""); !path.empty()) font.Load(path, error);
  const glm::vec2 size{540, 960};
  window::HudLayout hud;
  window::HudBatch batch;
  window::Controls controls;
  hud.Build(world, size, nullptr);
  controls.PointerDown({270, 200}, size, 0.5f, hud);
  controls.PointerMove({300, 260});
  size_t meshes = 0;
  auto frame = [&] {
    input.BeginFrame();
    controls.Feed(input, world);
    world.Step(kFrameSeconds);
    controls.FrameDone();
    const Camera* camera = Camera::Current(world);
    const Transform& t = camera->transform();
    const glm::mat4 vp = window::ProjectionMatrix(camera->fieldOfView, size.x / size.y) *
                         window::ViewMatrix(t.position(), t.rotation());
    for (Component* c : world.components())
      if (c->TypeName() == Renderer::kTypeName && c->isActiveAndEnabled()) ++meshes;
    hud.Build(world, size, &vp);
    batch.Build(hud, font, controls);
    benchmark::DoNotOptimize(batch.vertices().data());
  };
  MeasureFramesOf(state, frame);
  benchmark::DoNotOptimize(meshes);
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
