// What the 3D view draws this frame, as instanced batches: the plain half of the renderer.
//
// MeshCatalog names every mesh the view can draw. The Renderer shapes are unit meshes (box,
// sphere, cylinder, cone, plane of extent 1) stretched by each instance's matrix, so a whole level
// of boxes is one mesh; a capsule's caps must stay round, so capsules get a mesh per size, made
// the first time that size is seen. Anything else (merged backdrop, figures, props) is added by
// name and drawn through the same batches. Ids never change once given; data under an id may be
// replaced (its version goes up, and the GL side uploads it again).
//
// DrawList gathers instances (matrix, colour, material flags, texture) and groups them into
// batches of the same mesh, texture and flags: one draw call each. Instances whose bounding
// sphere lies wholly outside the frustum are left out. Opaque batches come first, then the
// see-through ones. Allocates nothing once its buffers have grown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "app/window/meshes.h"
#include "platform/core/world.h"
#include "platform/scene/renderer.h"

namespace cb::window {

// A view volume as six planes (x·n + d >= 0 inside), from a view-projection matrix.
struct Frustum {
  glm::vec4 planes[6];
  static Frustum FromMatrix(const glm::mat4& viewProjection);
  bool SphereOutside(const glm::vec3& centre, float radius) const;
};

class MeshCatalog {
 public:
  MeshCatalog();
  // The id under `name`, or -1.
  int Find(std::string_view name) const;
  // Adds (or replaces) the mesh under `name` and returns its id.
  int Add(const std::string& name, MeshData data);
  // The mesh for a Renderer's shape and the scale that stretches it to `size`.
  int ForShape(MeshShape shape, glm::vec3 size, glm::vec3& scale);

  size_t count() const { return meshes_.size(); }
  const MeshData& data(int id) const { return meshes_[static_cast<size_t>(id)].data; }
  uint32_t version(int id) const { return meshes_[static_cast<size_t>(id)].version; }
  // Triangles of one instance of the mesh.
  uint32_t triangles(int id) const { return meshes_[static_cast<size_t>(id)].triangles; }

 private:
  struct Entry {
    std::string name;
    MeshData data;
    uint32_t version = 0;
    uint32_t triangles = 0;
  };
  struct SizeHash {
    size_t operator()(const glm::vec3& v) const;
  };
  std::vector<Entry> meshes_;
  std::unordered_map<std::string, int> byName_;
  std::unordered_map<glm::vec3, int, SizeHash> capsules_;
  int shapes_[6] = {};
};

// Material looks, as bits.
enum DrawFlag : uint8_t {
  kDrawUnlit = 1,        // the colour as it is: no sun, shade, shadow or fog
  kDrawSeeThrough = 2,   // blended, after the opaque ones, writes no depth
  kDrawRim = 4,          // a bright edge where the surface turns away from the eye
  kDrawNoShadow = 8,     // casts no shadow
  kDrawVertexColor = 16  // the mesh carries its own colours (times the instance's)
};

struct DrawInstance {
  glm::mat4 model;
  glm::vec4 normal[3];  // columns of the normal matrix (w unused)
  glm::vec4 color;
  glm::vec4 uv;  // texture scale (xy) and offset (zw)
};

struct DrawBatch {
  int mesh = 0;
  int texture = -1;  // the GL side's texture id, -1 for none
  uint8_t flags = 0;
  uint32_t first = 0;  // into instances()
  uint32_t count = 0;
};

class DrawList {
 public:
  void Clear();
  // Adds an instance unless its bounding sphere (around the model's origin, `radius` in world
  // metres) is outside `frustum` (null: never culled).
  void Add(int mesh, const glm::mat4& model, float radius, const glm::vec4& color, uint8_t flags,
           int texture = -1, const glm::vec4& uv = {1.0f, 1.0f, 0.0f, 0.0f});
  void SetFrustum(const Frustum* frustum) { frustum_ = frustum; }
  // Sorts the instances into batches; call once after the last Add.
  void Finish();

  const std::vector<DrawInstance>& instances() const { return sorted_; }
  const std::vector<DrawBatch>& batches() const { return batches_; }
  uint32_t culled() const { return culled_; }

 private:
  struct Pending {
    uint64_t key;
    uint32_t index;
  };
  std::vector<DrawInstance> instances_;
  std::vector<DrawInstance> sorted_;
  std::vector<Pending> pending_;
  std::vector<DrawBatch> batches_;
  const Frustum* frustum_ = nullptr;
  uint32_t culled_ = 0;
};

// The world's shown Renderers as instances: mesh from the catalog, material colour and flags.
// `textureOf` turns a material's texture path into a texture id (-1: none); it may be empty.
// Fully transparent ones (alpha 0) are left out.
struct RendererSource {
  const Renderer* renderer;
  glm::mat4 model;  // the unit mesh's matrix (the object's, stretched to the renderer's size)
  int mesh;
  float radius;
  glm::vec3 scale;  // the stretch (1 for capsules)
};
void GatherRenderers(const World& world, MeshCatalog& meshes, std::vector<RendererSource>& out);

// The material's look as draw flags.
uint8_t FlagsOf(const Material& material);

}  // namespace cb::window
