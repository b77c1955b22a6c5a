// The HUD model: canvases, rectangles, labels, images with fill amounts and buttons, as scene
// components. Include this for the whole module.
//
// For: what the HUD shows and what a click does, readable and testable with no window.
// Not for: drawing, fonts, layout of text, hit testing by pointer position or input; the window
// does those from this model.
// What it does implicitly: nothing runs each frame; elements are plain data until the window
// reads them or something clicks a Button.
// Limits: one reference resolution per canvas (1080 × 1920 by default); a UI element is either on
// the screen under a canvas or placed at a world object (see ui_placement.h).
#pragma once

#include "platform/ui/button.h"
#include "platform/ui/ui_elements.h"
#include "platform/ui/ui_placement.h"
