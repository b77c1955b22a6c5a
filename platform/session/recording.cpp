// Writing recordings, the hashes they name things by and the save's copy (see recording.h).
#include "platform/session/recording.h"

#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/world.h"
#include "platform/session/recording_format.h"
#include "platform/store/settings_store.h"

#ifndef CB_VERSION
#define CB_VERSION "unknown"
#endif

namespace cb {

namespace recording {

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A read error ends the iterators just as the end of the file does; bad() tells the two apart.
  return !in.bad();
}

bool MakeTempFolder(const char* prefix, std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so pattern names the real folder afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno);
    return false;
  }
  folder = pattern;
  return true;
}

}  // namespace recording

using namespace recording;

namespace {

// Compares bits, not values: 0.0 and -0.0 differ, while a NaN matches the same NaN. A frame thus
// joins a run only if repeating the old stick values reproduces it exactly.
bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

std::string_view ProgramVersion() {
  return CB_VERSION;
}

uint64_t ContentHash(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    // Without the cast, a byte such as 0xff would widen to all ones where char is signed and
    // change the upper 56 bits too.
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string HashText(uint64_t hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  // Fills from the right, so leading zeros stay: 0x2f gives fourteen zeros, then "2f".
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
  // SQLite writes the copy from its own view of the database, so changes still in the journal are
  // in it. It refuses a target that already has content, hence the new folder.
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
  // The first frame is compared with a default input, so one that matches it starts a run without
  // any kInput record before it.
  last_ = InputState();
  run_ = 0;
  frames_ = 0;
  framesPerBlock_ = std::max(header.fps, 1);
  framesInBlock_ = 0;
  return true;
}

void Recorder::Failed(const char* what) {
  // The first failure is kept, later ones are dropped. Call this straight after the failing call,
  // while errno is still its own.
  if (error_.empty()) error_ = path_ + ": " + what + ": " + std::strerror(errno);
}

void Recorder::WriteBlock(const uint8_t* data, size_t size) {
  // After a failure nothing more is written, so no block follows a torn one; the callers still
  // empty the buffer, and those records are lost.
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
  // Put checks no bounds, so each record reserves its largest size before its first byte; that
  // also keeps it within one block. With 16380 bytes used, asking for 11 passes 16384, so the
  // 16380 go out first.
  if (used_ + bytes <= buffer_.size()) return;
  WriteBlock(buffer_.data(), used_);
  used_ = 0;
}

void Recorder::PutVarint(uint64_t value) {
  // Seven bits a byte, lowest first, the top bit meaning more follow: 300 becomes 0xac 0x02. A
  // 64-bit value takes at most ten bytes, so tag and number need 11.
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
  // Every other record calls this first; otherwise the frames still being counted would land after
  // an event that came later.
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
  // A button outside the world's list has no index to replay by; it is left out and the run goes
  // on.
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
  // Tag and longest length take 11 bytes, so a text of up to 16373 bytes goes through the buffer.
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
  // The Reserve above asked for the whole buffer, which wrote out any earlier records, so the
  // order in the file holds.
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
  // Keys are compared with none, not with the last frame, because a repeated frame is one without
  // keys. Sixty such frames cost two bytes: kSame and 60.
  if (stickSame && input.pointerHeld == last_.pointerHeld && input.keysDown.none() &&
      run_ < kMaxRun) {
    ++run_;
  } else {
    EndRun();
    Reserve(3 + 8 + kKeyCount);
    Put(kInput);
    // The flags are known only after the optional parts, so their place is filled in later. The
    // index stays valid because the Reserve above covered the largest record and nothing is
    // written out in between.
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
  // Frames inside a run count too, so a player standing still also gets a block on time.
  if (++framesInBlock_ >= framesPerBlock_) Flush();
}

void Recorder::Flush() {
  if (file_ == nullptr) return;
  // A pending run lives only in run_, not in the buffer, and would be missing from the block.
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
  // fclose may be the first to report a failed write, so it is checked before the result is given.
  if (std::fclose(file_) != 0) Failed("cannot be closed");
  file_ = nullptr;
  error = error_;
  return error_.empty();
}

}  // namespace cb
