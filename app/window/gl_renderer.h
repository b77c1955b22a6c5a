// Draws the 3D view and the HUD with OpenGL ES 3.
//
// Needs a current GL context for its whole life (create it after the context, destroy it before).
// A frame: BeginFrame (clear to the horizon's colour), DrawScene, DrawHud. The scene is lit by one
// sun with a shadow map (a depth texture drawn from the sun over the part of the level the camera
// looks at, sampled with filtering and a few taps so edges are soft), a sky-over-ground ambient
// and fog towards the horizon; the land around the compound (backdrop.h) is one merged mesh.
// Renderers are drawn instanced, in batches of one mesh, texture and look (draw_list.h), culled
// to the camera's view (and, for the shadow, to the sun's); opaque first, then the see-through
// ones blended without writing depth. Meshes are uploaded on first use and kept; a steady frame
// allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "app/window/draw_list.h"
#include "app/window/view_math.h"
#include "platform/core/world.h"

namespace cb::window {

class FontAtlas;
struct HudVertex;

struct FrameStats {
  uint32_t drawCalls = 0;
  uint64_t triangles = 0;
  uint32_t instances = 0;  // drawn in the view
  uint32_t culled = 0;     // left out of the view
};

class GlRenderer {
 public:
  GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;
  ~GlRenderer();

  // Compiles the shaders, makes the shadow map and uploads the atlas; false with `error` when the
  // driver refuses.
  bool Init(const FontAtlas& font, std::string& error);
  // Meshes to draw by name (figures, props): add them here, then Submit instances of them.
  MeshCatalog& meshes() { return meshes_; }

  // `framebuffer` is where the frame goes (0: the window's own).
  void BeginFrame(glm::ivec2 drawable, uint32_t framebuffer = 0);
  void DrawScene(const World& world, const ViewPose& view, glm::vec2 size);
  void DrawHud(const std::vector<HudVertex>& vertices, glm::ivec2 drawable);
  // What the frame so far has drawn; BeginFrame starts it again.
  const FrameStats& stats() const { return stats_; }

  // The GL texture for an image (RGBA8, red byte first, rows from the bottom), uploaded on first
  // sight of `key` (the image's address) and kept; 0 for an empty image. An image that goes away
  // and another at the same address would show the old pixels: images are kept as long as the
  // library or the component holding them, which outlive the frames that draw them.
  uint32_t ImageTexture(const void* key, int width, int height, const uint32_t* pixels);

 private:
  struct GpuMesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int32_t count = 0;
    uint32_t version = UINT32_MAX;
  };
  const GpuMesh& Upload(int id);
  void Gather(const World& world, const glm::mat4& viewProjection, const glm::mat4& light);
  // The texture a renderer shows now (its material's, or its LiquidAnim's frame) and the scale and
  // offset of its coordinates; -1 for none.
  int TextureOf(const World& world, const RendererSource& source, glm::vec4& uv);
  void ShadowPass(const glm::mat4& light);
  void Draw(const DrawList& list, uint32_t instanceBuffer, bool depthOnly, bool seeThrough);

  MeshCatalog meshes_;
  std::vector<GpuMesh> gpu_;
  DrawList view_, shadow_;
  std::vector<RendererSource> sources_;
  Frustum viewFrustum_{}, lightFrustum_{};
  int backdrop_ = -1;
  uint32_t sceneProgram_ = 0, depthProgram_ = 0, hudProgram_ = 0;
  struct {
    int32_t viewProjection = -1, light = -1, sun = -1, sunColor = -1, sky = -1, ground = -1,
            eye = -1, fogColor = -1, fog = -1, shadow = -1, texel = -1, texture = -1, textured = -1,
            unlit = -1, rim = -1;
  } u_;
  int32_t uDepthMatrix_ = -1, uScreen_ = -1, uAtlas_ = -1;
  uint32_t viewInstances_ = 0, shadowInstances_ = 0;
  size_t viewCapacity_ = 0, shadowCapacity_ = 0;
  uint32_t shadowFbo_ = 0, shadowMap_ = 0, white_ = 0;
  uint32_t hudVao_ = 0, hudVbo_ = 0, atlas_ = 0;
  size_t hudCapacity_ = 0;  // vertices the HUD buffer holds
  uint32_t framebuffer_ = 0;
  glm::ivec2 drawable_{1};
  std::unordered_map<const void*, uint32_t> textures_;
  FrameStats stats_;
};

}  // namespace cb::window
