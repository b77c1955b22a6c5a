#include "platform/session/recording.h"

#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/world.h"
#include "platform/session/game_session.h"
#include "platform/session/state_hash.h"
#include "platform/store/settings_store.h"

#ifndef CB_VERSION
#define CB_VERSION "unknown"
#endif

namespace cb {

namespace {

constexpr char kMagic[8] = {'C', 'B', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint32_t kMaxBlock = 64u * 1024 * 1024;
constexpr uint64_t kMaxRun = uint64_t{1} << 40;

// Record tags. The numbers are the file's; they must not change.
enum Tag : uint8_t {
  kSame = 0x01,     // varint n: n frames with the input of the frame before and no keys
  kInput = 0x02,    // u8 flags (1 stick: two floats follow; 2 pointer held; 4 keys: u8 n + n keys)
  kClick = 0x10,    // varint: the button's index among the world's components
  kPointer = 0x11,  // u8 down, float x, float y
  kStep = 0x12,     // varint length, text
  kRestart = 0x13,  //
  kHash = 0x20,     // varint frame, u64 hash
  kEnd = 0x7f,      // varint frames
};
constexpr uint8_t kFlagStick = 1, kFlagPointer = 2, kFlagKeys = 4;

void AppendU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void AppendU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void AppendVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}
void AppendText(std::string& out, std::string_view s) {
  AppendVarint(out, s.size());
  out.append(s);
}

// Bounds-checked reading of the file's numbers; every read is false once past the end.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t pos() const { return pos_; }
  size_t left() const { return size_ - pos_; }
  bool Byte(uint8_t& v) {
    if (left() < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool U32(uint32_t& v) {
    if (left() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_++]) << (8 * i);
    return true;
  }
  bool U64(uint64_t& v) {
    if (left() < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(data_[pos_++]) << (8 * i);
    return true;
  }
  bool Varint(uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t b = 0;
      if (!Byte(b)) return false;
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  bool Float(float& v) {
    uint32_t bits = 0;
    if (!U32(bits)) return false;
    std::memcpy(&v, &bits, sizeof v);
    return true;
  }
  bool Text(std::string& s) {
    uint64_t n = 0;
    if (!Varint(n) || n > left()) return false;
    s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }
  bool View(std::string_view& s) {
    uint64_t n = 0;
    if (!Varint(n) || n > left()) return false;
    s = {reinterpret_cast<const char*>(data_ + pos_), n};
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A new, empty folder in the system's temporary place.
bool MakeTempFolder(const char* prefix, std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno);
    return false;
  }
  folder = pattern;
  return true;
}

}  // namespace

std::string_view ProgramVersion() {
  return CB_VERSION;
}

uint64_t ContentHash(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string HashText(uint64_t hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) s[static_cast<size_t>(i)] = kDigits[hash & 0xf];
  return s;
}

bool FileHash(const std::string& path, uint64_t& hash, std::string& error) {
  std::string bytes;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || !ReadFile(path, bytes)) {
    error = "cannot be read";
    return false;
  }
  hash = ContentHash(bytes);
  return true;
}

bool SnapshotSave(SettingsStore& store, std::string& bytes, std::string& error) {
  std::string folder;
  if (!MakeTempFolder("cellblock-snapshot", folder, error)) return false;
  const std::string copy = folder + "/save.db";
  SqlStatement vacuum = store.database().Prepare("VACUUM INTO ?1");
  bool ok = vacuum.valid() && (vacuum.BindText(1, copy), vacuum.Run());
  if (!ok)
    error = "cannot copy the save " + store.path() + ": " +
            std::string(store.database().ErrorMessage());
  else if (!ReadFile(copy, bytes)) {
    error = "cannot read the copy of the save " + store.path();
    ok = false;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return ok;
}

// --- Recorder ---

Recorder::~Recorder() {
  std::string ignored;
  if (file_ != nullptr) Close(ignored);
}

bool Recorder::Open(const std::string& path, const RecordingHeader& header, std::string& error) {
  if (file_ != nullptr) Close(error);
  error.clear();
  error_.clear();
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = path + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  std::string payload;
  AppendText(payload, header.program);
  AppendU64(payload, header.seed);
  AppendU32(payload, static_cast<uint32_t>(header.fps));
  AppendText(payload, header.scene);
  AppendU64(payload, header.sceneHash);
  payload.push_back(header.fresh ? 1 : 0);
  AppendText(payload, header.fresh ? std::string_view() : header.save);
  std::string head(kMagic, sizeof kMagic);
  AppendU32(head, kRecordingFormat);
  AppendU32(head, static_cast<uint32_t>(payload.size()));
  head += payload;
  AppendU64(head, ContentHash(payload));
  if (std::fwrite(head.data(), 1, head.size(), file_) != head.size() || std::fflush(file_) != 0) {
    error = path + ": cannot be written: " + std::strerror(errno);
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  used_ = 0;
  last_ = InputState();
  run_ = 0;
  frames_ = 0;
  framesPerBlock_ = std::max(header.fps, 1);
  framesInBlock_ = 0;
  return true;
}

void Recorder::Failed(const char* what) {
  if (error_.empty()) error_ = path_ + ": " + what + ": " + std::strerror(errno);
}

void Recorder::WriteBlock(const uint8_t* data, size_t size) {
  if (file_ == nullptr || size == 0 || !error_.empty()) return;
  uint8_t head[4];
  for (int i = 0; i < 4; ++i) head[i] = static_cast<uint8_t>((size >> (8 * i)) & 0xff);
  const uint64_t sum = ContentHash({reinterpret_cast<const char*>(data), size});
  uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<uint8_t>((sum >> (8 * i)) & 0xff);
  if (std::fwrite(head, 1, 4, file_) != 4 || std::fwrite(data, 1, size, file_) != size ||
      std::fwrite(tail, 1, 8, file_) != 8 || std::fflush(file_) != 0)
    Failed("cannot be written");
}

void Recorder::Reserve(size_t bytes) {
  if (used_ + bytes <= buffer_.size()) return;
  WriteBlock(buffer_.data(), used_);
  used_ = 0;
}

void Recorder::PutVarint(uint64_t value) {
  while (value >= 0x80) {
    Put(static_cast<uint8_t>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  Put(static_cast<uint8_t>(value));
}

void Recorder::PutU64(uint64_t value) {
  for (int i = 0; i < 8; ++i) Put(static_cast<uint8_t>((value >> (8 * i)) & 0xff));
}

void Recorder::PutFloat(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) Put(static_cast<uint8_t>((bits >> (8 * i)) & 0xff));
}

void Recorder::EndRun() {
  if (run_ == 0) return;
  Reserve(11);
  Put(kSame);
  PutVarint(run_);
  run_ = 0;
}

void Recorder::Clicked(Button& button) {
  if (file_ == nullptr) return;
  const std::vector<Component*>& all = button.world().components();
  const auto at = std::find(all.begin(), all.end(), static_cast<Component*>(&button));
  if (at == all.end()) return;
  EndRun();
  Reserve(11);
  Put(kClick);
  PutVarint(static_cast<uint64_t>(at - all.begin()));
}

void Recorder::Pointer(bool down, glm::vec2 at) {
  if (file_ == nullptr) return;
  EndRun();
  Reserve(10);
  Put(kPointer);
  Put(down ? 1 : 0);
  PutFloat(at.x);
  PutFloat(at.y);
}

void Recorder::Restart() {
  if (file_ == nullptr) return;
  EndRun();
  Reserve(1);
  Put(kRestart);
}

void Recorder::ScriptStep(std::string_view text) {
  if (file_ == nullptr) return;
  EndRun();
  if (text.size() + 11 <= buffer_.size()) {
    Reserve(text.size() + 11);
    Put(kStep);
    PutVarint(text.size());
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
    return;
  }
  // Longer than a block: a block of its own.
  Reserve(buffer_.size());
  std::string record(1, static_cast<char>(kStep));
  AppendText(record, text);
  WriteBlock(reinterpret_cast<const uint8_t*>(record.data()), record.size());
}

void Recorder::Hash(uint64_t frame, uint64_t hash) {
  if (file_ == nullptr) return;
  EndRun();
  Reserve(19);
  Put(kHash);
  PutVarint(frame);
  PutU64(hash);
}

void Recorder::Frame(const InputState& input) {
  if (file_ == nullptr) return;
  ++frames_;
  const bool stickSame =
      SameBits(input.horizontal, last_.horizontal) && SameBits(input.vertical, last_.vertical);
  if (stickSame && input.pointerHeld == last_.pointerHeld && input.keysDown.none() &&
      run_ < kMaxRun) {
    ++run_;
  } else {
    EndRun();
    Reserve(3 + 8 + kKeyCount);
    Put(kInput);
    const size_t flagsAt = used_;
    Put(0);
    uint8_t flags = input.pointerHeld ? kFlagPointer : 0;
    if (!stickSame) {
      flags |= kFlagStick;
      PutFloat(input.horizontal);
      PutFloat(input.vertical);
    }
    if (input.keysDown.any()) {
      flags |= kFlagKeys;
      Put(static_cast<uint8_t>(input.keysDown.count()));
      for (size_t k = 0; k < kKeyCount; ++k)
        if (input.keysDown.test(k)) Put(static_cast<uint8_t>(k));
    }
    buffer_[flagsAt] = flags;
    last_.horizontal = input.horizontal;
    last_.vertical = input.vertical;
    last_.pointerHeld = input.pointerHeld;
  }
  if (++framesInBlock_ >= framesPerBlock_) Flush();
}

void Recorder::Flush() {
  if (file_ == nullptr) return;
  EndRun();
  WriteBlock(buffer_.data(), used_);
  used_ = 0;
  framesInBlock_ = 0;
}

bool Recorder::Close(std::string& error) {
  if (file_ == nullptr) {
    error = error_;
    return error_.empty();
  }
  EndRun();
  Reserve(11);
  Put(kEnd);
  PutVarint(frames_);
  Flush();
  if (std::fclose(file_) != 0) Failed("cannot be closed");
  file_ = nullptr;
  error = error_;
  return error_.empty();
}

// --- Replay ---

bool Replay::Load(const std::string& path, bool allowCut, std::string& error) {
  path_ = path;
  header_ = RecordingHeader();
  stream_.clear();
  warning_.clear();
  pos_ = 0;
  frame_ = frames_ = run_ = 0;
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
  pos_ = 0;
  frame_ = 0;
  run_ = 0;
  last_ = InputState();
  return true;
}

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
        run_ = n - 1;
        ++frame_;
        input = last_;
        frame = true;
      }
      break;
    }
    case kInput: {
      uint8_t flags = 0;
      if (!r.Byte(flags) || (flags & ~(kFlagStick | kFlagPointer | kFlagKeys)) != 0)
        return bad("a frame with unknown flags");
      InputState next = last_;
      next.pointerHeld = (flags & kFlagPointer) != 0;
      if ((flags & kFlagStick) != 0 && (!r.Float(next.horizontal) || !r.Float(next.vertical)))
        return bad("a frame cut short");
      if (!std::isfinite(next.horizontal) || !std::isfinite(next.vertical) ||
          std::fabs(next.horizontal) > 1.0f || std::fabs(next.vertical) > 1.0f)
        return bad("a stick deflection out of range");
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
      if (events != nullptr) events->Hash(at, hash);
      break;
    }
    case kEnd: {
      uint64_t n = 0;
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
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

bool ScratchSave::Make(const RecordingHeader& header, std::string& error) {
  if (!MakeTempFolder("cellblock-replay", folder_, error)) return false;
  path_ = folder_ + "/save.db";
  if (header.fresh) return true;
  std::ofstream out(path_, std::ios::binary);
  out.write(header.save.data(), static_cast<std::streamsize>(header.save.size()));
  out.close();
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
  session.Provide<ClickListener>(&recorder);
  return true;
}

bool PrepareReplay(const std::string& path, const std::string& scene, bool partial, Replay& replay,
                   ScratchSave& scratch, std::string& sceneUsed, std::string& notes,
                   std::string& error) {
  if (!replay.Load(path, partial, error)) return false;
  const RecordingHeader& h = replay.header();
  sceneUsed = scene.empty() ? h.scene : scene;
  if (!CheckRecordedScene(h, sceneUsed, error) || !scratch.Make(h, error)) {
    error = path + ": " + error;
    return false;
  }
  notes.clear();
  if (!replay.warning().empty()) notes += replay.warning() + "\n";
  if (h.program != ProgramVersion())
    notes += path + ": recorded by version " + h.program + ", this is " +
             std::string(ProgramVersion()) + "; it may not play the same\n";
  return true;
}

// --- SessionReplay ---

void SessionReplay::Drifted(uint64_t frame, const std::string& what) {
  if (!drift_.empty()) return;
  std::string t;
  meta::AppendJsonNumber(static_cast<double>(frame) / replay_.header().fps, t);
  drift_ = "the replay drifted at frame " + std::to_string(frame) + " (t=" + t + "): " + what;
}

void SessionReplay::Click(uint64_t componentIndex) {
  if (!drift_.empty()) return;
  const std::vector<Component*>& all = session_.world().components();
  Component* c = componentIndex < all.size() ? all[componentIndex] : nullptr;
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
