// Recordings: what a session needs to be played again, frame for frame.
//
// For: `--record` and `--replay` in both front ends, bug reports, the autopilot's stalls. The
// world is deterministic for a seed, a scene and a save, so a recording holds those (the scene by
// path and content hash, the save as a copy of its file at the start, or "fresh") and then, per
// frame, only what reached the input service (stick deflection, pointer held, keys that went
// down), plus the clicks, pointer presses, restarts and scripted steps between frames.
// Not for: anything the game state itself would tell; the state hash (state_hash.h) checks that a
// replay stays on the recorded path.
//
// The file: "CBREPLAY", the format number, a header with its own checksum, then blocks of records,
// each with its length and checksum, and a last block with the end mark. A block is written (and
// flushed) at least once a second of game time, so a recording cut by a crash loses at most that.
// Records never span blocks. Frames whose input equals the one before and have no keys are kept
// as a count: a second of standing still costs a few bytes.
//
// What it does implicitly: Recorder::Open writes the header at once; the frame calls only copy into
// a fixed buffer and write it out when full or due. Nothing allocates per frame except a script
// step's text. Replay::Load reads and checks the whole file before anything plays: a file that is
// not a recording, is newer, damaged or cut short is refused with a message naming it (a cut one
// may be played up to its last whole block when the caller allows it).
// Limits: one thread; little-endian numbers on disk whatever the machine.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/services/input.h"
#include "platform/ui/button.h"

namespace cb {

class SettingsStore;
class World;

inline constexpr uint32_t kRecordingFormat = 1;
// The program's version, as recordings name it.
std::string_view ProgramVersion();

struct RecordingHeader {
  uint32_t format = kRecordingFormat;
  std::string program;  // ProgramVersion() of the recording run
  uint64_t seed = 1;
  int fps = 60;
  std::string scene;       // the scene's path as the recording run was given it
  uint64_t sceneHash = 0;  // ContentHash of the scene file
  bool fresh = true;       // no save file existed at the start
  std::string save;        // the save file's bytes at the start (empty when fresh)
};

// A 64-bit FNV-1a hash of bytes; "0123456789abcdef" form by HashText.
uint64_t ContentHash(std::string_view bytes);
std::string HashText(uint64_t hash);
// The hash of a file's content; false with `error` when it cannot be read.
bool FileHash(const std::string& path, uint64_t& hash, std::string& error);
// A consistent copy of the open save's file (the journal included), as bytes.
bool SnapshotSave(SettingsStore& store, std::string& bytes, std::string& error);

// Writes a recording. Also the world's click listener (GameSession::Provide it), so every button
// click that goes through, whoever makes it, is kept.
class Recorder final : public ClickListener {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Creates (or replaces) `path` and writes the header. False with `error` naming the file.
  bool Open(const std::string& path, const RecordingHeader& header, std::string& error);
  bool isOpen() const { return file_ != nullptr; }

  // Between frames, in the order they happen:
  void Clicked(Button& button) override;
  void Pointer(bool down, glm::vec2 at);  // a press or release, in the front end's pixels
  void Restart();
  void ScriptStep(std::string_view text);  // a runner's step in timeline form (see Replay)
  void Hash(uint64_t frame, uint64_t hash);
  // The frame's input as it goes into the world, just before the world steps.
  void Frame(const InputState& input);

  // Writes what is buffered (a crash is about to end the process).
  void Flush();
  // Writes the end mark and closes. False with `error` when any write failed on the way.
  bool Close(std::string& error);
  uint64_t frames() const { return frames_; }

 private:
  static constexpr size_t kBlockBytes = 16 * 1024;
  void Reserve(size_t bytes);
  void Put(uint8_t byte) { buffer_[used_++] = byte; }
  void PutVarint(uint64_t value);
  void PutU64(uint64_t value);
  void PutFloat(float value);
  void EndRun();
  void WriteBlock(const uint8_t* data, size_t size);
  void Failed(const char* what);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
  std::array<uint8_t, kBlockBytes> buffer_{};
  size_t used_ = 0;
  InputState last_;
  uint64_t run_ = 0;  // frames like the last, not yet written
  uint64_t frames_ = 0;
  int framesPerBlock_ = 60;
  int framesInBlock_ = 0;
};

// What a replay meets between frames.
class ReplayEvents {
 public:
  virtual void Click(uint64_t componentIndex) = 0;
  virtual void Pointer(bool /*down*/, glm::vec2 /*at*/) {}
  virtual void Restart() = 0;
  virtual void ScriptStep(std::string_view text) = 0;
  virtual void Hash(uint64_t frame, uint64_t hash) = 0;

 protected:
  ~ReplayEvents() = default;
};

// Reads a recording back.
class Replay {
 public:
  // Reads and checks all of `path`. False with `error` ("path: why") when it is not a recording,
  // is newer than this program, damaged, or cut short (unless `allowCut`: then `warning` says
  // where it stops and the whole blocks before play).
  bool Load(const std::string& path, bool allowCut, std::string& error);
  const RecordingHeader& header() const { return header_; }
  const std::string& warning() const { return warning_; }
  uint64_t frames() const { return frames_; }  // frames it holds
  uint64_t hashes() const { return hashes_; }  // state hashes it holds

  // Passes the records before the next frame to `events`, then gives that frame's input. False
  // at the end (after the events that came after the last frame).
  bool Next(ReplayEvents* events, InputState& input);
  // Where the next frame's records start, for messages.
  uint64_t frame() const { return frame_; }

 private:
  // Parses from pos_ to the next frame (or the end); false on a malformed record (why in error).
  bool Read(ReplayEvents* events, InputState& input, bool& frame, std::string& error);
  std::string path_;
  RecordingHeader header_;
  std::vector<uint8_t> stream_;  // the blocks' records, one after another
  std::string warning_;
  size_t pos_ = 0;
  uint64_t frame_ = 0;
  uint64_t frames_ = 0;
  uint64_t run_ = 0;  // frames still to repeat from a run
  uint64_t hashes_ = 0;
  InputState last_;
};

// Sets the live input to a recorded frame's input (the keys as going down in this frame).
void ApplyInput(const InputState& recorded, LiveInput& input);

// The recorded save written where a replay can use it: a fresh folder in the system's temporary
// place, removed again with this object. The player's own save is never touched.
class ScratchSave {
 public:
  ScratchSave() = default;
  ~ScratchSave();
  ScratchSave(const ScratchSave&) = delete;
  ScratchSave& operator=(const ScratchSave&) = delete;
  // False with `error` when the folder or file cannot be made.
  bool Make(const RecordingHeader& header, std::string& error);
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// Checks that the scene a recording names is there and unchanged. False with `error` naming it
// (and both hashes when it changed). `scene` is where to read it (the recorded path, or where the
// caller says it is now).
bool CheckRecordedScene(const RecordingHeader& header, const std::string& scene,
                        std::string& error);

}  // namespace cb

namespace cb {

class GameSession;

// What a front end does to record a session: the header (the save copied unless `fresh`: no save
// file existed before it was opened), the file, and the recorder as the click listener of the
// worlds started from now on. Call after OpenSave, before Start. False with `error`.
bool BeginRecording(Recorder& recorder, GameSession& session, const std::string& path,
                    const std::string& scene, int fps, bool fresh, std::string& error);

// What a front end does before replaying `path`: loads and checks the recording, checks its scene
// (at `scene`, or where it was recorded when that is empty; `sceneUsed` says which) and writes the
// recorded save to `scratch`. Notes for the player (a recording cut short, made by another
// version) go into `notes`, one per line. False with `error` naming the file.
bool PrepareReplay(const std::string& path, const std::string& scene, bool partial, Replay& replay,
                   ScratchSave& scratch, std::string& sceneUsed, std::string& notes,
                   std::string& error);

// The part of playing a recording into a session that both front ends share: a click goes to the
// button that was clicked (found by its place among the world's components, which a faithful
// replay has in the same order), a restart restarts, and a recorded hash is compared with this
// run's. The first difference is kept in drift(); the caller stops there.
class SessionReplay : public ReplayEvents {
 public:
  SessionReplay(GameSession& session, const Replay& replay) : session_(session), replay_(replay) {}
  virtual ~SessionReplay() = default;
  void Click(uint64_t componentIndex) override;
  void Restart() override;
  void Hash(uint64_t frame, uint64_t hash) override;
  // Empty while the replay follows the recording; else what first differed, at which frame.
  const std::string& drift() const { return drift_; }

 protected:
  void Drifted(uint64_t frame, const std::string& what);
  GameSession& session_;
  const Replay& replay_;
  std::string drift_;
};

}  // namespace cb
