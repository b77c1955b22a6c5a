/*
 * Walks the world's object tree and writes a flat list of UI elements with their window
 * rectangles, scales and opacity. Build makes two passes over the active roots: the first hangs UI
 * elements at the projected positions of world objects, the second lays out the canvases. Both
 * hand each subtree to Element, which places a parent before its children, so list order is
 * drawing order. Only when both passes are done are world labels compared with the canvas panels.
 */
#include "app/window/hud_layout.h"

#include <algorithm>
#include <cmath>

#include "app/window/view_math.h"
#include "platform/ui/ui.h"

namespace cb::window {

float CanvasScale(glm::vec2 reference, glm::vec2 window) {
  // The negated test also catches NaN, which fails both comparisons.
  if (!(reference.x > 0.0f && reference.y > 0.0f)) reference = kReferenceResolution;
  const float s = std::min(window.x / reference.x, window.y / reference.y);
  // An empty window gives 0 rather than a negative or infinite scale. A 1920 by 1080 window on the
  // default reference gives min(1.78, 0.5625) = 0.5625.
  return std::isfinite(s) && s > 0.0f ? s : 0.0f;
}

ScreenRect PlaceElement(const GameObject& element, const ScreenRect& parent, glm::vec2& scale,
                        bool worldHung) {
  const Transform& t = element.transform();
  // A world-hung element's position has already gone into the projected point, so adding it here
  // would count it twice.
  const glm::vec2 local = worldHung ? glm::vec2(0.0f) : glm::vec2(t.localPosition());
  const UiRect* rect = element.GetComponent<UiRect>();
  if (rect == nullptr) {
    const ScreenRect moved{parent.min + local * scale, parent.max + local * scale};
    return moved;
  }
  // Worked out before `scale` takes in the element's own scale, so the offset stays in the
  // parent's units. With a parent 1000 wide from x = 0, anchor 0.5, offset 20 and scale 0.5, the
  // pivot lands at 510; a size of 200 with a centred pivot then spans 460 to 560.
  const glm::vec2 pivotAt =
      parent.min + rect->anchor * parent.size() + (rect->offset + local) * scale;
  scale *= glm::vec2(t.localScale());
  const glm::vec2 size = rect->size * scale;
  ScreenRect placed{pivotAt - rect->pivot * size, pivotAt + (glm::vec2(1.0f) - rect->pivot) * size};
  // A negative scale mirrors the element; its rectangle is still the same area.
  return {glm::min(placed.min, placed.max), glm::max(placed.min, placed.max)};
}

void HudLayout::Build(const World& world, glm::vec2 window, const glm::mat4* viewProjection) {
  items_.clear();
  window_ = window;
  // Only the pointer is kept, so the matrix has to outlive this call.
  viewProjection_ = viewProjection;
  inWorld_ = true;
  for (GameObject* root : world.roots())
    if (root->activeInHierarchy()) WorldPlaced(*root);
  inWorld_ = false;
  worldAlpha_ = 1.0f;
  for (GameObject* root : world.roots())
    if (root->activeInHierarchy()) Canvases(*root);
  MarkCovered();
}

void HudLayout::MarkCovered() {
  for (HudItem& item : items_) {
    if (!item.inWorld) continue;
    // A label hung at a point spreads around it: roughly its text's size.
    ScreenRect a = item.rect;
    if (const Label* label = item.object->GetComponent<Label>()) {
      // Counts 0.6 of the text size per character: five characters at size 40 spread 60 to each
      // side and 20 up and down, before scaling. Only the local copy grows; the item's rectangle
      // stays as laid out.
      const glm::vec2 half(0.3f * label->size * static_cast<float>(label->text.size()),
                           0.5f * label->size);
      const glm::vec2 centre = (a.min + a.max) * 0.5f;
      a.min = glm::min(a.min, centre - half * item.scale);
      a.max = glm::max(a.max, centre + half * item.scale);
    }
    for (const HudItem& panel : items_) {
      if (panel.inWorld) continue;
      const Image* image = panel.object->GetComponent<Image>();
      if (image == nullptr || !image->isActiveAndEnabled() || image->color.a <= 0.05f) continue;
      const ScreenRect& b = panel.rect;
      // Rectangles that merely touch don't count as overlapping.
      if (a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y) {
        item.covered = true;
        break;
      }
    }
  }
}

// Non-UI objects: their UI children hang at their projected position.
void HudLayout::WorldPlaced(GameObject& object) {
  if (IsUiElement(object)) return;
  for (GameObject* child : object.children()) {
    if (!child->activeInHierarchy()) continue;
    if (!IsUiElement(*child)) {
      WorldPlaced(*child);
      continue;
    }
    // Canvases are left to the second pass, which needs no camera.
    if (child->GetComponent<UiCanvas>() != nullptr || viewProjection_ == nullptr) continue;
    // The element hangs at its own world position: its local position is metres from its object,
    // not pixels.
    const ScreenPoint at = WorldToScreen(*viewProjection_, child->transform().position(), window_);
    if (!at.inFront) continue;
    // At 57.5 m this gives 12.5 / 25 = 0.5. Nearer than the start it exceeds 1 and is clamped.
    const float fade = (kLabelFadeEnd - at.depth) / (kLabelFadeEnd - kLabelFadeStart);
    worldAlpha_ = std::clamp(fade, 0.0f, 1.0f);
    if (worldAlpha_ <= 0.0f) continue;
    const float s = CanvasScale(kReferenceResolution, window_);
    // The parent is a single point, so the element's anchor has no effect and its pivot lands
    // there, moved only by its offset.
    Element(*child, ScreenRect{at.pixel, at.pixel}, glm::vec2(s), true);
  }
}

void HudLayout::Canvases(GameObject& object) {
  if (const UiCanvas* canvas = object.GetComponent<UiCanvas>()) {
    const float s = CanvasScale(canvas->referenceResolution, window_);
    Element(object, ScreenRect{glm::vec2(0.0f), window_}, glm::vec2(s));
    // Element handles the whole subtree, nested canvases included, so descending further here
    // would list them twice.
    return;
  }
  if (IsUiElement(object)) return;  // world-placed, done above
  for (GameObject* child : object.children())
    if (child->activeInHierarchy()) Canvases(*child);
}

void HudLayout::Element(GameObject& object, const ScreenRect& parent, glm::vec2 scale,
                        bool worldHung) {
  const bool canvas = object.GetComponent<UiCanvas>() != nullptr;
  const ScreenRect rect = canvas ? parent : PlaceElement(object, parent, scale, worldHung);
  // Added before the children so that they are drawn over it. The whole subtree shares the fade of
  // the world element it hangs from.
  items_.push_back({&object, rect, scale, inWorld_, false, inWorld_ ? worldAlpha_ : 1.0f});
  for (GameObject* child : object.children()) {
    if (!child->activeInHierarchy() || !IsUiElement(*child)) continue;
    if (const UiCanvas* inner = child->GetComponent<UiCanvas>()) {
      // A nested canvas starts again from the whole window with its own scale, whatever its
      // parent's rectangle is.
      const float s = CanvasScale(inner->referenceResolution, window_);
      Element(*child, ScreenRect{glm::vec2(0.0f), window_}, glm::vec2(s));
      continue;
    }
    // worldHung stays false below the hung element, so its descendants' positions count as pixels.
    Element(*child, rect, scale);
  }
}

Button* HudLayout::ButtonAt(glm::vec2 p) const {
  // Later items lie on top, so searching from the end finds the topmost button first.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    Button* button = it->object->GetComponent<Button>();
    if (button != nullptr && button->isActiveAndEnabled() && it->rect.Contains(p)) return button;
  }
  return nullptr;
}

}  // namespace cb::window
