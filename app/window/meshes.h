// Triangle meshes for the Renderer's shapes, built on the CPU once per shape and size.
//
// Each mesh is built at its Renderer's size in metres (rather than a unit mesh scaled in the
// shader) so a capsule's caps stay round however tall it is, and normals stay true under uneven
// sizes. Shapes are centred on the object's origin: a box, sphere (an ellipsoid for uneven
// sizes), cylinder and cone span `size` (x and z are diameters, y the height; the cone's tip is
// at +y); a capsule of height y has caps as round as its narrower diameter allows; a plane lies in
// XZ, spans x by z, faces +Y and ignores y. Every shape but the plane is closed, and triangles
// wind counter-clockwise seen from outside (the right-hand rule points out).
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/renderer.h"

namespace cb::window {

struct MeshVertex {
  glm::vec3 position;     // [m]
  glm::vec3 normal;       // unit length
  glm::vec3 color{1.0f};  // times the instance's colour (merged meshes carry their own colours)
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle
};

// Low-poly on purpose: the look, and a frame that a phone (or Mesa's software rasteriser at
// 720x1280) draws in well under 16 ms.
inline constexpr int kMeshSegments = 16;  // around the Y axis
inline constexpr int kMeshRings = 8;      // pole to pole of a sphere (half for each capsule cap)

// A negative or non-finite extent counts as 0 (a flat shape, never NaN vertices).
MeshData BuildMesh(MeshShape shape, glm::vec3 size);

}  // namespace cb::window
