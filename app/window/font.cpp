/*
 * Load turns a font file into coverage pixels and per-glyph metrics, and Layout turns text into
 * quads that refer to them. Layout breaks lines with LineEnd and measures them with LineWidth; all
 * three go through Decode and GlyphFor, so the measured and drawn widths agree. Metrics are stored
 * at the bake size and scaled by size / kBakePixels on use. Until a Load succeeds, LineWidth gives
 * 0 and Layout adds nothing.
 */
#include "app/window/font.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include <stb_truetype.h>

#include "platform/core/log.h"

namespace cb::window {

namespace {

constexpr uint32_t kFirstChar = 0x20;
constexpr uint32_t kLastChar = 0xFF;
constexpr int kWhitePatch = 4;  // [px], at the atlas's bottom right corner
// Packing gets rows 0 to 1015 of 1024, and stb_truetype clears the area it is given. The patch in
// rows 1020 to 1023 thus survives a Load, with four empty rows between it and the glyphs.
constexpr int kPackHeight = kAtlasSize - 2 * kWhitePatch;

// One character of UTF-8 from text[i], advancing i; a malformed sequence reads as '?' and skips
// one byte, so bad text never stalls or overruns.
uint32_t Decode(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // The lead byte gives the number of continuation bytes; -1 marks a byte that cannot start a
  // character.
  const int extra = b0 >= 0xF8 ? -1 : b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
    ++i;
    return '?';
  }
  // The mask keeps the lead byte's payload. For C3 A9, extra is 1, the mask is 1F and cp starts as
  // 3; adding the low six bits 29 gives E9.
  uint32_t cp = b0 & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const uint8_t b = byte(i + static_cast<size_t>(k));
    if ((b & 0xC0) != 0x80) {
      ++i;
      return '?';
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

}  // namespace

std::string FindFontFile(std::string_view xdgDataDirs) {
  std::string_view dirs = xdgDataDirs.empty() ? kDefaultDataDirs : xdgDataDirs;
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || dir.front() != '/') continue;
    std::string path(dir);
    if (path.back() != '/') path += '/';
    path += kFontFile;
    // With an error code, an entry that cannot be examined counts as no match instead of throwing,
    // and the search goes on.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

FontAtlas::FontAtlas() : pixels_(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0) {
  for (int y = kAtlasSize - kWhitePatch; y < kAtlasSize; ++y)
    for (int x = kAtlasSize - kWhitePatch; x < kAtlasSize; ++x)
      pixels_[static_cast<size_t>(y) * kAtlasSize + static_cast<size_t>(x)] = 255;
}

glm::vec2 FontAtlas::whiteUv() const {
  // Two pixels in from the corner, (1024 - 2) / 1024, so a filtered sample at the atlas's own size
  // blends white with white only.
  const float c = (static_cast<float>(kAtlasSize) - kWhitePatch / 2.0f) / kAtlasSize;
  return {c, c};
}

bool FontAtlas::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  // Files under 12 bytes are refused before stb_truetype reads their header.
  const int offset = data.size() >= 12 ? stbtt_GetFontOffsetForIndex(data.data(), 0) : -1;
  if (offset < 0 || stbtt_InitFont(&info, data.data(), offset) == 0) {
    error = path + " is not a TrueType font";
    return false;
  }
  // One entry per character from 0x20 to 0xFF, 224 in all; GlyphFor relies on this order when it
  // subtracts kFirstChar.
  std::vector<stbtt_packedchar> packed(kLastChar - kFirstChar + 1);
  stbtt_pack_context pack;
  if (stbtt_PackBegin(&pack, pixels_.data(), kAtlasSize, kPackHeight, kAtlasSize, 1, nullptr) ==
      0) {
    error = "cannot pack " + path;
    return false;
  }
  const int ok = stbtt_PackFontRange(&pack, data.data(), 0, kBakePixels, kFirstChar,
                                     static_cast<int>(packed.size()), packed.data());
  stbtt_PackEnd(&pack);
  if (ok == 0) {
    error = path + ": the glyphs do not fit the atlas";
    return false;
  }
  glyphs_.clear();
  for (const stbtt_packedchar& p : packed)
    glyphs_.push_back({p.x0, p.y0, p.x1, p.y1, p.xoff, p.yoff, p.xoff2, p.yoff2, p.xadvance});
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float k = stbtt_ScaleForPixelHeight(&info, kBakePixels);
  ascent_ = static_cast<float>(ascent) * k;
  // stb_truetype reports descent as a negative number below the baseline, so subtracting it adds
  // to the height.
  lineHeight_ = static_cast<float>(ascent - descent + gap) * k;
  loaded_ = true;
  return true;
}

const FontAtlas::Glyph& FontAtlas::GlyphFor(uint32_t codepoint) const {
  // Control characters such as tab also end up here. The lookup needs a loaded font, which
  // LineWidth and Layout check before any glyph is asked for.
  if (codepoint < kFirstChar || codepoint > kLastChar) codepoint = '?';
  return glyphs_[codepoint - kFirstChar];
}

float FontAtlas::LineWidth(std::string_view text, float size) const {
  if (!loaded_) return 0.0f;
  float width = 0.0f;
  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = Decode(text, i);
    if (cp == '\n') break;
    width += GlyphFor(cp).advance;
  }
  return width * size / kBakePixels;
}

size_t FontAtlas::LineEnd(std::string_view text, float size, float width, size_t& next) const {
  const float k = size / kBakePixels;
  float w = 0.0f;
  size_t lastSpace = std::string_view::npos;
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const uint32_t cp = Decode(text, i);
    if (cp == '\n') {
      next = i;
      return start;
    }
    if (cp == ' ') lastSpace = start;
    w += GlyphFor(cp).advance * k;
    // A space may overhang the width; the next visible character triggers the break. With advances
    // of 10 and width 35, "ab cd" reaches 40 at 'c', returns 2 and sets next to 3, so the space is
    // dropped. Without an earlier space the line runs on.
    if (w > width && cp != ' ' && lastSpace != std::string_view::npos) {
      next = lastSpace + 1;
      return lastSpace;
    }
  }
  next = text.size();
  return text.size();
}

void FontAtlas::Layout(std::string_view text, float size, TextAlign align, glm::vec2 rectMin,
                       glm::vec2 rectMax, std::vector<GlyphQuad>& out) const {
  // Written as a negation so that a NaN size is turned away too.
  if (!loaded_ || text.empty() || !(size > 0.0f)) return;
  const float k = size / kBakePixels;
  // A rectangle without positive width gives no limit, so lines break only at newlines.
  const float width =
      rectMax.x - rectMin.x > 0.0f ? rectMax.x - rectMin.x : std::numeric_limits<float>::infinity();
  int lines = 1;
  // Lines are counted first because the block's top depends on their number. Both passes stop once
  // at reaches the end, so a trailing newline adds no line in either.
  for (size_t at = 0;;) {
    size_t next = 0;
    LineEnd(text.substr(at), size, width, next);
    at += next;
    if (at >= text.size()) break;
    ++lines;
  }
  // Window y points up. Two lines of 20 in a rectangle from 0 to 100 put the top at 70, and the
  // baseline lies one ascent below it.
  const float blockTop = (rectMin.y + rectMax.y) * 0.5f + lines * lineHeight_ * k * 0.5f;
  float baseline = blockTop - ascent_ * k;
  const float inv = 1.0f / kAtlasSize;
  for (size_t at = 0; at < text.size();) {
    size_t next = 0;
    const std::string_view rest = text.substr(at);
    const size_t end = LineEnd(rest, size, width, next);
    const std::string_view line = rest.substr(0, end);
    const float lineWidth = LineWidth(line, size);
    float pen = align == TextAlign::Left    ? rectMin.x
                : align == TextAlign::Right ? rectMax.x - lineWidth
                                            : (rectMin.x + rectMax.x - lineWidth) * 0.5f;
    for (size_t i = 0; i < line.size();) {
      const Glyph& g = GlyphFor(Decode(line, i));
      // A glyph without pixels, such as a space, needs no quad but still moves the pen.
      if (g.x1 > g.x0) {
        // Glyph offsets grow downwards and window y upwards, so the quad's lower edge comes from
        // yoff2 and pairs with the atlas's y1.
        out.push_back({{pen + g.xoff * k, baseline - g.yoff2 * k},
                       {pen + g.xoff2 * k, baseline - g.yoff * k},
                       {g.x0 * inv, g.y1 * inv},
                       {g.x1 * inv, g.y0 * inv}});
      }
      pen += g.advance * k;
    }
    baseline -= lineHeight_ * k;
    at += next;
  }
}

void LoadHudFont(FontAtlas& font) {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  // An unset variable becomes an empty string, which FindFontFile reads as the default
  // directories.
  const std::string path = FindFontFile(dirs != nullptr ? dirs : "");
  std::string error;
  if (path.empty())
    Logf("window: no font ({} in the XDG data dirs); labels are not drawn", kFontFile);
  else if (!font.Load(path, error))
    Logf("window: {}; labels are not drawn", error);
}

}  // namespace cb::window
