// Reading recordings back, and what both front ends do around a replay (see recording.h).
#include "platform/session/recording.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/core/world.h"
#include "platform/meta/value.h"
#include "platform/session/game_session.h"
#include "platform/session/recording_format.h"
#include "platform/session/state_hash.h"

namespace cb {

using namespace recording;

// --- Replay ---

bool Replay::Load(const std::string& path, bool allowCut, std::string& error) {
  path_ = path;
  header_ = RecordingHeader();
  stream_.clear();
  warning_.clear();
  pos_ = 0;
  frame_ = frames_ = run_ = hashes_ = 0;
  last_ = InputState();
  auto fail = [&](const std::string& why) {
    error = path + ": " + why;
    return false;
  };
  std::string file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || !ReadFile(path, file))
    return fail("cannot be read (no such file?)");
  const auto* data = reinterpret_cast<const uint8_t*>(file.data());
  Reader r(data, file.size());
  // Compares only as much of the mark as the file has, so a file that stops inside it passes here
  // and is reported below as cut short, not as some other kind of file. An empty file matches over
  // zero bytes and needs its own test.
  const size_t magicBytes = std::min(file.size(), sizeof kMagic);
  if (std::memcmp(file.data(), kMagic, magicBytes) != 0 || file.empty())
    return fail("not a Cellblock recording");
  uint32_t format = 0, headerBytes = 0;
  uint64_t headerSum = 0;
  r = Reader(data + magicBytes, file.size() - magicBytes);
  if (magicBytes < sizeof kMagic || !r.U32(format)) return fail("cut short inside its header");
  if (format == 0) return fail("damaged: its format number is 0");
  if (format > kRecordingFormat)
    return fail("made by a newer program (recording format " + std::to_string(format) +
                "; this one reads up to " + std::to_string(kRecordingFormat) +
                "); replay it with the build that made it");
  // The length is checked against the bytes left before any pointer is built from it; the readers
  // below rely on this bound. The 8 in the offsets is the two 32-bit numbers just read, the format
  // and this length.
  if (!r.U32(headerBytes) || headerBytes > r.left()) return fail("cut short inside its header");
  const uint8_t* headerData = data + sizeof kMagic + 8;
  Reader h(headerData, headerBytes);
  r = Reader(headerData + headerBytes, file.size() - sizeof kMagic - 8 - headerBytes);
  if (!r.U64(headerSum)) return fail("cut short inside its header");
  if (headerSum != ContentHash({reinterpret_cast<const char*>(headerData), headerBytes}))
    return fail("damaged: its header does not match its checksum");
  uint32_t fps = 0;
  uint8_t fresh = 0;
  header_.format = format;
  // The header must be used up to its last byte, and fps must lie in 1 to 10000, since Drifted
  // divides by it. The checksum has already matched, so a failure here means that the fields
  // themselves do not fit this layout.
  if (!h.Text(header_.program) || !h.U64(header_.seed) || !h.U32(fps) || !h.Text(header_.scene) ||
      !h.U64(header_.sceneHash) || !h.Byte(fresh) || fresh > 1 || !h.Text(header_.save) ||
      h.left() != 0 || fps == 0 || fps > 10000)
    return fail("damaged: its header does not read");
  header_.fps = static_cast<int>(fps);
  header_.fresh = fresh == 1;
  // The blocks.
  const size_t blocksStart = sizeof kMagic + 8 + headerBytes + 8;
  size_t at = blocksStart;
  bool cut = false;
  // Each block is a 4-byte length, the payload and an 8-byte checksum: a payload of 100 bytes
  // moves at on by 112. A file that ends inside a block only sets cut, and the whole blocks before
  // it stay usable; a bad length or checksum fails the load even with allowCut.
  while (at < file.size()) {
    Reader b(data + at, file.size() - at);
    uint32_t bytes = 0;
    uint64_t sum = 0;
    if (!b.U32(bytes)) {
      cut = true;
      break;
    }
    if (bytes == 0 || bytes > kMaxBlock)
      return fail("damaged at byte " + std::to_string(at) + " (a block of " +
                  std::to_string(bytes) + " bytes)");
    if (b.left() < static_cast<size_t>(bytes) + 8) {
      cut = true;
      break;
    }
    const uint8_t* payload = data + at + 4;
    Reader tail(payload + bytes, 8);
    tail.U64(sum);
    if (sum != ContentHash({reinterpret_cast<const char*>(payload), bytes}))
      return fail("damaged in the block at byte " + std::to_string(at) +
                  " (it does not match its checksum)");
    stream_.insert(stream_.end(), payload, payload + bytes);
    at += 4 + static_cast<size_t>(bytes) + 8;
  }
  // Every record, once, before anything plays: a replay never meets a bad one half-way.
  InputState input;
  bool frame = false;
  bool ended = false;
  while (pos_ < stream_.size()) {
    std::string why;
    const size_t start = pos_;
    // With no events, Read only checks and counts: frame_ and hashes_ grow, and nothing reaches
    // the game.
    if (!Read(nullptr, input, frame, why))
      return fail("damaged in its records (at record byte " + std::to_string(start) + "): " + why);
    if (pos_ == stream_.size() && !frame && stream_[start] == kEnd) ended = true;
  }
  frames_ = frame_;
  if (!ended) {
    const std::string where = "cut short after frame " + std::to_string(frames_) +
                              (cut ? " (its last block is incomplete)" : " (it has no end mark)") +
                              ": the run that made it did not close it";
    if (!allowCut) return fail(where + "; --partial plays the frames it holds");
    warning_ =
        path + ": " + where + "; playing the " + std::to_string(frames_) + " frames it holds";
  }
  // Rewinds for playing. last_ has to go back too, because an input record without stick values
  // takes them from it; the totals in frames_ and hashes_ stay.
  pos_ = 0;
  frame_ = 0;
  run_ = 0;
  last_ = InputState();
  return true;
}

// Decodes the one record at pos_ and moves past it only when it is good. The caller makes sure
// that bytes are left. frame comes back true when input holds a frame to play; the other records
// act through events and leave input alone.
bool Replay::Read(ReplayEvents* events, InputState& input, bool& frame, std::string& error) {
  frame = false;
  Reader r(stream_.data() + pos_, stream_.size() - pos_);
  uint8_t tag = 0;
  r.Byte(tag);
  auto bad = [&](const char* why) {
    error = why;
    return false;
  };
  switch (tag) {
    case kSame: {
      uint64_t n = 0;
      if (!r.Varint(n) || n == 0 || n > kMaxRun) return bad("a run of frames with a bad length");
      if (events == nullptr) {  // checking: count them all at once
        frame_ += n;
      } else {
        // Hands out the first frame of the run and leaves the rest to Next: with n = 5, run_
        // becomes 4 and four more calls repeat last_. Checking adds all 5 at once, so both ways
        // end on the same frame_.
        run_ = n - 1;
        ++frame_;
        input = last_;
        frame = true;
      }
      break;
    }
    case kInput: {
      uint8_t flags = 0;
      // An unknown flag could bring bytes of its own, and the records after it would then be read
      // from the wrong place.
      if (!r.Byte(flags) || (flags & ~(kFlagStick | kFlagPointer | kFlagKeys)) != 0)
        return bad("a frame with unknown flags");
      InputState next = last_;
      next.pointerHeld = (flags & kFlagPointer) != 0;
      if ((flags & kFlagStick) != 0 && (!r.Float(next.horizontal) || !r.Float(next.vertical)))
        return bad("a frame cut short");
      if (!std::isfinite(next.horizontal) || !std::isfinite(next.vertical) ||
          std::fabs(next.horizontal) > 1.0f || std::fabs(next.vertical) > 1.0f)
        return bad("a stick deflection out of range");
      // Stored before the keys are added, so last_ never holds any: a key goes down in its own
      // frame and is not repeated by a run of same frames that follows.
      last_ = next;
      if ((flags & kFlagKeys) != 0) {
        uint8_t count = 0;
        if (!r.Byte(count) || count == 0 || count > kKeyCount) return bad("a bad key count");
        for (uint8_t i = 0; i < count; ++i) {
          uint8_t key = 0;
          if (!r.Byte(key) || key >= kKeyCount) return bad("an unknown key");
          next.keysDown.set(key);
        }
      }
      ++frame_;
      input = next;
      frame = true;
      break;
    }
    case kClick: {
      uint64_t index = 0;
      if (!r.Varint(index)) return bad("a click cut short");
      if (events != nullptr) events->Click(index);
      break;
    }
    case kPointer: {
      uint8_t down = 0;
      glm::vec2 p(0.0f);
      if (!r.Byte(down) || down > 1 || !r.Float(p.x) || !r.Float(p.y))
        return bad("a pointer press cut short");
      if (events != nullptr) events->Pointer(down == 1, p);
      break;
    }
    case kStep: {
      std::string_view text;
      if (!r.View(text)) return bad("a step cut short");
      if (events != nullptr) events->ScriptStep(text);
      break;
    }
    case kRestart:
      if (events != nullptr) events->Restart();
      break;
    case kHash: {
      uint64_t at = 0, hash = 0;
      if (!r.Varint(at) || !r.U64(hash)) return bad("a state hash cut short");
      if (events != nullptr)
        events->Hash(at, hash);
      else
        ++hashes_;
      break;
    }
    case kEnd: {
      uint64_t n = 0;
      // frame_ is complete here in both modes, since Next uses up a run before it reads on: a run
      // of 5 and one input record must meet an end mark of 6.
      if (!r.Varint(n) || n != frame_) return bad("an end mark that does not match its frames");
      if (r.left() != 0) return bad("records after the end mark");
      break;
    }
    default:
      return bad("an unknown record");
  }
  pos_ += r.pos();
  return true;
}

// Events are delivered on the way to the next frame, so what was recorded before a frame reaches
// the game before that frame's input. Those after the last frame arrive in the call that returns
// false. events must not be null here: Read would take that as checking and count a run without
// handing it out.
bool Replay::Next(ReplayEvents* events, InputState& input) {
  if (run_ > 0) {
    --run_;
    ++frame_;
    input = last_;
    return true;
  }
  std::string ignored;  // every record was checked at load
  while (pos_ < stream_.size()) {
    bool frame = false;
    if (!Read(events, input, frame, ignored)) return false;
    if (frame) return true;
  }
  return false;
}

void ApplyInput(const InputState& recorded, LiveInput& input) {
  input.BeginFrame();
  input.SetJoystick(recorded.horizontal, recorded.vertical);
  input.SetPointerHeld(recorded.pointerHeld);
  for (size_t k = 0; k < kKeyCount; ++k)
    if (recorded.keysDown.test(k)) input.PressKey(static_cast<Key>(k));
}

// --- ScratchSave ---

ScratchSave::~ScratchSave() {
  // The error_code form reports file system errors without throwing, which matters in a
  // destructor; an empty folder_ means that there is nothing to remove.
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

bool ScratchSave::Make(const RecordingHeader& header, std::string& error) {
  if (!MakeTempFolder("cellblock-replay", folder_, error)) return false;
  path_ = folder_ + "/save.db";
  // A fresh run started without a save, so path_ only names the file and nothing is written there.
  if (header.fresh) return true;
  std::ofstream out(path_, std::ios::binary);
  out.write(header.save.data(), static_cast<std::streamsize>(header.save.size()));
  out.close();
  // Checked after close, because buffered bytes may fail only when they are flushed.
  if (!out) {
    error = "cannot write the recorded save to " + path_;
    return false;
  }
  return true;
}

bool CheckRecordedScene(const RecordingHeader& header, const std::string& scene,
                        std::string& error) {
  uint64_t now = 0;
  std::string why;
  if (!FileHash(scene, now, why)) {
    error = "the recorded scene " + scene + " is missing (it " + why +
            "); give --scene with where it is now";
    return false;
  }
  if (now != header.sceneHash) {
    error = "the scene " + scene + " has changed since the recording (recorded hash " +
            HashText(header.sceneHash) + ", now " + HashText(now) + ")";
    return false;
  }
  return true;
}

bool BeginRecording(Recorder& recorder, GameSession& session, const std::string& path,
                    const std::string& scene, int fps, bool fresh, std::string& error) {
  RecordingHeader header;
  header.program = std::string(ProgramVersion());
  header.seed = session.seed();
  header.fps = fps;
  header.scene = scene;
  header.fresh = fresh;
  if (!FileHash(scene, header.sceneHash, error)) {
    error = scene + ": the scene " + error;
    return false;
  }
  if ((!fresh && !SnapshotSave(session.store(), header.save, error)) ||
      !recorder.Open(path, header, error))
    return false;
  // Comes last, so a recording that failed to start does not leave the recorder registered with
  // the session.
  session.Provide<ClickListener>(&recorder);
  return true;
}

bool PrepareReplay(const std::string& path, const std::string& scene, bool partial, Replay& replay,
                   ScratchSave& scratch, std::string& sceneUsed, std::string& notes,
                   std::string& error) {
  if (!replay.Load(path, partial, error)) return false;
  const RecordingHeader& h = replay.header();
  sceneUsed = scene.empty() ? h.scene : scene;
  // Load puts the path into its own message; these two do not, so it is added for them.
  if (!CheckRecordedScene(h, sceneUsed, error) || !scratch.Make(h, error)) {
    error = path + ": " + error;
    return false;
  }
  notes.clear();
  if (!replay.warning().empty()) notes += replay.warning() + "\n";
  if (replay.hashes() == 0)
    notes += path + ": it holds no state hashes (recorded without --hash-every), so a replay " +
             "that goes another way cannot be told\n";
  if (h.program != ProgramVersion())
    notes += path + ": recorded by version " + h.program + ", this is " +
             std::string(ProgramVersion()) + "; it may not play the same\n";
  return true;
}

// --- SessionReplay ---

void SessionReplay::Drifted(uint64_t frame, const std::string& what) {
  // Only the first drift is kept, since later differences may just follow from it. From then on
  // Click, Restart and Hash return at once. The time is frame / fps: frame 90 at 60 fps gives
  // t=1.5.
  if (!drift_.empty()) return;
  std::string t;
  meta::AppendJsonNumber(static_cast<double>(frame) / replay_.header().fps, t);
  drift_ = "the replay drifted at frame " + std::to_string(frame) + " (t=" + t + "): " + what;
}

void SessionReplay::Click(uint64_t componentIndex) {
  if (!drift_.empty()) return;
  const std::vector<Component*>& all = session_.world().components();
  Component* c = componentIndex < all.size() ? all[componentIndex] : nullptr;
  // The recorded index means the same component only while the world lists them in the same order.
  // The type name is compared before the static_cast, which checks nothing itself.
  if (c == nullptr || c->TypeName() != Button::kTypeName) {
    Drifted(replay_.frame(), "the recorded click names component #" +
                                 std::to_string(componentIndex) + ", which is not a button here");
    return;
  }
  static_cast<Button*>(c)->Click();
}

void SessionReplay::Restart() {
  if (!drift_.empty()) return;
  const SceneLoad load = session_.Restart();
  if (!load.ok())
    Drifted(replay_.frame(), "the scene did not load again on restart: " + load.Message());
}

void SessionReplay::Hash(uint64_t frame, uint64_t hash) {
  if (!drift_.empty()) return;
  const uint64_t now = StateHash(session_.world(), session_.store());
  if (now != hash)
    Drifted(frame, "the state hash differs (recorded " + HashText(hash) + ", this replay " +
                       HashText(now) + ")");
}

}  // namespace cb
