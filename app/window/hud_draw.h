// The HUD as triangles: images (with their fill), label glyphs and the held joystick, in the
// layout's order, ready for one draw call with the font atlas bound.
//
// Looks: a whole image is a panel with rounded corners, and a large, mostly opaque one throws a
// soft shadow below it. An image with a sprite ("cash", "coal", "gem") is drawn as that picture.
// A button held under the pointer is drawn darker and sunk a little; one that cannot be clicked
// (bought, hired) is muted with a tick in its corner; a button that is switched off is greyed.
// A label beside a sprite is a counter: when its text changes it pops (grows and settles back
// over kPopSeconds). World labels covered by a panel are left out, far ones faded (hud_layout.h).
//
// Untextured shapes sample the atlas's white patch, so everything shares one texture. Vertex
// positions are window pixels (origin bottom left). Allocates nothing once its buffers have grown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/ref.h"

#include "app/window/hud_layout.h"
#include "platform/ui/ui_elements.h"

namespace cb::window {

class Controls;
class FontAtlas;
struct GlyphQuad;

struct HudVertex {
  glm::vec2 position;
  glm::vec2 uv;
  glm::vec4 color;
};

// The outline of an image of `rect` filled to `amount` (clamped 0..1) by `method`, as a convex
// fan: the first point is the fan's centre for Radial, a corner otherwise. Empty when nothing
// shows. Radial sweeps clockwise from the top, around the centre of the rectangle.
void FillOutline(const ScreenRect& rect, FillMethod method, float amount,
                 std::vector<glm::vec2>& out);

// The outline of `rect` with corners rounded by `radius` (clamped to half the shorter side), as a
// convex polygon counter-clockwise from the bottom-left corner's arc.
void RoundedOutline(const ScreenRect& rect, float radius, std::vector<glm::vec2>& out);

inline constexpr float kPopSeconds = 0.3f;

class HudBatch {
 public:
  // `dt` is the real time since the last build [s] (counter pops run on it).
  void Build(const HudLayout& hud, const FontAtlas& font, const Controls& controls,
             float dt = 0.0f);
  // In place of the HUD: a card with `text` in the middle of a `window` of that size, over a
  // plain sky, for a frame with nothing to show yet.
  void BuildCard(const FontAtlas& font, glm::vec2 window, std::string_view text);
  const std::vector<HudVertex>& vertices() const { return vertices_; }

 private:
  void Fan(const std::vector<glm::vec2>& points, glm::vec2 uv, const glm::vec4& color);
  void Disc(glm::vec2 centre, float radius, glm::vec2 uv, const glm::vec4& color);
  void Panel(const ScreenRect& rect, float radius, const glm::vec4& color, bool shadow);
  void Sprite(std::string_view sprite, const ScreenRect& rect, const glm::vec4& color,
              const FontAtlas& font);
  void Text(const Label& label, const HudItem& item, float alpha, const FontAtlas& font);
  // How much larger a counter label draws now (1: not popping), after noting its text.
  float Pop(Label& label, float dt);

  struct Counter {
    Ref<Label> label;
    std::string text;
    float left = 0.0f;  // of the pop [s]
  };
  std::vector<HudVertex> vertices_;
  std::vector<glm::vec2> outline_, outer_;
  std::vector<GlyphQuad> glyphs_;
  Counter counters_[4];
  glm::vec2 white_{0.0f};  // the atlas's white patch
};

}  // namespace cb::window
