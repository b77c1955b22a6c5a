// Draws the world's Renderers through a camera and the HUD batch, with OpenGL ES 3.
//
// Needs a current GL context for its whole life (create it after the context, destroy it before).
// Meshes are built on first sight of each shape and size and kept, so a steady frame allocates
// nothing: renderers are drawn opaque first, then the see-through ones (alpha < 1) blended
// without writing depth. Light: one directional light from above plus an ambient share.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/world.h"
#include "platform/scene/renderer.h"

namespace cb::window {

class FontAtlas;
struct HudVertex;

class GlRenderer {
 public:
  GlRenderer() = default;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;
  ~GlRenderer();

  // Compiles the shaders and uploads the atlas; false with `error` when the driver refuses.
  bool Init(const FontAtlas& font, std::string& error);
  void BeginFrame(glm::ivec2 drawable);
  void DrawScene(const World& world, const glm::mat4& viewProjection);
  void DrawHud(const std::vector<HudVertex>& vertices, glm::ivec2 drawable);

 private:
  struct GpuMesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int32_t count = 0;
  };
  struct MeshKey {
    MeshShape shape;
    glm::vec3 size;
    bool operator==(const MeshKey&) const = default;
  };
  struct MeshKeyHash {
    size_t operator()(const MeshKey& k) const;
  };
  const GpuMesh& MeshFor(const Renderer& r);
  void DrawRenderers(const World& world, const glm::mat4& viewProjection, bool seeThrough);

  uint32_t sceneProgram_ = 0, hudProgram_ = 0;
  int32_t uMvp_ = -1, uNormal_ = -1, uColor_ = -1, uLight_ = -1, uScreen_ = -1, uAtlas_ = -1;
  uint32_t hudVao_ = 0, hudVbo_ = 0, atlas_ = 0;
  size_t hudCapacity_ = 0;  // vertices the HUD buffer holds
  std::unordered_map<MeshKey, GpuMesh, MeshKeyHash> meshes_;
};

}  // namespace cb::window
