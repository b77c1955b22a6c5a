// The game in a browser page: WebGL2 for the scene and the HUD (the desktop window's renderer,
// app/window/window_frame.h), Emscripten's HTML5 API for touch, mouse and keys, Web Audio for
// the sound (web_sound.h), the frame loop on the page's animation frames.
//
// Each animation frame: the canvas follows its CSS size times the device's pixel ratio (a phone
// turned, a window resized), the fixed game frames owed for the real time elapsed run (the
// desktop's FrameClock: a long gap counts as the engine's longest frame), a restart runs when
// the game asks for one, then the frame is drawn. While the page is hidden no game frame runs
// and the sound is held, so the game pauses. A lost WebGL context (a phone reclaiming the GPU
// from a page in the background) stops only the drawing; when the browser gives it back, the
// renderer is made again on it and the game is drawn as it stands. The bundled level and the HUD's
// font are packed into the module's files; the save is kept by the store's browser layer
// (platform/store/web). A level or save that is refused is said on the page, over the canvas.
//
// The page's tests read the game through cb_state_json (web_state.h), wrapped as
// window.cellblock.state() by web_api.js.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/web/web_keys.h"
#include "app/web/web_sound.h"
#include "app/web/web_state.h"
#include "app/window/controls.h"
#include "app/window/font.h"
#include "app/window/frame_clock.h"
#include "app/window/frame_player.h"
#include "app/window/hud_layout.h"
#include "app/window/textures.h"
#include "app/window/window_app.h"
#include "app/window/window_frame.h"
#include "game/game_types.h"
#include "game/state/prefs.h"
#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "platform/session/game_session.h"
#include "platform/store/data_path.h"

// clang-format off
// The page's error box (index.html's showError); `newGame` offers a new game beside a refused save.
EM_JS(void, cb_page_error, (const char* text, int newGame), {
  console.error(UTF8ToString(text));
  if (typeof showError == 'function') showError(UTF8ToString(text), newGame !== 0);
});
// The canvas's place on the page [CSS px]: left, top, width, height.
EM_JS(void, cb_canvas_rect, (double* rect), {
  const r = document.getElementById('canvas').getBoundingClientRect();
  HEAPF64.set([r.left, r.top, r.width, r.height], rect >> 3);
});
EM_JS(void, cb_page_ready, (), {
  const box = document.getElementById('loading');
  if (box) box.hidden = true;
});
// clang-format on

namespace cb::web {

namespace {

constexpr const char* kCanvas = "#canvas";
// Where the save lives in the module's file system (the store's browser layer keeps it).
constexpr const char* kSavePath = "/save/cellblock.db";

class WebApp {
 public:
  WebApp() : clock_(60) {}
  ~WebApp() { session_.Close(); }
  WebApp(const WebApp&) = delete;
  WebApp& operator=(const WebApp&) = delete;

  // False, with the reason on the page, when the game cannot start.
  bool Open();
  void Tick(double nowMs);

  std::string State() {
    return session_.running() ? StateJson(session_.world(), session_.store(), page_) : "null";
  }
  std::string Position(const char* path) {
    return session_.running() ? PositionJson(session_.world(), path) : "null";
  }

 private:
  bool OpenGl();
  // The renderer on the current context; false, with the reason on the page, when it fails.
  bool OpenRenderer();
  void Listen();
  void Resize();
  // Drawable pixels (origin bottom left) of a point in the page's CSS pixels (origin top left).
  glm::vec2 Pixel(double x, double y) const {
    return {static_cast<float>((x - origin_.x) * pixelRatio_),
            static_cast<float>(drawable_.y) - static_cast<float>((y - origin_.y) * pixelRatio_)};
  }
  float Scale() const { return window::CanvasScale(window::kReferenceResolution, Window()); }
  glm::vec2 Window() const { return glm::vec2(drawable_); }
  void Fail(const std::string& message, bool offerNewGame = false) {
    Log(message);
    cb_page_error(message.c_str(), offerNewGame ? 1 : 0);
  }

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
  static EM_BOOL OnContextLost(int type, const void* reserved, void* self);
  static EM_BOOL OnContextRestored(int type, const void* reserved, void* self);

  window::WindowTextures textures_;  // outlives the session's worlds, which read it as a service
  GameSession session_;
  window::FontAtlas font_;
  std::unique_ptr<window::WindowFrame> frame_;
  window::FrameClock clock_;
  window::Controls controls_;
  window::FramePlayer player_{session_, controls_};
  WebSound sound_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl_ = 0;
  glm::ivec2 drawable_{1};
  double pixelRatio_ = 1.0;  // drawable pixels per CSS pixel
  glm::dvec2 origin_{0.0};   // the canvas's top left corner in the page [CSS px]
  double lastMs_ = -1.0;
  bool hidden_ = false;
  bool contextLost_ = false;
  bool failed_ = false;
  int finger_ = -1;  // the touch that is the pointer; -1: none
  bool mouseHeld_ = false;
  PageFigures page_;
  double fpsSinceMs_ = -1.0;
  int fpsFrames_ = 0;
  double stepSum_ = 0.0;  // [ms] since fpsSinceMs_
  double drawSum_ = 0.0;  // [ms] since fpsSinceMs_
};

bool WebApp::OpenGl() {
  EmscriptenWebGLContextAttributes a;
  emscripten_webgl_init_context_attributes(&a);
  a.majorVersion = 2;
  a.minorVersion = 0;
  a.alpha = EM_FALSE;
  a.depth = EM_TRUE;
  a.stencil = EM_FALSE;
  a.antialias = EM_FALSE;  // as the desktop window: the pixel ratio keeps edges fine
  a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  gl_ = emscripten_webgl_create_context(kCanvas, &a);
  return gl_ > 0 && emscripten_webgl_make_context_current(gl_) == EMSCRIPTEN_RESULT_SUCCESS;
}

bool WebApp::Open() {
  session_.UseSound(&sound_);
  sound_.Open();
  if (const std::string error = CreateParentFolder(kSavePath); !error.empty()) {
    Fail("cellblock: " + error);
    return false;
  }
  if (!session_.OpenSave(kSavePath, &game::SaveKindOf)) {
    Fail("cellblock: the saved game in this browser was refused: " + session_.openError().message +
             "\n\nA new game keeps the refused save aside in this browser, untouched.",
         true);
    return false;
  }
  const std::string scene = window::FindBundledScene({"/"});
  if (scene.empty()) {
    Fail("cellblock: the level is missing from the page's files");
    return false;
  }
  session_.Provide<game::TextureLibrary>(&textures_.library());
  if (const SceneLoad load = session_.Start(scene); !load.ok()) {
    Fail("cellblock: the level did not load\n" + load.Message());
    return false;
  }
  textures_.LoadFor(session_.materials(), scene);
  if (!OpenGl()) {
    Fail("cellblock: this browser gives no WebGL2, which the game draws with");
    return false;
  }
  window::LoadHudFont(font_);
  if (!OpenRenderer()) return false;
  Resize();
  Listen();
  return true;
}

bool WebApp::OpenRenderer() {
  frame_ = std::make_unique<window::WindowFrame>(font_);
  if (std::string error; !frame_->Init(error)) {
    Fail("cellblock: " + error);
    return false;
  }
  return true;
}

void WebApp::Listen() {
  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouse);
  // Moves and releases anywhere on the page, so a drag that leaves the canvas still ends.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
  emscripten_set_webglcontextlost_callback(kCanvas, this, EM_TRUE, OnContextLost);
  emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_TRUE, OnContextRestored);
}

EM_BOOL WebApp::OnContextLost(int, const void*, void* self) {
  static_cast<WebApp*>(self)->contextLost_ = true;
  Log("web: the WebGL context was lost; the game goes on undrawn until it is back");
  return EM_TRUE;  // asks the browser to give the context back
}

EM_BOOL WebApp::OnContextRestored(int, const void*, void* self) {
  auto& app = *static_cast<WebApp*>(self);
  // The old renderer's objects went with the old context: its deletes do nothing now.
  emscripten_webgl_make_context_current(app.gl_);
  if (!app.OpenRenderer()) {
    app.failed_ = true;
    return EM_TRUE;
  }
  app.contextLost_ = false;
  Log("web: the WebGL context is back");
  return EM_TRUE;
}

void WebApp::Resize() {
  double rect[4] = {0.0, 0.0, 0.0, 0.0};
  cb_canvas_rect(rect);
  origin_ = {rect[0], rect[1]};
  const double cssW = rect[2], cssH = rect[3];
  const double ratio = std::max(emscripten_get_device_pixel_ratio(), 0.5);
  const glm::ivec2 want{std::max(static_cast<int>(std::lround(cssW * ratio)), 1),
                        std::max(static_cast<int>(std::lround(cssH * ratio)), 1)};
  if (want != drawable_) {
    emscripten_set_canvas_element_size(kCanvas, want.x, want.y);
    drawable_ = want;
  }
  pixelRatio_ = cssW > 0.0 ? static_cast<double>(drawable_.x) / cssW : ratio;
}

EM_BOOL WebApp::OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  auto& app = *static_cast<WebApp*>(self);
  if (app.failed_) return EM_TRUE;
  const window::HudLayout& hud = app.frame_->hud();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const glm::vec2 p = app.Pixel(static_cast<double>(t.clientX), static_cast<double>(t.clientY));
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (app.finger_ >= 0) continue;  // only the first finger is the pointer
      app.finger_ = t.identifier;
      app.player_.PointerDown(p, app.Window(), app.Scale(), hud);
    } else if (t.identifier == app.finger_) {
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        app.player_.PointerMove(p);
      } else {
        app.finger_ = -1;
        app.player_.PointerUp(p, hud);
      }
    }
  }
  return EM_TRUE;  // no scrolling, no zoom, no mouse events made up from the touch
}

EM_BOOL WebApp::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto& app = *static_cast<WebApp*>(self);
  if (app.failed_ || e->button != 0) return EM_FALSE;
  const glm::vec2 p = app.Pixel(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
  const window::HudLayout& hud = app.frame_->hud();
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    app.mouseHeld_ = true;
    app.player_.PointerDown(p, app.Window(), app.Scale(), hud);
  } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    if (app.mouseHeld_) app.player_.PointerMove(p);
  } else if (app.mouseHeld_) {
    app.mouseHeld_ = false;
    app.player_.PointerUp(p, hud);
  }
  return EM_TRUE;
}

EM_BOOL WebApp::OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
  auto& app = *static_cast<WebApp*>(self);
  const std::optional<Key> key = KeyOfCode(e->code);
  if (!key || app.failed_) return EM_FALSE;  // the browser's own keys keep working
  if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
    if (!e->repeat) app.player_.KeyDown(*key);
  } else {
    app.player_.KeyUp(*key);
  }
  return EM_TRUE;
}

EM_BOOL WebApp::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
  auto& app = *static_cast<WebApp*>(self);
  app.hidden_ = e->hidden != 0;
  app.sound_.Suspend(app.hidden_);
  app.lastMs_ = -1.0;  // the time away is no game time
  if (app.hidden_ && app.session_.hasSave() && !app.session_.store().Flush())
    Log(app.session_.store().lastError().message);
  return EM_FALSE;
}

void WebApp::Tick(double nowMs) {
  if (failed_) return;
  Resize();
  const double real = lastMs_ < 0.0 ? 0.0 : (nowMs - lastMs_) / 1000.0;
  lastMs_ = nowMs;
  const int frames = hidden_ ? 0 : clock_.Advance(real);
  const double stepStart = emscripten_get_now();
  for (int i = 0; i < frames; ++i) {
    player_.Frame(clock_.step());
    if (!session_.restartRequested()) continue;
    if (const SceneLoad load = session_.Restart(); !load.ok()) {
      Fail("cellblock: the level did not load again\n" + load.Message());
      failed_ = true;
      return;
    }
  }
  player_.SetScale(Scale());
  if (contextLost_) return;
  const double drawStart = emscripten_get_now();
  frame_->Draw(session_.world(), controls_, drawable_, 0, static_cast<float>(real));
  stepSum_ += drawStart - stepStart;
  drawSum_ += emscripten_get_now() - drawStart;
  if (page_.firstFrameMs < 0.0 && session_.world().frameCount() > 0) {
    page_.firstFrameMs = nowMs;
    cb_page_ready();
  }
  ++fpsFrames_;
  if (fpsSinceMs_ < 0.0) fpsSinceMs_ = nowMs;
  if (nowMs - fpsSinceMs_ >= 1000.0) {
    page_.fps = fpsFrames_ * 1000.0 / (nowMs - fpsSinceMs_);
    page_.stepMs = stepSum_ / fpsFrames_;
    page_.drawMs = drawSum_ / fpsFrames_;
    fpsSinceMs_ = nowMs;
    fpsFrames_ = 0;
    stepSum_ = drawSum_ = 0.0;
  }
}

WebApp* gApp = nullptr;  // lives as long as the page

void TickApp(void*) {
  gApp->Tick(emscripten_get_now());
}

}  // namespace

}  // namespace cb::web

extern "C" {

// The game's state as JSON (web_state.h); the text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* cb_state_json() {
  static std::string text;
  text = cb::web::gApp != nullptr ? cb::web::gApp->State() : "null";
  return text.c_str();
}

// The world position of the object at `path` as JSON "[x, y, z]", or "null".
EMSCRIPTEN_KEEPALIVE const char* cb_position_json(const char* path) {
  static std::string text;
  text = cb::web::gApp != nullptr ? cb::web::gApp->Position(path) : "null";
  return text.c_str();
}

}  // extern "C"

int main() {
  cb::RegisterBuiltinTypes();
  cb::game::RegisterGameTypes();
  cb::web::gApp = new cb::web::WebApp();
  if (!cb::web::gApp->Open()) return 1;
  // On the page's animation frames; main returns and the page keeps the game.
  emscripten_set_main_loop_arg(cb::web::TickApp, nullptr, 0, EM_FALSE);
  return 0;
}
