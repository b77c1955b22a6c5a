#include "app/window/hud_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/window/controls.h"
#include "app/window/font.h"
#include "platform/ui/ui.h"

namespace cb::window {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Where the ray from the centre at `angle` [radians, 0 = +x, counter-clockwise] leaves the rect.
glm::vec2 RayToEdge(glm::vec2 centre, glm::vec2 half, float angle) {
  const glm::vec2 d(std::cos(angle), std::sin(angle));
  const float tx = std::abs(d.x) > 1e-7f ? half.x / std::abs(d.x) : INFINITY;
  const float ty = std::abs(d.y) > 1e-7f ? half.y / std::abs(d.y) : INFINITY;
  return centre + d * std::min(tx, ty);
}

void RadialOutline(const ScreenRect& rect, float amount, std::vector<glm::vec2>& out) {
  const glm::vec2 c = (rect.min + rect.max) * 0.5f;
  const glm::vec2 half = rect.size() * 0.5f;
  const float sweep = amount * kTwoPi;
  const float top = kTwoPi / 4;
  const float a = std::atan2(half.y, half.x);
  // Corners by how far clockwise from the top they lie: top right, bottom right, bottom left,
  // top left.
  const float corners[4] = {top - a, top + a, 3 * top - a, 3 * top + a};
  const glm::vec2 points[4] = {
      rect.max, {rect.max.x, rect.min.y}, rect.min, {rect.min.x, rect.max.y}};
  out.push_back(c);
  out.push_back(RayToEdge(c, half, top));
  for (int i = 0; i < 4; ++i)
    if (corners[i] < sweep) out.push_back(points[i]);
  out.push_back(RayToEdge(c, half, top - sweep));
}

}  // namespace

void FillOutline(const ScreenRect& rect, FillMethod method, float amount,
                 std::vector<glm::vec2>& out) {
  out.clear();
  amount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
  if (method != FillMethod::None && amount <= 0.0f) return;
  ScreenRect r = rect;
  switch (method) {
    case FillMethod::Radial:
      if (amount < 1.0f) return RadialOutline(rect, amount, out);
      break;
    case FillMethod::Horizontal:
      r.max.x = r.min.x + rect.size().x * amount;
      break;
    case FillMethod::Vertical:
      r.max.y = r.min.y + rect.size().y * amount;
      break;
    case FillMethod::None:
      break;
  }
  out.insert(out.end(), {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}});
}

void HudBatch::Fan(const std::vector<glm::vec2>& points, glm::vec2 uv, const glm::vec4& color) {
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    vertices_.push_back({points[0], uv, color});
    vertices_.push_back({points[i], uv, color});
    vertices_.push_back({points[i + 1], uv, color});
  }
}

void HudBatch::Disc(glm::vec2 centre, float radius, glm::vec2 uv, const glm::vec4& color) {
  constexpr int kSides = 40;
  outline_.clear();
  for (int i = 0; i < kSides; ++i) {
    const float a = kTwoPi * static_cast<float>(i) / kSides;
    outline_.push_back(centre + radius * glm::vec2(std::cos(a), std::sin(a)));
  }
  Fan(outline_, uv, color);
}

void HudBatch::Build(const HudLayout& hud, const FontAtlas& font, const Controls& controls) {
  vertices_.clear();
  const glm::vec2 white = font.whiteUv();
  for (const HudItem& item : hud.items()) {
    if (const Image* image = item.object->GetComponent<Image>();
        image && image->isActiveAndEnabled()) {
      FillOutline(item.rect, image->fillMethod, image->visibleFill(), outline_);
      Fan(outline_, white, image->color);
    }
    const Label* label = item.object->GetComponent<Label>();
    if (label == nullptr || !label->isActiveAndEnabled() || !font.loaded()) continue;
    glyphs_.clear();
    font.Layout(label->text, label->size * item.scale.y, label->align, item.rect.min, item.rect.max,
                glyphs_);
    for (const GlyphQuad& g : glyphs_) {
      const HudVertex a{g.min, g.uvMin, label->color};
      const HudVertex b{{g.max.x, g.min.y}, {g.uvMax.x, g.uvMin.y}, label->color};
      const HudVertex c{g.max, g.uvMax, label->color};
      const HudVertex d{{g.min.x, g.max.y}, {g.uvMin.x, g.uvMax.y}, label->color};
      vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
    }
  }
  if (!controls.stickHeld()) return;
  const float r = controls.stickRadius();
  Disc(controls.stickOrigin(), r, white, {1.0f, 1.0f, 1.0f, 0.25f});
  Disc(controls.stickOrigin() + controls.Deflection() * r, r * 0.45f, white,
       {1.0f, 1.0f, 1.0f, 0.6f});
}

}  // namespace cb::window
