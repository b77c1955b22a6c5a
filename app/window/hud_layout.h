// Where each HUD element lands on the window, recomputed from the UI model every frame.
//
// Canvases are scaled from their reference resolution to fit the window: the scale is the smaller
// of width/refWidth and height/refHeight, so on a screen narrower than the reference (a tall phone)
// the width is matched and on a wider one (a desktop window) the height is, and the whole
// reference layout is always on screen. The canvas's rectangle is the whole window, so anchors
// still reach the window's real edges.
//
// An element's rectangle: the parent's rectangle at `anchor`, moved by `offset` plus the object's
// local position (both reference pixels), is where its `pivot` lands; its size is `size` times
// its local scale (and its parents'). An element without a UiRect fills its parent. Rotation is
// not drawn. An element under a world object is laid out around the point where it appears itself
// (its local position is metres from that object, not pixels; the elements below it are in
// pixels again), at the scale of the default reference resolution; behind the camera it is not
// shown.
// Hidden objects and their subtrees are left out.
//
// World-placed elements (labels over the level: prices, names) fade out between kLabelFadeStart and
// kLabelFadeEnd metres from the camera, and one whose rectangle overlaps a shown canvas panel (an
// element with a visible Image) is marked covered and not drawn, so a world label never shows over
// the HUD.
//
// Order: world-placed elements first, then each canvas, each in tree order (later on top).
// Allocates nothing once its buffer has grown. The pointers in the items live until the world
// next steps.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/world.h"

namespace cb {
class Button;
}

namespace cb::window {

inline constexpr glm::vec2 kReferenceResolution{1080.0f, 1920.0f};

struct ScreenRect {
  glm::vec2 min{0.0f};  // window pixels, origin bottom left
  glm::vec2 max{0.0f};
  glm::vec2 size() const { return max - min; }
  bool Contains(glm::vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

// Window pixels per reference pixel for a canvas of `reference` on a window of `window` pixels
// (a degenerate reference counts as the default one).
float CanvasScale(glm::vec2 reference, glm::vec2 window);

// The element's rectangle inside `parent`; `scale` is window pixels per reference pixel at the
// parent, and becomes the element's own (times its local scale).
ScreenRect PlaceElement(const GameObject& element, const ScreenRect& parent, glm::vec2& scale,
                        bool worldHung = false);

inline constexpr float kLabelFadeStart = 45.0f;  // [m] from the camera
inline constexpr float kLabelFadeEnd = 70.0f;

struct HudItem {
  GameObject* object = nullptr;
  ScreenRect rect;
  glm::vec2 scale{1.0f};  // window pixels per reference pixel here
  bool inWorld = false;   // hung under a world object
  bool covered = false;   // in the world and under a HUD panel: not drawn
  float alpha = 1.0f;     // times the element's own colours (distance fade)
};

class HudLayout {
 public:
  // `viewProjection` places world-anchored elements; null leaves them out (no camera).
  void Build(const World& world, glm::vec2 window, const glm::mat4* viewProjection);
  const std::vector<HudItem>& items() const { return items_; }
  // The topmost shown Button (active and enabled, interactable or not) under `p`, or nullptr. A
  // button that is shown but cannot be clicked still covers what lies beneath it.
  Button* ButtonAt(glm::vec2 p) const;

 private:
  void WorldPlaced(GameObject& object);
  void Canvases(GameObject& object);
  void Element(GameObject& object, const ScreenRect& parent, glm::vec2 scale,
               bool worldHung = false);
  void MarkCovered();

  std::vector<HudItem> items_;
  glm::vec2 window_{0.0f};
  const glm::mat4* viewProjection_ = nullptr;
  bool inWorld_ = false;     // laying out world-placed elements
  float worldAlpha_ = 1.0f;  // their distance fade
};

}  // namespace cb::window
