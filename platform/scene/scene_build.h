// Builds a checked SceneDoc into a world: pass one creates every object and component (templates
// are replayed from their docs, so an instance's "./" references land on its own parts); pass two
// converts and sets every field, now that every reference has something to point at.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"
#include "platform/scene/scene_doc.h"

namespace cb::scene {

// Where each built object is written in the file: its own entry, or for an instance's part the
// entry that last overrode it.
using ObjectMarks = std::unordered_map<const GameObject*, meta::Mark>;

// Builds `doc` into `world` (the caller opens and closes the batch). Errors go to `errors`; the
// objects' places to `marks` when given.
void BuildScene(World& world, const SceneDoc& doc, const MaterialLibrary& materials,
                const std::string& file, std::vector<SceneError>& errors,
                ObjectMarks* marks = nullptr);

}  // namespace cb::scene
