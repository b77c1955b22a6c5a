// The recording file's layout, shared by the writer (recording.cpp) and the reader (replay.cpp).
// Not for anyone else: recording.h is the interface.
//
// "CBREPLAY", u32 format, u32 header length, the header (text program, u64 seed, u32 fps, text
// scene, u64 scene hash, u8 fresh, text save), u64 header checksum; then blocks: u32 length, the
// records, u64 checksum. Numbers are little-endian; texts are a varint length and the bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cb::recording {

inline constexpr char kMagic[8] = {'C', 'B', 'R', 'E', 'P', 'L', 'A', 'Y'};
inline constexpr uint32_t kMaxBlock = 64u * 1024 * 1024;
inline constexpr uint64_t kMaxRun = uint64_t{1} << 40;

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
inline constexpr uint8_t kFlagStick = 1, kFlagPointer = 2, kFlagKeys = 4;

inline void AppendU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
inline void AppendU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
inline void AppendVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}
inline void AppendText(std::string& out, std::string_view s) {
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
    s = {reinterpret_cast<const char*>(data_ + pos_), static_cast<size_t>(n)};
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The whole file into `bytes`; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes);
// A new, empty folder in the system's temporary place.
bool MakeTempFolder(const char* prefix, std::string& folder, std::string& error);

}  // namespace cb::recording
