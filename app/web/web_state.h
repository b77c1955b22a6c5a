// What the browser page tells its tests about the running game: one JSON object read through the
// page's `window.cellblock.state()` (web_main.cpp), so a test drives the guard with touches aimed
// at what it reads instead of at fixed screen places.
//
// The object: {"time": game seconds, "frame": frames stepped, "cash": the balance,
// "savedCash": "Cash" in the save, "objective": {"index", "text"}, "guard": {"x", "y", "z",
// "state", "clothes", "stones"}, "inmates": [{"state", "x", "z", "dressed"}],
// "cells": cells bought, "jailed": inmates in them, "fps", "stepMs", "drawMs", "firstFrameMs"};
// parts whose component the scene lacks are null.
// Plain C++ with no browser in it, so the native suite checks it. Allocates (a test's call).
#pragma once

#include <string>
#include <string_view>

namespace cb {
class World;
class SettingsStore;
}  // namespace cb

namespace cb::web {

// Figures of the page itself, measured by the front end.
struct PageFigures {
  double fps = 0.0;            // frames drawn over the last whole second
  double stepMs = 0.0;         // real time per drawn frame spent stepping the game, that second
  double drawMs = 0.0;         // real time per drawn frame spent issuing the GL calls, that second
  double firstFrameMs = -1.0;  // from the page's start to the first drawn game frame; -1: not yet
};

std::string StateJson(const World& world, const SettingsStore& store, const PageFigures& page);

// The world position of the object at `path` as "[x, y, z]", or "null" when there is none.
std::string PositionJson(const World& world, std::string_view path);

}  // namespace cb::web
