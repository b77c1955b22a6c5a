#include "app/window/hud_layout.h"

#include <algorithm>
#include <cmath>

#include "app/window/view_math.h"
#include "platform/ui/ui.h"

namespace cb::window {

float CanvasScale(glm::vec2 reference, glm::vec2 window) {
  if (!(reference.x > 0.0f && reference.y > 0.0f)) reference = kReferenceResolution;
  const float s = std::min(window.x / reference.x, window.y / reference.y);
  return std::isfinite(s) && s > 0.0f ? s : 0.0f;
}

ScreenRect PlaceElement(const GameObject& element, const ScreenRect& parent, glm::vec2& scale,
                        bool worldHung) {
  const Transform& t = element.transform();
  const glm::vec2 local = worldHung ? glm::vec2(0.0f) : glm::vec2(t.localPosition());
  const UiRect* rect = element.GetComponent<UiRect>();
  if (rect == nullptr) {
    const ScreenRect moved{parent.min + local * scale, parent.max + local * scale};
    return moved;
  }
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
  viewProjection_ = viewProjection;
  for (GameObject* root : world.roots())
    if (root->activeInHierarchy()) WorldPlaced(*root);
  for (GameObject* root : world.roots())
    if (root->activeInHierarchy()) Canvases(*root);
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
    if (child->GetComponent<UiCanvas>() != nullptr || viewProjection_ == nullptr) continue;
    // The element hangs at its own world position: its local position is metres from its object,
    // not pixels.
    const ScreenPoint at = WorldToScreen(*viewProjection_, child->transform().position(), window_);
    if (!at.inFront) continue;
    const float s = CanvasScale(kReferenceResolution, window_);
    Element(*child, ScreenRect{at.pixel, at.pixel}, glm::vec2(s), true);
  }
}

void HudLayout::Canvases(GameObject& object) {
  if (const UiCanvas* canvas = object.GetComponent<UiCanvas>()) {
    const float s = CanvasScale(canvas->referenceResolution, window_);
    Element(object, ScreenRect{glm::vec2(0.0f), window_}, glm::vec2(s));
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
  items_.push_back({&object, rect, scale});
  for (GameObject* child : object.children()) {
    if (!child->activeInHierarchy() || !IsUiElement(*child)) continue;
    if (const UiCanvas* inner = child->GetComponent<UiCanvas>()) {
      const float s = CanvasScale(inner->referenceResolution, window_);
      Element(*child, ScreenRect{glm::vec2(0.0f), window_}, glm::vec2(s));
      continue;
    }
    Element(*child, rect, scale);
  }
}

Button* HudLayout::ButtonAt(glm::vec2 p) const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    Button* button = it->object->GetComponent<Button>();
    if (button != nullptr && button->isActiveAndEnabled() && it->rect.Contains(p)) return button;
  }
  return nullptr;
}

}  // namespace cb::window
