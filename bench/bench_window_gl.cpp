// The window's whole frame on the default level as a player sees it at 720 x 1280: the world
// stepped, then drawn by the window's own frame (sun shadow, lit instanced scene, HUD) into an
// offscreen framebuffer through EGL, waited on with glFinish so the time is the GL's too. Under
// Mesa's software rasteriser this is the frame the 60 fps budget (16.7 ms) is for. Counters: draw
// calls and triangles per frame, instances drawn and left out; allocs_per_frame counts the CPU
// side's allocations (0 after warm-up). Skipped with no EGL device.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <string>

#include "app/window/controls.h"
#include "app/window/font.h"
#include "app/window/offscreen_gl.h"
#include "app/window/textures.h"
#include "app/window/window_frame.h"
#include "bench/bench_support.h"
#include "bench/game_bench_world.h"

namespace cb::bench {
namespace {

void BM_WindowGlFrame(benchmark::State& state) {
  const glm::ivec2 size(720, 1280);
  window::OffscreenGl gl;
  if (std::string error; !gl.Open(size, error)) {
    state.SkipWithError(("no EGL device: " + error).c_str());
    return;
  }
  GameBenchWorld fixture("../../../scenes/prison.yaml", "cellblock-bench-window-gl.db");
  if (!fixture.Loaded(state)) return;
  World& world = fixture.world();
  // The window's textures, as it provides them before the first frame.
  window::WindowTextures textures;
  if (const MaterialLibrary* materials = world.Find<MaterialLibrary>())
    textures.LoadFor(*materials, CB_SOURCE_DIR "/scenes/prison.yaml");
  world.Provide<game::TextureLibrary>(&textures.library());
  // The first shots and the arrival are behind; the guard waits at its start.
  for (int i = 0; i < 60 * 20; ++i) world.Step(kFrameSeconds);
  window::FontAtlas font;
  window::LoadHudFont(font);
  window::WindowFrame frame(font);
  if (std::string error; !frame.Init(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const window::Controls controls;
  MeasureFramesOf(state, [&] {
    world.Step(kFrameSeconds);
    frame.Draw(world, controls, size, gl.framebuffer(), kFrameSeconds);
    glFinish();
  });
  const window::FrameStats& s = frame.stats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["triangles"] = static_cast<double>(s.triangles);
  state.counters["instances"] = s.instances;
  state.counters["culled"] = s.culled;
}
BENCHMARK(BM_WindowGlFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cb::bench
