// Screenshots with no display: the level played on game time (optionally driven by a timeline, as
// the headless runner plays it), drawn once at a moment through an offscreen GL context (EGL on
// Mesa's surfaceless platform) exactly as the window draws it, and written as a PNG.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "app/window/image_file.h"
#include "platform/core/world.h"

namespace cb::window {

struct ScreenshotOptions {
  std::string scene;
  std::string save;
  std::string timeline;  // empty: the level plays untouched
  std::string out;       // the PNG file
  double at = 0.0;       // game time of the picture [s]
  int width = 720;       // [px]
  int height = 1280;     // [px]
};

class WindowFrame;

// Sees the world as it was drawn, with the frame that drew it (its HUD layout and view).
using ScreenshotLook = std::function<void(World&, const WindowFrame&)>;

// Plays to `at`, draws and returns the picture in `image`; the exit status of the run (the
// headless runner's statuses; kExitFailed when nothing can draw offscreen). Messages go to `err`.
int TakeScreenshot(const ScreenshotOptions& options, RgbaImage& image, std::ostream& err,
                   const ScreenshotLook& look = {});
// TakeScreenshot, then writes the PNG to `options.out`.
int RunScreenshot(const ScreenshotOptions& options, std::ostream& err);

}  // namespace cb::window
