// The land around the compound, so the view never ends in a void: wide fields in a few crops, the
// bus road running on east and west past the compound, a fence along its far side, and trees. One
// merged mesh with its own vertex colours, built once; it leaves the compound's ground (`keepOut`,
// in XZ) to the level and lies a little below the level's ground so the two never fight.
#pragma once

#include <glm/glm.hpp>

#include "app/window/meshes.h"

namespace cb::window {

struct BackdropPlan {
  glm::vec2 keepOutMin{-32.0f, -42.0f};  // the level's own ground [m, XZ]
  glm::vec2 keepOutMax{32.0f, 46.0f};
  float roadZ = -33.0f;     // the bus road's centre line
  float roadWidth = 18.0f;  // [m], as wide as the level's stretch of it
  float groundY = -0.03f;   // the land's height [m], just under the level's ground
  float markingY = 0.03f;   // the road's centre line, just over the level's road
  float reach = 260.0f;     // how far the land goes from the compound [m]
};

MeshData BuildBackdrop(const BackdropPlan& plan);

}  // namespace cb::window
