// The HUD as triangles: images (with their fill), label glyphs and the held joystick, in the
// layout's order, ready for one draw call with the font atlas bound.
//
// Untextured shapes sample the atlas's white patch, so everything shares one texture. Vertex
// positions are window pixels (origin bottom left). Allocates nothing once its buffers have grown.
#pragma once

#include <vector>

#include <glm/glm.hpp>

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

class HudBatch {
 public:
  void Build(const HudLayout& hud, const FontAtlas& font, const Controls& controls);
  const std::vector<HudVertex>& vertices() const { return vertices_; }

 private:
  void Fan(const std::vector<glm::vec2>& points, glm::vec2 uv, const glm::vec4& color);
  void Disc(glm::vec2 centre, float radius, glm::vec2 uv, const glm::vec4& color);

  std::vector<HudVertex> vertices_;
  std::vector<glm::vec2> outline_;
  std::vector<GlyphQuad> glyphs_;
};

}  // namespace cb::window
