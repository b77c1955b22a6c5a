#include "app/window/window_app.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "app/window/controls.h"
#include "app/window/font.h"
#include "app/window/frame_clock.h"
#include "app/window/frame_player.h"
#include "app/window/gamepad.h"
#include "app/window/hud_layout.h"
#include "app/window/mixer_sound.h"
#include "app/window/textures.h"
#include "app/window/view_math.h"
#include "app/window/window_frame.h"
#include "platform/core/log.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"
#include "platform/session/game_session.h"
#include "platform/store/data_path.h"

namespace cb::window {

namespace {

std::optional<Key> KeyOf(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z)
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Digit0) + (code - SDLK_0));
  switch (code) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
      return Key::Enter;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    default:
      return std::nullopt;
  }
}

// SDL, its window and GL context, released in the right order.
struct SdlWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool vsync = false;
  ~SdlWindow() {
    if (context != nullptr) SDL_GL_DeleteContext(context);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  // Between a window and the whole screen (F11).
  void ToggleFullScreen() const {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      Logf("window: cannot switch full screen: {}", SDL_GetError());
  }
  bool Open(const WindowOptions& o) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    // With no display SDL may fall back to drawing nowhere; a game nobody can see or quit must
    // not start.
    const std::string_view driver =
        SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
      SDL_SetError("no display (SDL's video driver is \"%s\")", std::string(driver).c_str());
      return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
    const glm::ivec2 size = PortraitWindowSize({usable.w, usable.h}, o.width, o.height);
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("Cellblock", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                              size.y, flags);
    if (window == nullptr) return false;
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) return false;
    vsync = SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync) Logf("window: no vsync ({}); frames are paced by sleeping", SDL_GetError());
    return true;
  }
};

class App {
 public:
  explicit App(const WindowOptions& o)
      : o_(o), scene_(o.scene), clock_(o.rate), hashes_(o.hashEvery, o.rate, std::cout, nullptr) {}
  // The world goes before the devices it was handed (the sound, the gamepads), on every way out.
  ~App() { session_.Close(); }
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  int Run();

 private:
  bool OpenStore();
  bool OpenReplay();
  bool LoadWorld();
  // Replay keys (see WindowOptions); true when the key was one.
  bool ReplayKey(SDL_Keycode key);
  void ShowReplayState();
  void HandleEvent(const SDL_Event& e);
  // Window pixels (origin bottom left) of a point in SDL's window coordinates (origin top left).
  glm::vec2 Pixel(float x, float y) const;
  void Frame();
  // A restart the game asked for (a reset of progress): false when the level did not load.
  bool RestartIfAsked();
  void Draw(float dt);
  // Once a second with --stats: frames per second, draw calls and triangles of the last frame.
  void Stats(double now);
  // Without vsync, waits until the next game frame is due (sleeping most of it, to well under a
  // millisecond), so every drawn frame shows a new state and the loop does not spin a core.
  void Pace(uint64_t last, double frequency) const;

  const WindowOptions& o_;
  std::string scene_;        // the scene played (a replay's may differ from o_.scene)
  WindowTextures textures_;  // outlives the session's worlds, which read it as a service
  GameSession session_;
  SdlWindow sdl_;
  FontAtlas font_;
  std::unique_ptr<WindowFrame> frame_;
  FrameClock clock_;
  Controls controls_;
  FramePlayer player_{session_, controls_};
  Recorder recorder_;
  Replay replay_;
  ScratchSave scratch_;
  HashLines hashes_;
  bool paused_ = false;
  bool stepOnce_ = false;
  int speed_ = 1;
  bool replayEndNoted_ = false;
  glm::ivec2 drawable_{1};
  glm::vec2 pointScale_{1.0f};  // drawable pixels per window coordinate (HiDPI)
  SDL_FingerID finger_ = 0;
  bool fingerDown_ = false;
  bool quit_ = false;
  double statsSince_ = -1.0;  // [s of real time]
  int statsFrames_ = 0;
  bool focused_ = true;  // the game pauses while the window is in the background
  // After sdl_, so they close before SDL does.
  MixerSound sound_;
  Gamepads pads_;
};

bool App::OpenStore() {
  const std::string path = o_.save.empty() ? DefaultSavePath() : o_.save;
  if (path.empty()) {
    std::cerr
        << "cellblock: no place for the save file: set XDG_DATA_HOME or HOME, or give --save\n";
    return false;
  }
  if (const std::string error = CreateParentFolder(path); !error.empty()) {
    std::cerr << "cellblock: " << error << '\n';
    return false;
  }
  if (o_.newGame) {
    std::string backup, error;
    if (!BackUpSave(path, backup, error)) {
      std::cerr << "cellblock: " << error << '\n';
      return false;
    }
    if (!backup.empty())
      std::cerr << "cellblock: a new game; the old save is kept as " << backup << '\n';
  }
  std::error_code ec;
  const bool fresh = !std::filesystem::exists(path, ec);
  if (!session_.OpenSave(path, o_.settingKinds)) {
    std::cerr << path << ": " << session_.openError().message << '\n';
    // Started from a desktop, nobody reads the error stream: say it on screen too.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Cellblock",
                             session_.openError().message.c_str(), nullptr);
    return false;
  }
  if (!o_.record.empty()) {
    std::string error;
    if (!BeginRecording(recorder_, session_, o_.record, scene_, o_.rate, fresh, error)) {
      std::cerr << "cellblock: " << error << '\n';
      return false;
    }
    player_.UseRecorder(&recorder_);
    hashes_ = HashLines(o_.hashEvery, o_.rate, std::cout, &recorder_);
  }
  return true;
}

// The recording's save, seed, rate and scene instead of the player's.
bool App::OpenReplay() {
  std::string error, notes;
  if (!PrepareReplay(o_.replay, o_.scene, o_.partial, replay_, scratch_, scene_, notes, error)) {
    std::cerr << "cellblock: " << error << '\n';
    return false;
  }
  std::cerr << notes;
  const RecordingHeader& h = replay_.header();
  session_.SetSeed(h.seed);
  clock_ = FrameClock(h.fps);
  hashes_ = HashLines(o_.hashEvery, h.fps, std::cout, nullptr);
  if (!session_.OpenSave(scratch_.path(), o_.settingKinds)) {
    std::cerr << scratch_.path() << ": " << session_.openError().message << '\n';
    return false;
  }
  player_.UseReplay(&replay_);
  return true;
}

bool App::LoadWorld() {
  session_.Provide<game::TextureLibrary>(&textures_.library());
  const SceneLoad load = session_.Start(scene_);
  if (!load.ok()) std::cerr << load.Message();
  return load.ok();
}

int App::Run() {
  if (!o_.record.empty() && !o_.replay.empty()) {
    std::cerr << "cellblock: --record does not go with --replay\n";
    return kExitBadInput;
  }
  if (o_.scene.empty() && o_.replay.empty()) {
    std::cerr << "cellblock: no scene given and no bundled level found (scenes/prison.yaml or "
                 "scenes/demo.yaml, from the current folder or the source tree); give --scene\n";
    return kExitBadInput;
  }
  player_.UseHashLines(&hashes_);
  if (o_.pilot) player_.UsePilot(o_.pilot);
  sound_.Open();  // silent, with one log line, when there is no device
  session_.UseSound(&sound_);
  session_.UseHaptics(&pads_);
  if (!(o_.replay.empty() ? OpenStore() : OpenReplay()) || !LoadWorld()) return kExitBadInput;
  // Before the first frame: LiquidAnim cuts its sheet at start.
  textures_.LoadFor(session_.materials(), scene_);
  if (!sdl_.Open(o_)) {
    std::cerr << "cellblock: cannot open a window with OpenGL ES 3: " << SDL_GetError() << '\n';
    session_.Close();
    return kExitFailed;
  }
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    Logf("gamepad: controllers are not read ({})", SDL_GetError());
  else
    pads_.OpenAll();
  LoadHudFont(font_);
  frame_ = std::make_unique<WindowFrame>(font_);
  if (std::string error; !frame_->Init(error)) {
    std::cerr << "cellblock: " << error << '\n';
    frame_.reset();
    session_.Close();
    return kExitFailed;
  }
  uint64_t last = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  while (!quit_) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) HandleEvent(e);
    const uint64_t now = SDL_GetPerformanceCounter();
    const double real = static_cast<double>(now - last) / frequency;
    int frames = clock_.Advance(real);
    last = now;
    if (player_.replaying()) {
      frames = paused_ ? (stepOnce_ ? 1 : 0) : frames * speed_;
      stepOnce_ = false;
    }
    for (int i = 0; i < frames && !quit_ && focused_; ++i) {
      player_.SetPadStick(pads_.Stick());
      Frame();
      if (!RestartIfAsked()) quit_ = true;
    }
    Draw(static_cast<float>(real));
    if (o_.stats) Stats(static_cast<double>(now) / frequency);
    if (!sdl_.vsync || !focused_) Pace(last, frequency);
  }
  // The world goes first: its components' OnDestroy may still write to the store.
  frame_.reset();
  session_.CloseWorld();
  if (!session_.store().Flush())
    std::cerr << session_.store().path() << ": " << session_.store().lastError().message << '\n';
  session_.Close();
  sound_.Close();
  if (std::string error; !recorder_.Close(error)) {
    std::cerr << "cellblock: " << error << '\n';
    return kExitFailed;
  }
  return kExitOk;
}

void App::Frame() {
  if (player_.Frame(clock_.step()) || replayEndNoted_) return;
  replayEndNoted_ = true;
  if (!player_.stopped().empty())
    std::cerr << "cellblock: " << o_.replay << ": " << player_.stopped() << '\n';
  else
    std::cerr << "cellblock: the replay has ended (" << player_.frame() << " frames)\n";
  ShowReplayState();
}

bool App::RestartIfAsked() {
  if (!session_.restartRequested()) return true;
  const SceneLoad load = session_.Restart();
  if (!load.ok()) std::cerr << "cellblock: the level did not load again\n" << load.Message();
  return load.ok();
}

bool App::ReplayKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_SPACE:
      paused_ = !paused_;
      break;
    case SDLK_PERIOD:
      stepOnce_ = paused_;
      break;
    case SDLK_1:
    case SDLK_2:
    case SDLK_3:
      speed_ = key == SDLK_1 ? 1 : key == SDLK_2 ? 4 : 16;
      break;
    default:
      return false;
  }
  ShowReplayState();
  return true;
}

void App::ShowReplayState() {
  std::string title = "Cellblock - replay " + std::to_string(speed_) + "x";
  if (replayEndNoted_)
    title += " (ended)";
  else if (paused_)
    title += " (paused: . steps)";
  SDL_SetWindowTitle(sdl_.window, title.c_str());
}

void App::Pace(uint64_t last, double frequency) const {
  const auto since = [&] {
    return static_cast<double>(SDL_GetPerformanceCounter() - last) / frequency;
  };
  const double due = clock_.untilNext();
  // The OS may oversleep by a fraction of a millisecond: sleep short of the deadline, then yield
  // the rest away.
  constexpr double kMargin = 0.0007;
  if (const double left = due - since() - kMargin; left > 0.0)
    std::this_thread::sleep_for(std::chrono::duration<double>(left));
  while (since() < due) std::this_thread::yield();
}

void App::Stats(double now) {
  ++statsFrames_;
  if (statsSince_ < 0.0) statsSince_ = now;
  if (now - statsSince_ < 1.0) return;
  const FrameStats& s = frame_->stats();
  std::cerr << "{\"fps\": " << static_cast<int>(statsFrames_ / (now - statsSince_) + 0.5)
            << ", \"draw_calls\": " << s.drawCalls << ", \"triangles\": " << s.triangles
            << ", \"instances\": " << s.instances << ", \"culled\": " << s.culled << "}\n";
  statsSince_ = now;
  statsFrames_ = 0;
}

glm::vec2 App::Pixel(float x, float y) const {
  return {x * pointScale_.x, static_cast<float>(drawable_.y) - y * pointScale_.y};
}

void App::HandleEvent(const SDL_Event& e) {
  const glm::vec2 window(drawable_);
  const float scale = CanvasScale(kReferenceResolution, window);
  const HudLayout& hud = frame_->hud();
  if (pads_.HandleEvent(e, player_)) return;
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focused_ = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        sound_.Suspend(!focused_);
      }
      break;
    case SDL_KEYDOWN:
      // Esc goes to the game (the settings panel); closing the window quits.
      if (e.key.repeat != 0) break;
      if (e.key.keysym.sym == SDLK_F11) {
        sdl_.ToggleFullScreen();
        break;
      }
      if (player_.replaying() && ReplayKey(e.key.keysym.sym)) break;
      if (auto key = KeyOf(e.key.keysym.sym)) player_.KeyDown(*key);
      break;
    case SDL_KEYUP:
      if (auto key = KeyOf(e.key.keysym.sym)) player_.KeyUp(*key);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        player_.PointerDown(Pixel(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                            window, scale, hud);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        player_.PointerMove(Pixel(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        player_.PointerUp(Pixel(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                          hud);
      break;
    case SDL_FINGERDOWN:
      if (fingerDown_) break;  // only the first finger is the pointer
      fingerDown_ = true;
      finger_ = e.tfinger.fingerId;
      player_.PointerDown({e.tfinger.x * window.x, (1.0f - e.tfinger.y) * window.y}, window, scale,
                          hud);
      break;
    case SDL_FINGERMOTION:
      if (fingerDown_ && e.tfinger.fingerId == finger_)
        player_.PointerMove({e.tfinger.x * window.x, (1.0f - e.tfinger.y) * window.y});
      break;
    case SDL_FINGERUP:
      if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
      fingerDown_ = false;
      player_.PointerUp({e.tfinger.x * window.x, (1.0f - e.tfinger.y) * window.y}, hud);
      break;
    default:
      break;
  }
}

void App::Draw(float dt) {
  int w = 1, h = 1, pw = 1, ph = 1;
  SDL_GL_GetDrawableSize(sdl_.window, &pw, &ph);
  SDL_GetWindowSize(sdl_.window, &w, &h);
  drawable_ = {std::max(pw, 1), std::max(ph, 1)};
  pointScale_ = {static_cast<float>(drawable_.x) / std::max(w, 1),
                 static_cast<float>(drawable_.y) / std::max(h, 1)};
  player_.SetScale(CanvasScale(kReferenceResolution, glm::vec2(drawable_)));
  frame_->Draw(session_.world(), controls_, drawable_, 0, dt);
  SDL_GL_SwapWindow(sdl_.window);
}

}  // namespace

int RunWindow(const WindowOptions& options) {
  App app(options);
  return app.Run();
}

}  // namespace cb::window
