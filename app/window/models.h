// Models as meshes: a Model's primitive parts merged into one mesh with its own vertex colours.
// Built once per distinct model (ModelKey tells equal ones apart, so every copy of a template
// shares one mesh), then drawn as a single piece.
#pragma once

#include <cstdint>

#include "app/window/meshes.h"
#include "platform/scene/model.h"

namespace cb::window {

// Every part's mesh (BuildMesh at its size), turned and moved into the model's frame, its
// vertices coloured with the part's material (rgb). Parts keep their outward winding.
MeshData BuildModel(const Model& model);

// Equal for models whose parts are equal (shape, size, place, turn, colour); a hash, so two
// different models colliding is possible but vanishingly rare.
uint64_t ModelKey(const Model& model);

}  // namespace cb::window
