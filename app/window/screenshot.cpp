/*
 * Plays a level through RunSim and draws it once from the run's end callback. The GL context and
 * the frame are opened first, so a machine that cannot draw fails before the game is simulated.
 * The callbacks capture locals by reference: afterLoad fills the textures, atEnd draws and reads
 * the pixels back.
 */
#include "app/window/screenshot.h"

#include <ostream>
#include <sstream>

#include "app/sim/sim.h"
#include "app/sim/walk_driver.h"
#include "app/window/controls.h"
#include "app/window/font.h"
#include "app/window/offscreen_gl.h"
#include "app/window/textures.h"
#include "app/window/window_app.h"
#include "app/window/window_frame.h"
#include "game/state/prefs.h"

namespace cb::window {

int TakeScreenshot(const ScreenshotOptions& o, RgbaImage& image, std::ostream& err,
                   const ScreenshotLook& look) {
  const glm::ivec2 size(o.width, o.height);
  // Declared before the frame and the textures, so it is destroyed after them.
  OffscreenGl gl;
  std::string error;
  if (!gl.Open(size, error)) {
    err << "cellblock: cannot draw offscreen: " << error << '\n';
    return kExitFailed;
  }
  FontAtlas font;
  LoadHudFont(font);
  WindowFrame frame(font);
  if (!frame.Init(error)) {
    err << "cellblock: " << error << '\n';
    return kExitFailed;
  }
  sim::SimOptions s;
  s.scene = o.scene;
  s.save = o.save;
  s.timeline = o.timeline;
  s.until = o.at;
  s.walkDriver = &sim::MakeNavWalkDriver;
  s.settingKinds = &game::SaveKindOf;
  s.crashExits = false;
  WindowTextures textures;
  s.afterLoad = [&](World& world) {
    if (const MaterialLibrary* materials = world.Find<MaterialLibrary>())
      textures.LoadFor(*materials, o.scene);
    // The world gets a pointer into this function's textures, which must therefore stay alive
    // throughout the run.
    world.Provide<game::TextureLibrary>(&textures.library());
  };
  bool drawn = false;
  s.atEnd = [&](World& world) {
    const Controls untouched;
    frame.Draw(world, untouched, size, gl.framebuffer(), 0.0f);
    image.width = size.x;
    image.height = size.y;
    gl.ReadRgba(image.pixels);
    drawn = true;
    if (look) look(world, frame);
  };
  std::ostringstream lines;  // the runner's JSON lines: not wanted here
  const int status = sim::RunSim(s, lines, err);
  // Only a run that reports itself done gets this message; another status without a picture is
  // returned as it stands.
  if (!drawn && status == sim::kExitDone) {
    err << "cellblock: the game ended before " << o.at << " s; no picture\n";
    return kExitFailed;
  }
  return status;
}

int RunScreenshot(const ScreenshotOptions& o, std::ostream& err) {
  RgbaImage image;
  const int status = TakeScreenshot(o, image, err);
  // The pixels decide, not the status: a run that ended badly after drawing still has its picture
  // written, and a good status with no picture becomes a failure.
  if (image.pixels.empty()) return status != kExitOk ? status : kExitFailed;
  if (std::string error; !WritePng(o.out, image, error)) {
    err << "cellblock: " << error << '\n';
    return kExitFailed;
  }
  return status;
}

}  // namespace cb::window
