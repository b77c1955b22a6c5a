// The window's game frames: the player's hands (Controls) into the session, recorded when asked,
// or a recording played instead of the hands. No SDL here, so tests drive it without a display.
//
// Frame rule, the same as the headless runner's: at the start of each frame the state hash line
// when due, then the input service gets the frame's input (from the controls, or from the
// recording after the recorded clicks and restarts before it), the recorder keeps it, the world
// steps. Pointer presses and releases are recorded with their place; a click that goes through
// reaches the recorder as the world's click listener (recording.h), whoever made it.
// While replaying, the hands are ignored (the window's replay keys are the app's business); the
// controls show the recorded stick so the HUD draws it. Allocates nothing per frame unless hash
// lines are asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include "app/window/controls.h"
#include "platform/session/game_session.h"
#include "platform/session/recording.h"
#include "platform/session/state_hash.h"

namespace cb::window {

class HudLayout;

class FramePlayer {
 public:
  FramePlayer(GameSession& session, Controls& controls);
  ~FramePlayer();
  FramePlayer(const FramePlayer&) = delete;
  FramePlayer& operator=(const FramePlayer&) = delete;

  // Records every frame into `recorder` (open, and already the session's click listener: see
  // BeginRecording). Null stops.
  void UseRecorder(Recorder* recorder) { recorder_ = recorder; }
  // Plays `replay` instead of the controls (the session must be open on its scratch save and
  // started on its scene).
  void UseReplay(Replay* replay);
  // Hash lines (state_hash.h); null: none.
  void UseHashLines(HashLines* lines) { hashes_ = lines; }
  // A player bot (`--autopilot`) sets the frame's input after the controls, before it is
  // recorded: called with the world, the input and the game time. Empty: none.
  void UsePilot(std::function<void(World&, LiveInput&, double)> pilot) {
    pilot_ = std::move(pilot);
  }
  // Window pixels per reference pixel, for drawing a replayed stick at the HUD's size.
  void SetScale(float scale) { scale_ = scale; }
  // A gamepad's stick for the next frame (dead zone applied; 0 for none): it steers unless the
  // pointer holds the on-screen stick, and is recorded like any stick. Ignored while replaying.
  void SetPadStick(glm::vec2 stick) { pad_ = stick; }

  // The hands, as Controls takes them (see there); ignored while replaying.
  void PointerDown(glm::vec2 p, glm::vec2 window, float scale, const HudLayout& hud);
  void PointerMove(glm::vec2 p);
  void PointerUp(glm::vec2 p, const HudLayout& hud);
  void KeyDown(Key key);
  void KeyUp(Key key);

  // One frame of `seconds`. False, with nothing stepped, once a replay has ended or drifted.
  bool Frame(float seconds);
  bool replaying() const { return replay_ != nullptr; }
  uint64_t frame() const { return frame_; }
  // Why a replay stopped early: it drifted (the message says at which frame), or it met a step
  // the window cannot play. Empty otherwise.
  const std::string& stopped() const;

 private:
  class Replayed;
  GameSession& session_;
  Controls& controls_;
  Recorder* recorder_ = nullptr;
  Replay* replay_ = nullptr;
  std::unique_ptr<Replayed> replayed_;
  HashLines* hashes_ = nullptr;
  std::function<void(World&, LiveInput&, double)> pilot_;
  uint64_t frame_ = 0;
  bool ended_ = false;
  glm::vec2 pressedAt_{0.0f};  // replaying: where the recorded pointer last went down
  float scale_ = 1.0f;
  glm::vec2 pad_{0.0f};
};

}  // namespace cb::window
