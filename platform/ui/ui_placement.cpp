/*
 * Settles where an element is drawn by walking from it up through its parents to the first object
 * that decides. Nothing is cached, so each call sees the components and parents of that moment.
 */
#include "platform/ui/ui_placement.h"

#include <string_view>

#include "platform/ui/button.h"
#include "platform/ui/ui_elements.h"

namespace cb {

namespace {

UiCanvas* CanvasOn(const GameObject& object) {
  // The cast rests on the type name alone, so no other component may share it.
  for (const auto& c : object.components())
    if (c->TypeName() == UiCanvas::kTypeName) return static_cast<UiCanvas*>(c.get());
  return nullptr;
}

}  // namespace

bool IsUiElement(const GameObject& object) {
  for (const auto& c : object.components()) {
    const std::string_view type = c->TypeName();
    if (type == UiCanvas::kTypeName || type == UiRect::kTypeName || type == Label::kTypeName ||
        type == Image::kTypeName || type == Button::kTypeName)
      return true;
  }
  return false;
}

UiPlacement FindPlacement(const GameObject& element) {
  UiPlacement placement;
  // Starts at the element itself, so an object with a canvas is its own answer.
  for (GameObject* o = const_cast<GameObject*>(&element); o != nullptr; o = o->parent()) {
    if (UiCanvas* canvas = CanvasOn(*o)) {
      placement.canvas = canvas;
      return placement;
    }
    if (!IsUiElement(*o)) {
      placement.worldAnchor = o;
      return placement;
    }
  }
  return placement;
}

}  // namespace cb
