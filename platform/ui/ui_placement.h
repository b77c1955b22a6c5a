// Where a HUD element is drawn: on the screen under a canvas, or at a world object's projected
// position.
//
// The walk goes up from the element through UI objects (those carrying a UiCanvas, UiRect, Label,
// Image or Button). The first canvas on the way is the element's canvas: it is on the screen. The
// first object that is not a UI object, met before any canvas, is its world anchor: it is drawn
// where that object appears. So a screen canvas sits at a root (an empty grouping object above it
// would count as a world object), and a label over a cell hangs under the cell without a canvas.
#pragma once

#include "platform/core/object.h"

namespace cb {

class UiCanvas;

// Whether the object carries one of the UI components.
bool IsUiElement(const GameObject& object);

// At most one of the two is set; neither for an element with no canvas and no world object above.
// The pointers live no longer than the call that fetched them.
struct UiPlacement {
  UiCanvas* canvas = nullptr;
  GameObject* worldAnchor = nullptr;
};

UiPlacement FindPlacement(const GameObject& element);

}  // namespace cb
