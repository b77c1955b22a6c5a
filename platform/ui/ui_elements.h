// The HUD's plain elements: canvas, rectangle, label and image. Data only; the window draws them.
//
// Units: pixels of the canvas's reference resolution (1080 × 1920, portrait); the window scales the
// whole canvas to fit its screen. Colours are linear RGBA, 0..1.
// Showing, hiding, moving and scaling an element are plain object operations (SetActive, the
// transform), so tweens animate the HUD like anything else.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace cb {

// The root of a HUD: UI elements below it are laid out in its reference resolution.
class UiCanvas final : public ComponentT<UiCanvas> {
 public:
  static constexpr std::string_view kTypeName = "UiCanvas";
  glm::vec2 referenceResolution{1080.0f, 1920.0f};  // [px]
};

// Where an element sits in its parent's rectangle: the `anchor` point of the parent (0..1 on each
// axis, 0,0 the bottom left) plus `offset` is where the element's own `pivot` point lands.
class UiRect final : public ComponentT<UiRect> {
 public:
  static constexpr std::string_view kTypeName = "UiRect";
  glm::vec2 anchor{0.5f};          // in the parent's rectangle, 0..1
  glm::vec2 pivot{0.5f};           // in this rectangle, 0..1
  glm::vec2 offset{0.0f};          // from the anchor point to the pivot [px]
  glm::vec2 size{100.0f, 100.0f};  // [px]
};

enum class TextAlign : uint8_t { Left, Center, Right };

class Label final : public ComponentT<Label> {
 public:
  static constexpr std::string_view kTypeName = "Label";
  std::string text;
  float size = 32.0f;  // the font's height [px]
  glm::vec4 color{1.0f};
  TextAlign align = TextAlign::Center;
};

// How a partly filled image is cut: none draws it whole; horizontal fills from the left, vertical
// from the bottom, radial clockwise from the top.
enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial };

class Image final : public ComponentT<Image> {
 public:
  static constexpr std::string_view kTypeName = "Image";
  glm::vec4 color{1.0f};
  // 0..1. Written directly it may stray (a scene value, an overshooting tween); SetFillAmount
  // clamps, and visibleFill() is what is drawn.
  float fillAmount = 1.0f;
  FillMethod fillMethod = FillMethod::None;
  // A picture the window draws in the rectangle, tinted by `color` ("cash", "coal", "gem");
  // empty: a plain panel.
  std::string sprite;

  void SetFillAmount(float amount) { fillAmount = Clamp01(amount); }
  float visibleFill() const { return Clamp01(fillAmount); }

 private:
  static float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
};

}  // namespace cb
