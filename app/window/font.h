// The HUD's font: found at run time in the XDG data directories, baked once into an atlas.
//
// The atlas is one channel (coverage), kAtlasSize square, holding Latin-1 (U+0020..U+00FF) baked
// at kBakePixels and drawn scaled to each Label's size; other characters draw as '?'. A solid
// white patch in its corner lets untextured HUD shapes share the same texture and draw call.
// Text is UTF-8; lines break at '\n' and, when a word would cross the rectangle's width, before
// that word. Laying out text allocates nothing once the glyph buffer has grown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/ui_elements.h"

namespace cb::window {

inline constexpr int kAtlasSize = 1024;
inline constexpr float kBakePixels = 64.0f;
inline constexpr std::string_view kFontFile = "fonts/truetype/dejavu/DejaVuSans.ttf";
// The XDG base-directory default for $XDG_DATA_DIRS.
inline constexpr std::string_view kDefaultDataDirs = "/usr/local/share:/usr/share";

// The first "<dir>/fonts/truetype/dejavu/DejaVuSans.ttf" that exists, over the ':'-separated
// `xdgDataDirs` (empty: the XDG default); empty when none does. Relative entries are skipped, as
// the XDG rules ask.
std::string FindFontFile(std::string_view xdgDataDirs);

class FontAtlas;
// Loads the HUD's font from the XDG data dirs into `font`; without one, says so in the log (labels
// are then not drawn).
void LoadHudFont(FontAtlas& font);

struct GlyphQuad {
  glm::vec2 min, max;      // window pixels, origin bottom left
  glm::vec2 uvMin, uvMax;  // in the atlas (v down)
};

class FontAtlas {
 public:
  FontAtlas();
  // Bakes the font file; false (and the atlas keeps only its white patch) when the file cannot be
  // read or is not a font. `error` says why.
  bool Load(const std::string& path, std::string& error);
  bool loaded() const { return loaded_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }  // kAtlasSize², row 0 on top
  glm::vec2 whiteUv() const;                                      // the centre of the white patch

  // Width of `text` at `size` pixels (up to its first newline).
  float LineWidth(std::string_view text, float size) const;
  // Appends the glyphs of `text` at `size` window pixels, aligned in `rect` (lines centred
  // vertically as a block). `rect` is {min, max} in window pixels.
  void Layout(std::string_view text, float size, TextAlign align, glm::vec2 rectMin,
              glm::vec2 rectMax, std::vector<GlyphQuad>& out) const;

 private:
  struct Glyph {
    uint16_t x0, y0, x1, y1;  // in the atlas
    float xoff, yoff, xoff2, yoff2, advance;
  };
  const Glyph& GlyphFor(uint32_t codepoint) const;
  // Where the line starting at `text` ends so that it fits `width` (a word longer than the width
  // stays whole); sets `next` to where the following line starts.
  size_t LineEnd(std::string_view text, float size, float width, size_t& next) const;

  std::vector<uint8_t> pixels_;
  std::vector<Glyph> glyphs_;  // U+0020..U+00FF
  float ascent_ = 0.0f;        // at kBakePixels
  float lineHeight_ = kBakePixels;
  bool loaded_ = false;
};

}  // namespace cb::window
