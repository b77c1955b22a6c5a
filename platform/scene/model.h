// Model: a prop made of primitive parts (boxes, cylinders, ...), each placed, turned and coloured
// in the object's frame. The window merges the parts into one mesh with its own vertex colours
// the first time it sees the model, and draws it as one piece; headless runs keep it as data.
// Moving parts (a bus door, a cell door, a barrier) stay objects of their own.
#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/meta/material.h"
#include "platform/scene/renderer.h"

namespace cb {

struct ModelPart {
  MeshShape mesh = MeshShape::Box;
  glm::vec3 size{1.0f};      // [m] as a Renderer's
  glm::vec3 position{0.0f};  // [m] the part's centre in the object's frame
  glm::vec3 rotation{0.0f};  // [deg] Euler angles as a transform's
  Material material;
};

class Model final : public ComponentT<Model> {
 public:
  static constexpr std::string_view kTypeName = "Model";
  std::vector<ModelPart> parts;
};

}  // namespace cb
