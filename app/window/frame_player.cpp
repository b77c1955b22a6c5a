/*
 * Frame merges one frame's input from either the hands or a replay, hands it to the recorder and
 * steps the session. The pointer and key methods feed the controls between frames and do nothing
 * while a replay is set. The order inside Frame matters: the hash describes the state before the
 * step, and the recorder must see the input after its last change.
 */
#include "app/window/frame_player.h"

#include "platform/scene/joystick.h"

namespace cb::window {

// The recording's events into the session; the pointer's place is kept for drawing.
class FramePlayer::Replayed final : public SessionReplay {
 public:
  Replayed(FramePlayer& player, const Replay& replay)
      : SessionReplay(player.session_, replay), player_(player) {}
  void Pointer(bool down, glm::vec2 at) override {
    // A release leaves the place alone, so the stick can still be drawn from where the press
    // began.
    if (down) player_.pressedAt_ = at;
  }
  void ScriptStep(std::string_view /*text*/) override {
    Drifted(replay_.frame(),
            "the recording holds timeline steps, which only cellblock-sim can play again");
  }

 private:
  FramePlayer& player_;
};

FramePlayer::FramePlayer(GameSession& session, Controls& controls)
    : session_(session), controls_(controls) {}

FramePlayer::~FramePlayer() = default;

void FramePlayer::UseReplay(Replay* replay) {
  replay_ = replay;
  replayed_ = replay != nullptr ? std::make_unique<Replayed>(*this, *replay) : nullptr;
  ended_ = false;
}

const std::string& FramePlayer::stopped() const {
  // Static, so the returned reference stays valid when there is no replay.
  static const std::string kNone;
  return replayed_ != nullptr ? replayed_->drift() : kNone;
}

void FramePlayer::PointerDown(glm::vec2 p, glm::vec2 window, float scale, const HudLayout& hud) {
  if (replaying()) return;
  // Recorded before the controls act, so the press precedes whatever it sets off.
  if (recorder_ != nullptr) recorder_->Pointer(true, p);
  controls_.PointerDown(p, window, scale, hud);
}

void FramePlayer::PointerMove(glm::vec2 p) {
  if (!replaying()) controls_.PointerMove(p);
}

void FramePlayer::PointerUp(glm::vec2 p, const HudLayout& hud) {
  if (replaying()) return;
  if (recorder_ != nullptr) recorder_->Pointer(false, p);
  controls_.PointerUp(p, hud);
}

void FramePlayer::KeyDown(Key key) {
  if (!replaying()) controls_.KeyDown(key);
}

void FramePlayer::KeyUp(Key key) {
  if (!replaying()) controls_.KeyUp(key);
}

bool FramePlayer::Frame(float seconds) {
  if (ended_) return false;
  LiveInput& input = session_.input();
  InputState recorded;
  // A replay's end prints no hash line: the recorded run had no frame there either.
  if (replay_ != nullptr &&
      (!replay_->Next(replayed_.get(), recorded) || !replayed_->drift().empty())) {
    ended_ = true;
    return false;
  }
  if (hashes_ != nullptr) hashes_->Frame(frame_, session_.world(), session_.store());
  input.BeginFrame();
  if (replay_ != nullptr) {
    ApplyInput(recorded, input);
    controls_.ShowRecorded(recorded, pressedAt_, scale_);
    FeedJoysticks(session_.world(), input.Direction());
  } else {
    controls_.Feed(input, session_.world());
    // The pad overrides what Feed wrote, unless it is centred or the on-screen stick is held. The
    // scene's joysticks are then fed again to match the new direction.
    if (pad_ != glm::vec2(0.0f) && !controls_.stickHeld()) {
      input.SetJoystick(pad_.x, pad_.y);
      FeedJoysticks(session_.world(), input.Direction());
    }
    // The pilot runs last and can therefore override both the controls and the pad.
    if (pilot_) {
      pilot_(session_.world(), input, session_.world().timeExact());
      FeedJoysticks(session_.world(), input.Direction());
    }
  }
  // Taken after all sources have written, so the recording holds exactly the input the step is
  // about to use.
  if (recorder_ != nullptr) recorder_->Frame(input.state());
  session_.Step(seconds);
  controls_.FrameDone();
  ++frame_;
  return true;
}

}  // namespace cb::window
