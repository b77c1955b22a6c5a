// Renderer: what an object looks like to the window. Headless runs keep it as data only.
#pragma once

#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/meta/material.h"

namespace cb {

enum class MeshShape : uint8_t { Box, Sphere, Capsule, Cylinder, Cone, Plane };

class Renderer final : public ComponentT<Renderer> {
 public:
  static constexpr std::string_view kTypeName = "Renderer";

  MeshShape mesh = MeshShape::Box;
  glm::vec3 size{1.0f};  // local extent of the mesh [m] (a plane lies in XZ and ignores y)
  Material material;     // a copy of the scene's material of that name
};

}  // namespace cb
