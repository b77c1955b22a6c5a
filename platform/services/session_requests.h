// SessionRequests: what the game asks of the front end that runs it, between frames.
//
// For: a restart of the level (after a reset of progress, say), and pausing the game while a menu
// is open. Not for: quitting (the player closes the window), loading other levels.
//
// What it does implicitly: nothing happens at the request. The session's owner (the runner, the
// window) checks restartRequested() after each frame and starts the level again then; a pause is
// honoured by GameSession::Step, which steps the world with no game time while it holds.
// A new world starts with no request and unpaused.
#pragma once

#include <string>
#include <string_view>

namespace cb {

class SessionRequests {
 public:
  // The same level again on the same save, progress kept.
  void RequestRestart() { restart_ = true; }
  // The level from its fresh state: before it starts again, every key of the settings store but
  // those starting with `keepPrefix` is removed, in one transaction.
  void RequestFreshStart(std::string_view keepPrefix) {
    restart_ = true;
    fresh_ = true;
    keepPrefix_ = std::string(keepPrefix);
  }
  // While paused, the game's time stands still (frames still run, with no time in them).
  void SetPaused(bool paused) { paused_ = paused; }

  bool restartRequested() const { return restart_; }
  bool freshStartRequested() const { return fresh_; }
  const std::string& keepPrefix() const { return keepPrefix_; }
  bool paused() const { return paused_; }

 private:
  bool restart_ = false;
  bool fresh_ = false;
  bool paused_ = false;
  std::string keepPrefix_;
};

}  // namespace cb
