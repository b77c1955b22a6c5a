// The walkable mesh's limits, checked at load: a level whose NavSurface or NavObstacle boxes lie
// past the mesh's extent (nav::kMaxNavCoordinate), or whose floors need more tiles than the mesh
// can hold (nav::kMaxNavTiles), is refused with an error naming the file, the line and the
// object, instead of failing (or worse) when the mesh is first built. Every surface and obstacle
// of the scene counts, hidden ones too: they join the mesh when a purchase shows them. Template
// copies made later are checked by the build itself.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_build.h"

namespace cb::scene {

// Checks the scene built into `world` (the load's rehearsal, where nothing has woken).
void CheckNavGeometry(const World& world, const ObjectMarks& marks, const std::string& file,
                      std::vector<SceneError>& errors);

}  // namespace cb::scene
