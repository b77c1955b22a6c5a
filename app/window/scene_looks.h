// What the 3D view draws beyond plain Renderers: posed figures and what they hold, props merged
// from their Model parts, particles as billboards, and the presentation-only juice (content that
// pops in when shown, carried stacks that sway). The plain half: no GL.
//
// Prepare runs once per drawn frame, before the renderer gathers its instances: it poses every
// shown Figure, turns figures, held things and Models into LookInstances (merged model meshes
// are added to the catalogue the first time each distinct model is seen), and lists every live
// particle. The renderer then leaves out the Renderers a figure replaces and draws every object
// through Presented, which applies the pop-in scale and the carry sway of the object's
// ancestors. Allocates nothing once its buffers (and the catalogue) have grown.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "app/window/draw_list.h"
#include "app/window/figures.h"
#include "platform/core/world.h"

namespace cb {
class PopIn;
}  // namespace cb

namespace cb::window {

struct LookInstance {
  int mesh;
  glm::mat4 model;
  float radius;  // [m] bounding sphere around the model's origin
  glm::vec4 color;
  uint8_t flags;  // DrawFlag bits
};

// One billboard: laid out for the GL instance buffer (12 floats).
struct ParticleInstance {
  glm::vec3 position;  // [m] world
  float size;          // [m] width
  glm::vec4 color;
  float spin;   // [deg]
  float shape;  // ParticleShape as a number
  float pad[2];
};

class SceneLooks final : public Presenter {
 public:
  void Prepare(World& world, MeshCatalog& meshes);

  bool Replaces(const Renderer& r) const { return figures_.Replaces(r); }
  glm::mat4 Presented(const GameObject& object, const glm::mat4& world) const override;

  const std::vector<LookInstance>& instances() const { return instances_; }
  const std::vector<ParticleInstance>& particles() const { return particles_; }
  size_t figureCount() const { return figures_.figureCount(); }

 private:
  struct ModelMesh {
    int mesh;
    float radius;
  };
  void AddFigures(MeshCatalog& meshes);
  void AddModels(const World& world, MeshCatalog& meshes);
  void AddParticles(const World& world);
  void FindJuice(const World& world);

  SceneFigures figures_;
  std::unordered_map<uint64_t, ModelMesh> models_;
  std::vector<LookInstance> instances_;
  std::vector<ParticleInstance> particles_;
  float now_ = 0.0f;
  bool popping_ = false;   // some PopIn is popping now
  bool carrying_ = false;  // some figure carries something that sways
};

}  // namespace cb::window
