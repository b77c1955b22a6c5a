/*
 * Turns the placed HUD items into one list of coloured triangles. Build walks the items in layout
 * order and draws each one's image, then its tick, then its label, with the held joystick last;
 * BuildCard fills the same list with a waiting card instead. Shapes are first traced as outlines
 * in shared scratch buffers and then cut into fans, so an outline has to be used up before the
 * next shape is traced. Both entry points set the white patch coordinate before drawing, because
 * the shape helpers read it. The counter slots are the state that carries over from one build to
 * the next.
 */
#include "app/window/hud_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/window/controls.h"
#include "app/window/font.h"
#include "platform/ui/button.h"
#include "platform/ui/ui.h"

namespace cb::window {

namespace {

// A full turn in radians; a quarter of it is the upward direction.
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Where the ray from the centre at `angle` [radians, 0 = +x, counter-clockwise] leaves the rect.
glm::vec2 RayToEdge(glm::vec2 centre, glm::vec2 half, float angle) {
  const glm::vec2 d(std::cos(angle), std::sin(angle));
  // A direction almost parallel to an axis never reaches the edges across that axis, so its
  // distance becomes infinite and the other axis decides. With half (50, 25) and angle 0, tx is
  // 50, ty is infinite, and the ray stops 50 to the right of the centre.
  const float tx = std::abs(d.x) > 1e-7f ? half.x / std::abs(d.x) : INFINITY;
  const float ty = std::abs(d.y) > 1e-7f ? half.y / std::abs(d.y) : INFINITY;
  return centre + d * std::min(tx, ty);
}

// Expects an amount strictly between 0 and 1, which FillOutline ensures. The outline runs from the
// centre to the middle of the top edge, through the corners already swept, to the point where the
// sweep ends. Past half a turn the shape is no longer convex, but a fan from the centre still
// covers it exactly.
void RadialOutline(const ScreenRect& rect, float amount, std::vector<glm::vec2>& out) {
  const glm::vec2 c = (rect.min + rect.max) * 0.5f;
  const glm::vec2 half = rect.size() * 0.5f;
  const float sweep = amount * kTwoPi;
  const float top = kTwoPi / 4;
  // The angle from +x up to the top right corner. For a square it is 45°, which puts the corners
  // at 45°, 135°, 225° and 315° clockwise from the top.
  const float a = std::atan2(half.y, half.x);
  // Corners by how far clockwise from the top they lie: top right, bottom right, bottom left,
  // top left.
  const float corners[4] = {top - a, top + a, 3 * top - a, 3 * top + a};
  // Same order as `corners`, since the loop pairs them by index.
  const glm::vec2 points[4] = {
      rect.max, {rect.max.x, rect.min.y}, rect.min, {rect.min.x, rect.max.y}};
  out.push_back(c);
  out.push_back(RayToEdge(c, half, top));
  // At amount 0.5 on a square the sweep is 180°, so the two right-hand corners are added and the
  // outline closes at the middle of the bottom edge. The test is strict because a corner lying
  // exactly at the end of the sweep is supplied by the last point.
  for (int i = 0; i < 4; ++i)
    if (corners[i] < sweep) out.push_back(points[i]);
  out.push_back(RayToEdge(c, half, top - sweep));
}

}  // namespace

void FillOutline(const ScreenRect& rect, FillMethod method, float amount,
                 std::vector<glm::vec2>& out) {
  out.clear();
  // NaN is caught first because clamp would let it through: its comparisons with both bounds are
  // false.
  amount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
  // With None the amount has no meaning, so the whole rectangle shows even at 0.
  if (method != FillMethod::None && amount <= 0.0f) return;
  ScreenRect r = rect;
  switch (method) {
    case FillMethod::Radial:
      // A full turn needs no centre point and falls through to the plain rectangle below.
      if (amount < 1.0f) return RadialOutline(rect, amount, out);
      break;
    case FillMethod::Horizontal:
      // Grows from the left edge: a rectangle 200 wide starting at x = 10 and filled to 0.25 ends
      // at x = 60.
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

// Emits 28 points, seven per corner, whatever the radius. Panel's shadow relies on this to pair
// two outlines point by point. At radius 0 the seven points of a corner coincide and the fan gets
// some triangles without area.
void RoundedOutline(const ScreenRect& rect, float radius, std::vector<glm::vec2>& out) {
  constexpr int kArc = 6;  // segments per corner
  out.clear();
  const glm::vec2 size = rect.size();
  const float r = std::clamp(radius, 0.0f, 0.5f * std::min(size.x, size.y));
  const glm::vec2 centres[4] = {rect.min + r,
                                {rect.max.x - r, rect.min.y + r},
                                rect.max - r,
                                {rect.min.x + r, rect.max.y - r}};
  for (int corner = 0; corner < 4; ++corner) {
    // The corners start at 180°, 270°, 360° and 450°, matching the order of `centres`.
    const float from = kTwoPi * 0.25f * static_cast<float>(corner + 2);  // bottom left: 180°
    // Both ends of the arc are included, so the straight edges come from joining one arc's last
    // point to the next arc's first.
    for (int i = 0; i <= kArc; ++i) {
      const float a = from + kTwoPi * 0.25f * static_cast<float>(i) / kArc;
      out.push_back(centres[corner] + r * glm::vec2(std::cos(a), std::sin(a)));
    }
  }
}

// Makes n - 2 triangles from n points, all sharing points[0], so the whole outline must be visible
// from that point. Writing the test as i + 1 < size keeps an empty list from wrapping the unsigned
// count; fewer than three points draw nothing.
void HudBatch::Fan(const std::vector<glm::vec2>& points, glm::vec2 uv, const glm::vec4& color) {
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    vertices_.push_back({points[0], uv, color});
    vertices_.push_back({points[i], uv, color});
    vertices_.push_back({points[i + 1], uv, color});
  }
}

// Overwrites outline_, so a caller can't keep an outline of its own there across this call. The
// fan starts from a point on the rim, which works because the disc is convex.
void HudBatch::Disc(glm::vec2 centre, float radius, glm::vec2 uv, const glm::vec4& color) {
  constexpr int kSides = 40;
  outline_.clear();
  for (int i = 0; i < kSides; ++i) {
    const float a = kTwoPi * static_cast<float>(i) / kSides;
    outline_.push_back(centre + radius * glm::vec2(std::cos(a), std::sin(a)));
  }
  Fan(outline_, uv, color);
}

void HudBatch::Panel(const ScreenRect& rect, float radius, const glm::vec4& color, bool shadow) {
  if (shadow) {
    // A soft shadow: dark under the panel, fading to nothing a little beyond it.
    const float spread = radius * 0.8f;
    // With radius 20 the spread is 16 and the drop 7. The dark core is 3.2 smaller than the panel
    // on each side, and the faded edge reaches 12.8 past the sides, 19.8 below and 5.8 above.
    const glm::vec2 drop(0.0f, -radius * 0.35f);
    const ScreenRect inner{rect.min + drop + spread * 0.2f, rect.max + drop - spread * 0.2f};
    const ScreenRect outer{inner.min - spread, inner.max + spread};
    RoundedOutline(inner, radius, outline_);
    // Adding the spread to the radius gives both outlines the same corner centres, so the faded
    // band keeps an even width around the corners unless a radius gets clamped.
    RoundedOutline(outer, radius + spread, outer_);
    const glm::vec4 dark(0.0f, 0.0f, 0.0f, 0.35f * color.a);
    const glm::vec4 clear(0.0f, 0.0f, 0.0f, 0.0f);
    // The shadow goes into the list before the panel, which then covers it. outline_ is traced
    // anew for the panel afterwards.
    Fan(outline_, white_, dark);
    for (size_t i = 0; i < outline_.size(); ++i) {
      // The wrap joins the last point to the first and closes the ring.
      const size_t j = (i + 1) % outline_.size();
      vertices_.insert(vertices_.end(), {{outline_[i], white_, dark},
                                         {outer_[i], white_, clear},
                                         {outer_[j], white_, clear},
                                         {outline_[i], white_, dark},
                                         {outer_[j], white_, clear},
                                         {outline_[j], white_, dark}});
    }
  }
  // Lit from above: a touch lighter at the top edge, darker at the bottom.
  RoundedOutline(rect, radius, outline_);
  // Keeps the shading below from dividing by zero on a flat rectangle.
  const float h = std::max(rect.size().y, 1e-3f);
  // A channel of 0.5 becomes 0.605 at the top and 0.44 at the bottom; 0.9 would reach 1.065 and is
  // held at 1.
  const glm::vec3 top = glm::min(glm::vec3(color) * 1.15f + 0.03f, glm::vec3(1.0f));
  const glm::vec3 bottom = glm::vec3(color) * 0.88f;
  const auto at = [&](glm::vec2 p) {
    return HudVertex{p, white_, {glm::mix(bottom, top, (p.y - rect.min.y) / h), color.a}};
  };
  // The same cut as Fan, written out here because each vertex takes its colour from its own
  // height.
  for (size_t i = 1; i + 1 < outline_.size(); ++i)
    vertices_.insert(vertices_.end(), {at(outline_[0]), at(outline_[i]), at(outline_[i + 1])});
}

void HudBatch::Sprite(std::string_view sprite, const ScreenRect& rect, const glm::vec4& color,
                      const FontAtlas& font) {
  const glm::vec2 c = (rect.min + rect.max) * 0.5f;
  // Pictures are measured by the shorter side and centred, so they keep their proportions in a
  // rectangle that isn't square.
  const float s = std::min(rect.size().x, rect.size().y);
  const auto shade = [&](float k) { return glm::vec4(glm::vec3(color) * k, color.a); };
  if (sprite == "cash") {
    // A banknote, a little tilted: dark edge, the note, a round seal with the sign.
    const ScreenRect note{c - glm::vec2(0.5f, 0.32f) * s, c + glm::vec2(0.5f, 0.32f) * s};
    // The dark copy is shifted right and down by 6% of s and drawn first, so only a rim of it
    // shows past the note.
    Panel({note.min + glm::vec2(0.06f, -0.06f) * s, note.max + glm::vec2(0.06f, -0.06f) * s},
          0.08f * s, shade(0.55f), false);
    Panel(note, 0.08f * s, color, false);
    Panel({note.min + 0.07f * s, note.max - 0.07f * s}, 0.05f * s, shade(1.25f), false);
    Disc(c, 0.2f * s, white_, shade(0.7f));
    // Without a font the note is complete except for its sign.
    if (!font.loaded()) return;
    glyphs_.clear();
    font.Layout("$", 0.34f * s, TextAlign::Center, c - 0.2f * s, c + 0.2f * s, glyphs_);
    for (const GlyphQuad& g : glyphs_) {
      const glm::vec4 ink(1.0f, 1.0f, 1.0f, color.a);
      vertices_.insert(vertices_.end(), {{g.min, g.uvMin, ink},
                                         {{g.max.x, g.min.y}, {g.uvMax.x, g.uvMin.y}, ink},
                                         {g.max, g.uvMax, ink},
                                         {g.min, g.uvMin, ink},
                                         {g.max, g.uvMax, ink},
                                         {{g.min.x, g.max.y}, {g.uvMin.x, g.uvMax.y}, ink}});
    }
  } else if (sprite == "coal") {
    // A heap of lumps, lit from the top left.
    const glm::vec3 lumps[] = {
        {-0.2f, -0.15f, 0.24f}, {0.18f, -0.17f, 0.22f}, {0.0f, 0.12f, 0.25f}};
    // x and y are the lump's offset and z its radius, in units of s. At s = 100 the first lump
    // lies 20 left of and 15 below the centre with radius 24, and its highlight has radius 10.8.
    for (const glm::vec3& l : lumps) {
      const glm::vec2 at = c + glm::vec2(l) * s;
      Disc(at, l.z * s, white_, shade(0.8f));
      Disc(at + glm::vec2(-0.06f, 0.06f) * s, l.z * s * 0.45f, white_, shade(1.5f));
    }
  } else if (sprite == "gem") {
    // A cut stone: a crown above a pointed pavilion, facets in three shades.
    const glm::vec2 p[] = {c + glm::vec2(-0.45f, 0.12f) * s, c + glm::vec2(-0.25f, 0.38f) * s,
                           c + glm::vec2(0.25f, 0.38f) * s, c + glm::vec2(0.45f, 0.12f) * s,
                           c + glm::vec2(0.0f, -0.45f) * s};
    outline_.assign({p[0], p[1], p[2], p[3]});
    Fan(outline_, white_, shade(1.3f));
    outline_.assign({p[0], p[3], p[4]});
    Fan(outline_, white_, color);
    // The right half of the pavilion, from the middle of its upper edge, is painted darker over
    // the full triangle drawn just before.
    outline_.assign({p[0] + (p[3] - p[0]) * 0.5f, p[3], p[4]});
    Fan(outline_, white_, shade(0.7f));
  } else {
    // A sprite name without a picture here still shows, as a rounded tile in the image's colour.
    Panel(rect, 0.2f * s, color, false);
  }
}

// `alpha` multiplies the text size: Build passes the factor from Pop, and BuildCard passes 1.
// Opacity comes from the label's colour and item.alpha.
void HudBatch::Text(const Label& label, const HudItem& item, float alpha, const FontAtlas& font) {
  glyphs_.clear();
  font.Layout(label.text, label.size * item.scale.y * alpha, label.align, item.rect.min,
              item.rect.max, glyphs_);
  const glm::vec4 color(glm::vec3(label.color), label.color.a * item.alpha);
  // A faint dark copy below the text keeps it readable over a bright level.
  const glm::vec2 drop(0.0f, -std::max(1.0f, label.size * item.scale.y * 0.04f));
  // Follows the text's own opacity, so both fade together with distance.
  const glm::vec4 under(0.0f, 0.0f, 0.0f, 0.35f * color.a);
  // All the dark copies go down before any letter, so one letter's shadow can't fall over its
  // neighbour.
  for (int pass = 0; pass < 2; ++pass) {
    const glm::vec2 d = pass == 0 ? drop : glm::vec2(0.0f);
    const glm::vec4& ink = pass == 0 ? under : color;
    for (const GlyphQuad& g : glyphs_) {
      const HudVertex a{g.min + d, g.uvMin, ink};
      const HudVertex b{glm::vec2(g.max.x, g.min.y) + d, {g.uvMax.x, g.uvMin.y}, ink};
      const HudVertex c{g.max + d, g.uvMax, ink};
      const HudVertex e{glm::vec2(g.min.x, g.max.y) + d, {g.uvMin.x, g.uvMax.y}, ink};
      vertices_.insert(vertices_.end(), {a, b, c, a, c, e});
    }
  }
}

// Must run on each build that draws the label, since the time left counts down here. A label that
// finds none of the four slots free doesn't pop.
float HudBatch::Pop(Label& label, float dt) {
  Counter* slot = nullptr;
  for (Counter& c : counters_) {
    if (c.label.Get() == &label) {
      slot = &c;
      break;
    }
    // Remembers the first free slot but keeps searching, because this label may already own a
    // later one.
    if (slot == nullptr && c.label.Get() == nullptr) slot = &c;
  }
  if (slot == nullptr) return 1.0f;
  if (slot->label.Get() != &label) {
    // First sight: no pop for the text it starts with.
    slot->label = &label;
    // Room for short texts up front, so later changes need no allocation.
    slot->text.reserve(32);
    slot->text = label.text;
    slot->left = 0.0f;
  } else if (slot->text != label.text) {
    // A change in the middle of a pop starts it over.
    slot->text = label.text;
    slot->left = kPopSeconds;
  }
  if (slot->left <= 0.0f) return 1.0f;
  slot->left = std::max(slot->left - std::max(dt, 0.0f), 0.0f);
  const float t = 1.0f - slot->left / kPopSeconds;  // 0 → 1
  // Half way through, the sine is 1 and the factor is 1 + 0.35 × 0.75, about 1.26. At both ends
  // the sine is zero, so the label leaves and regains its normal size without a jump.
  return 1.0f + 0.35f * std::sin(t * kTwoPi * 0.5f) * (1.0f - t * 0.5f);
}

namespace {

// The sprite image among the element's siblings, if any: its label is a counter.
bool BesideSprite(const GameObject& object) {
  // Looks only at direct siblings, and leaves out the object itself. A sibling's image counts even
  // when it is switched off.
  const GameObject* parent = object.parent();
  if (parent == nullptr) return false;
  for (const GameObject* sibling : parent->children()) {
    const Image* image = sibling->GetComponent<Image>();
    if (sibling != &object && image != nullptr && !image->sprite.empty()) return true;
  }
  return false;
}

// The order of the tests sets which look wins: switched off, then not clickable, then pressed.
glm::vec4 ButtonLook(const Button& button, bool pressed, glm::vec4 color) {
  if (!button.isActiveAndEnabled()) {
    // The weights add up to 1, so white gives grey 1 and ends at 0.85, while black ends at 0.15.
    const float grey = glm::dot(glm::vec3(color), glm::vec3(0.3f, 0.59f, 0.11f));
    return {glm::vec3(grey * 0.7f + 0.15f), color.a * 0.6f};
  }
  if (!button.interactable) return {glm::mix(glm::vec3(color), glm::vec3(0.3f), 0.55f), color.a};
  if (pressed) return {glm::vec3(color) * 0.75f, color.a};
  return color;
}

}  // namespace

void HudBatch::BuildCard(const FontAtlas& font, glm::vec2 window, std::string_view text) {
  vertices_.clear();
  white_ = font.whiteUv();
  Panel({glm::vec2(0.0f), window}, 0.0f, {0.55f, 0.68f, 0.82f, 1.0f}, false);
  const float s = CanvasScale(kReferenceResolution, window);
  const glm::vec2 c = window * 0.5f;
  // On a 540 by 960 window the scale is 0.5 and the card measures 300 by 90 pixels.
  const ScreenRect card{c - glm::vec2(300.0f, 90.0f) * s, c + glm::vec2(300.0f, 90.0f) * s};
  Panel(card, 28.0f * s, {0.1f, 0.12f, 0.16f, 0.9f}, true);
  if (!font.loaded()) return;
  Label label;
  label.text = text;
  label.size = 64.0f;
  label.color = {0.95f, 0.76f, 0.11f, 1.0f};
  HudItem item;
  item.rect = card;
  item.scale = glm::vec2(s);
  Text(label, item, 1.0f, font);
}

void HudBatch::Build(const HudLayout& hud, const FontAtlas& font, const Controls& controls,
                     float dt) {
  vertices_.clear();
  const glm::vec2 white = font.whiteUv();
  white_ = white;
  // Asked once per build; the loop then only compares pointers.
  const Button* pressed = controls.pressedButton(hud);
  for (const HudItem& item : hud.items()) {
    if (item.covered || item.alpha <= 0.0f) continue;
    // A copy, so sinking a pressed button leaves the layout itself unchanged.
    HudItem at = item;
    const Button* button = item.object->GetComponent<Button>();
    if (button != nullptr && button == pressed) {
      // Sunk: a few pixels down, with what is on it.
      at.rect.min.y -= 4.0f * item.scale.y;
      at.rect.max.y -= 4.0f * item.scale.y;
    }
    if (const Image* image = item.object->GetComponent<Image>();
        image && image->isActiveAndEnabled()) {
      glm::vec4 color = image->color;
      color.a *= item.alpha;
      if (button != nullptr) color = ButtonLook(*button, button == pressed, color);
      // 24 reference pixels, but at most 30% of the height: at scale 0.5 a bar 30 pixels high gets
      // 9 instead of 12.
      const float radius = std::min(24.0f * item.scale.y, 0.3f * at.rect.size().y);
      // A sprite takes precedence over the fill method and is always drawn whole.
      if (!image->sprite.empty()) {
        Sprite(image->sprite, at.rect, color, font);
      } else if (image->fillMethod == FillMethod::None || image->visibleFill() >= 1.0f) {
        const bool shadow = !item.inWorld && color.a >= 0.3f &&
                            std::min(at.rect.size().x, at.rect.size().y) > 40.0f * item.scale.y;
        Panel(at.rect, radius, color, shadow);
      } else {
        // A partly filled image is flat, with square corners and no shadow.
        FillOutline(at.rect, image->fillMethod, image->visibleFill(), outline_);
        Fan(outline_, white, color);
      }
      if (button != nullptr && button->isActiveAndEnabled() && !button->interactable) {
        // Bought: a tick in the right-hand corner.
        const float h = at.rect.size().y * 0.28f;
        // For a button 100 high h is 28, so the tick's origin lies 44.8 in from the right edge and
        // 33.6 below the top.
        const glm::vec2 o(at.rect.max.x - h * 1.6f, at.rect.max.y - h * 1.2f);
        const glm::vec4 tick(0.55f, 0.95f, 0.55f, color.a);
        const glm::vec2 p[] = {o + glm::vec2(-0.5f, 0.0f) * h, o + glm::vec2(-0.15f, -0.4f) * h,
                               o + glm::vec2(0.6f, 0.45f) * h};
        const float w = h * 0.12f;
        for (int k = 0; k < 2; ++k) {
          const glm::vec2 a = p[k], b = p[k + 1];
          // n is perpendicular to the stroke and w long, so each stroke is 2w wide.
          const glm::vec2 n = glm::normalize(glm::vec2(a.y - b.y, b.x - a.x)) * w;
          outline_.assign({a - n, b - n, b + n, a + n});
          Fan(outline_, white, tick);
        }
      }
    }
    Label* label = item.object->GetComponent<Label>();
    if (label == nullptr || !label->isActiveAndEnabled() || !font.loaded()) continue;
    // Only counters go to Pop, so other labels don't use up its slots.
    const float pop = BesideSprite(*item.object) ? Pop(*label, dt) : 1.0f;
    Text(*label, at, pop, font);
  }
  // Drawn after all the items, so the stick lies on top of the HUD.
  if (!controls.stickHeld()) return;
  const float r = controls.stickRadius();
  Disc(controls.stickOrigin(), r, white, {1.0f, 1.0f, 1.0f, 0.25f});
  Disc(controls.stickOrigin() + controls.Deflection() * r, r * 0.45f, white,
       {1.0f, 1.0f, 1.0f, 0.6f});
}

}  // namespace cb::window
