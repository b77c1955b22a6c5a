// The default level's frame with every figure posed, everything but the GL calls: the world
// stepped, then the window's looks prepared (every figure posed from its Animator and speed, its
// pieces and held things placed, every model and live particle gathered) and the Renderers
// gathered through them. The level runs two and a half minutes first, with the three assistants
// shown and four minutes more drawn, so the yard's fights and the assistants' rounds have all
// been seen once. allocs_per_frame is 0 after that warm-up (a few allocations over tens of
// thousands of frames come from the assistants' own rounds, as in the world alone).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/window/draw_list.h"
#include "app/window/scene_looks.h"
#include "bench/bench_support.h"
#include "bench/game_bench_world.h"
#include "platform/core/object.h"

namespace cb::bench {
namespace {

void BM_LevelPosedFrame(benchmark::State& state) {
  GameBenchWorld fixture("../../../scenes/prison.yaml", "cellblock-bench-looks.db");
  if (!fixture.Loaded(state)) return;
  World& world = fixture.world();
  world.Step(kFrameSeconds);  // the unlock groups have hidden what is not bought
  for (const char* path :
       {"/PrisonAsstGroup/PrisonAsst", "/FightAsstGroup/FightAsst", "/StoneAsstGroup/StoneAsst"})
    if (GameObject* o = world.Find(path)) o->SetActive(true);
  for (int i = 0; i < 60 * 150; ++i) world.Step(kFrameSeconds);
  window::MeshCatalog meshes;
  window::SceneLooks looks;
  std::vector<window::RendererSource> renderers;
  // Four more minutes drawn, so the one-off growths (a second fight's stars, each new capsule
  // size in the catalogue, the buffers' largest frame) are behind.
  for (int i = 0; i < 60 * 240; ++i) {
    world.Step(kFrameSeconds);
    looks.Prepare(world, meshes);
    window::GatherRenderers(world, meshes, renderers, &looks);
  }
  MeasureFramesOf(state, [&] {
    world.Step(kFrameSeconds);
    looks.Prepare(world, meshes);
    window::GatherRenderers(world, meshes, renderers, &looks);
    benchmark::DoNotOptimize(renderers.data());
  });
  state.counters["figures"] = static_cast<double>(looks.figureCount());
  state.counters["instances"] = static_cast<double>(looks.instances().size() + renderers.size());
  state.counters["particles"] = static_cast<double>(looks.particles().size());
}
BENCHMARK(BM_LevelPosedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
