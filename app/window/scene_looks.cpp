/*
 * Turns the world's active figures, models and particle emitters into flat lists of mesh instances
 * and billboards, rebuilt from nothing on each Prepare. The time and the two juice flags are set
 * first, because AddModels calls Presented and Gather is handed this object as its Presenter.
 * Gather comes before AddFigures and AddModels, which both read what it collected. The table of
 * merged model meshes outlives the frame, so a model's key is built and measured once and then
 * looked up.
 */
#include "app/window/scene_looks.h"

#include <algorithm>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "app/window/models.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/fx/particle_system.h"
#include "platform/scene/figure.h"
#include "platform/scene/model.h"
#include "platform/scene/pop_in.h"

namespace cb::window {

namespace {

// Distances run from the model's origin, not from the middle of its vertices, so the sphere still
// fits however the model is turned about that origin. No vertices give 0.
float RadiusOf(const MeshData& data) {
  float r = 0.0f;
  for (const MeshVertex& v : data.vertices) r = std::max(r, glm::length(v.position));
  return r;
}

// The longest of the three axis columns; the translation in m[3] is left out. A scale of (1, 3, 2)
// gives 3, so a radius of 0.5 grows to 1.5.
float Stretch(const glm::mat4& m) {
  return std::max(
      {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

}  // namespace

void SceneLooks::Prepare(World& world, MeshCatalog& meshes) {
  now_ = world.time();
  instances_.clear();
  particles_.clear();
  FindJuice(world);
  figures_.Gather(world, this);
  AddFigures(meshes);
  AddModels(world, meshes);
  AddParticles(world);
}

// Whether anything pops or sways this frame: most frames neither does, and Presented then costs
// nothing.
void SceneLooks::FindJuice(const World& world) {
  popping_ = false;
  carrying_ = false;
  for (const PopIn* p : world.ComponentsOfType<PopIn>())
    if (p->isActiveAndEnabled() && p->PoppingAt(now_)) popping_ = true;
  for (const Figure* f : world.ComponentsOfType<Figure>()) {
    if (carrying_) break;
    if (!f->isActiveAndEnabled()) continue;
    // A figure counts as soon as it has a child that is not its own, swaying or not; Presented
    // checks the sway itself.
    for (const GameObject* child : f->gameObject().children())
      if (child != nullptr && !f->IsOwnChild(*child)) carrying_ = true;
  }
}

glm::mat4 SceneLooks::Presented(const GameObject& object, const glm::mat4& world) const {
  if (!popping_ && !carrying_) return world;
  glm::mat4 m = world;
  // Walks from the object up to the root and multiplies each effect on the left, in world space,
  // so an inner pop is applied before the sway of whoever carries it.
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    const GameObject* parent = o->parent();
    if (carrying_ && parent != nullptr) {
      const Figure* f = parent->GetComponent<Figure>();
      // The lean is tied to the step from a carried child to its figure, so the figure and its own
      // children stay upright.
      if (f != nullptr && f->sway() != 0.0f && !f->IsOwnChild(*o)) {
        const glm::mat4 root = parent->transform().localToWorld();
        const glm::mat4 lean =
            glm::translate(glm::mat4(1.0f), f->carryPivot) *
            glm::rotate(glm::mat4(1.0f), glm::radians(f->sway()), glm::vec3(1, 0, 0)) *
            glm::translate(glm::mat4(1.0f), -f->carryPivot);
        // Read from the right: into the figure's local space, lean there about carryPivot, and
        // back to the world. The pivot is therefore in the figure's coordinates.
        m = root * lean * glm::inverse(root) * m;
      }
    }
    if (popping_) {
      const PopIn* pop = o->GetComponent<PopIn>();
      if (pop != nullptr && pop->PoppingAt(now_)) {
        // The centre is local to the popping object. Scaling about its world position keeps it
        // still: at scale 0.5 a point 2 m away is drawn 1 m away.
        const glm::vec3 at = o->transform().TransformPoint(pop->centre);
        m = glm::translate(glm::mat4(1.0f), at) *
            glm::scale(glm::mat4(1.0f), glm::vec3(pop->ScaleAt(now_))) *
            glm::translate(glm::mat4(1.0f), -at) * m;
      }
    }
  }
  return m;
}

void SceneLooks::AddFigures(MeshCatalog& meshes) {
  for (const ShapeInstance& s : figures_.instances()) {
    glm::vec3 scale;
    const int mesh = meshes.ForShape(s.shape, s.size, scale);
    const glm::vec3 extent = s.shape == MeshShape::Capsule ? s.size : scale;
    const uint8_t flags = s.renderer != nullptr ? FlagsOf(s.renderer->material) : 0;
    // The radius is half the box's diagonal: an extent of (1, 2, 2) has length 3 and gives 1.5.
    // Stretch gets s.model without the shape's scale, which the extent already contains.
    instances_.push_back({mesh, glm::scale(s.model, scale),
                          0.5f * glm::length(extent) * Stretch(s.model), s.color, flags});
  }
}

void SceneLooks::AddModels(const World& world, MeshCatalog& meshes) {
  auto add = [&](const Model& model, const glm::mat4& matrix) {
    const uint64_t key = ModelKey(model);
    auto it = models_.find(key);
    if (it == models_.end()) {
      MeshData data = BuildModel(model);
      // Measured before the move below hands the vertices over to the catalogue.
      const float radius = RadiusOf(data);
      const int id = meshes.Add("model:" + std::to_string(key), std::move(data));
      it = models_.emplace(key, ModelMesh{id, radius}).first;
    }
    instances_.push_back({it->second.mesh, matrix, it->second.radius * Stretch(matrix),
                          glm::vec4(1.0f), kDrawVertexColor});
  };
  for (const Model* m : world.ComponentsOfType<Model>()) {
    if (!m->isActiveAndEnabled()) continue;
    const Model& model = *m;
    // Held models are left to the loop below, which places them with the matrix Gather recorded;
    // adding them here too would draw them twice.
    if (model.parts.empty() || figures_.Holds(model)) continue;
    add(model, Presented(model.gameObject(), model.transform().localToWorld()));
  }
  for (const SceneFigures::HeldModel& held : figures_.heldModels()) add(*held.model, held.matrix);
}

void SceneLooks::AddParticles(const World& world) {
  size_t room = 0;  // every emitter's whole pool, shown or not
  for (const ParticleSystem* emitter : world.ComponentsOfType<ParticleSystem>()) {
    const ParticleSystem& ps = *emitter;
    room += ps.capacity();
    if (!ps.isActiveAndEnabled()) continue;
    const float shape = static_cast<float>(ps.shape);
    for (const Particle& p : ps.particles())
      particles_.push_back({p.position, ps.SizeOf(p), ps.ColorOf(p), p.spin, shape, {0, 0}});
  }
  // Room for all of them from the next frame on, so that a frame with more particles alive than
  // any before (bursts that overlap, seldom) grows nothing; only an emitter's first wake can.
  particles_.reserve(room);
}

}  // namespace cb::window
