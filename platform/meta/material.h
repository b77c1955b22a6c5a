// Materials: named colours and textures from a scene's `materials` table.
//
// A material is {color, texture, flags}; flags is a list of looks for the window: "unlit" (drawn
// in its colour as it is, no light or shadow), "transparent" (blended even at full alpha; any
// alpha below 1 blends too) and "rim" (a bright edge where the surface turns from the eye, for
// characters that must stand out).
//
// A Renderer field of type Material is written in the scene as the material's name and holds a
// copy of it (so templates copy it with the rest of their fields). The loader provides the table
// to the world as a service (MaterialLibrary) so that timelines can set materials by name too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace cb {

struct Material {
  std::string name;       // empty: no material (drawn in the default colour)
  glm::vec4 color{1.0f};  // linear RGBA, 0..1
  std::string texture;    // an asset path, empty for none
  bool unlit = false;
  bool transparent = false;
  bool rim = false;
  bool operator==(const Material&) const = default;
};

// The scene's materials by name; owned by whoever loaded the scene, outlives the world.
class MaterialLibrary {
 public:
  void Add(Material m);
  // The material with this name, or nullptr.
  const Material* Find(std::string_view name) const;
  const std::vector<Material>& all() const { return materials_; }

 private:
  std::vector<Material> materials_;
};

}  // namespace cb
