/*
 * Turns the world's renderers into sorted, instanced batches. GatherRenderers asks the MeshCatalog
 * for a mesh id and a stretch per renderer and works out a bounding radius; DrawList::Add culls by
 * that kind of radius and packs what decides the batch into one sortable key; Finish sorts the
 * keys and cuts the batches. A frame therefore runs Clear, the Adds, then Finish, and the
 * instances and batches read before Finish are still the previous ones.
 */
#include "app/window/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "app/window/scene_looks.h"

namespace cb::window {

// A point is inside when its clip x, y and z each lie between -w and w. Each bound is a sum or
// difference of the last row and another, so x >= -w becomes r3 + r0.
Frustum Frustum::FromMatrix(const glm::mat4& m) {
  // Rows of the matrix (glm is column-major: m[column][row]).
  auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  Frustum f;
  const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  f.planes[0] = r3 + r0;
  f.planes[1] = r3 - r0;
  f.planes[2] = r3 + r1;
  f.planes[3] = r3 - r1;
  f.planes[4] = r3 + r2;
  f.planes[5] = r3 - r2;
  for (glm::vec4& p : f.planes) {
    const float length = glm::length(glm::vec3(p));
    // With a unit normal the plane equation gives a true distance, which SphereOutside can compare
    // with a radius.
    if (length > 0.0f) p /= length;
  }
  return f;
}

// Errs towards drawing: a sphere near a corner of the volume can be outside without lying wholly
// behind one plane.
bool Frustum::SphereOutside(const glm::vec3& centre, float radius) const {
  for (const glm::vec4& p : planes)
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return true;
  return false;
}

size_t MeshCatalog::SizeHash::operator()(const glm::vec3& v) const {
  uint32_t bits[3];
  std::memcpy(bits, &v, sizeof bits);
  size_t h = 0;
  for (uint32_t b : bits) h = h * 1000003u ^ std::hash<uint32_t>()(b);
  return h;
}

MeshCatalog::MeshCatalog() {
  const std::pair<MeshShape, const char*> shapes[] = {
      {MeshShape::Box, "box"},         {MeshShape::Sphere, "sphere"},
      {MeshShape::Capsule, "capsule"}, {MeshShape::Cylinder, "cylinder"},
      {MeshShape::Cone, "cone"},       {MeshShape::Plane, "plane"}};
  for (const auto& [shape, name] : shapes)
    shapes_[static_cast<int>(shape)] = Add(name, BuildMesh(shape, glm::vec3(1.0f)));
}

int MeshCatalog::Find(std::string_view name) const {
  const auto it = byName_.find(std::string(name));
  return it != byName_.end() ? it->second : -1;
}

int MeshCatalog::Add(const std::string& name, MeshData data) {
  // Counted before data is moved from below.
  const auto triangles = static_cast<uint32_t>(data.indices.size() / 3);
  if (const auto it = byName_.find(name); it != byName_.end()) {
    Entry& e = meshes_[static_cast<size_t>(it->second)];
    e.data = std::move(data);
    e.triangles = triangles;
    ++e.version;
    return it->second;
  }
  meshes_.push_back({name, std::move(data), 0, triangles});
  const int id = static_cast<int>(meshes_.size() - 1);
  byName_.emplace(name, id);
  return id;
}

int MeshCatalog::ForShape(MeshShape shape, glm::vec3 size, glm::vec3& scale) {
  // Must come before the capsule lookup: a NaN never equals itself, so such a size would never be
  // found again.
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(size[i]) || size[i] < 0.0f) size[i] = 0.0f;
  if (shape != MeshShape::Capsule) {
    // A plane has no thickness, so y stays 1; a zero there would flatten the matrix that
    // DrawList::Add inverts for the normals.
    scale = shape == MeshShape::Plane ? glm::vec3(size.x, 1.0f, size.z) : size;
    return shapes_[static_cast<int>(shape)];
  }
  scale = glm::vec3(1.0f);
  if (const auto it = capsules_.find(size); it != capsules_.end()) return it->second;
  char name[96];
  std::snprintf(name, sizeof name, "capsule %gx%gx%g", size.x, size.y, size.z);
  const int id = Add(name, BuildMesh(MeshShape::Capsule, size));
  capsules_.emplace(size, id);
  return id;
}

// The frustum stays set, and the vectors keep their capacity for the next frame.
void DrawList::Clear() {
  instances_.clear();
  pending_.clear();
  culled_ = 0;
}

void DrawList::Add(int mesh, const glm::mat4& model, float radius, const glm::vec4& color,
                   uint8_t flags, int texture, const glm::vec4& uv) {
  if (frustum_ != nullptr && frustum_->SphereOutside(glm::vec3(model[3]), radius)) {
    ++culled_;
    return;
  }
  DrawInstance d;
  d.model = model;
  // The inverse transpose keeps normals perpendicular to surfaces under uneven stretching.
  const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
  for (int i = 0; i < 3; ++i) d.normal[i] = glm::vec4(normal[i], 0.0f);
  d.color = color;
  d.uv = uv;
  // Opaque before see-through, then by mesh, texture and flags.
  const uint64_t key = (static_cast<uint64_t>((flags & kDrawSeeThrough) != 0) << 63) |
                       (static_cast<uint64_t>(static_cast<uint32_t>(mesh) & 0xffffff) << 32) |
                       (static_cast<uint64_t>(static_cast<uint32_t>(texture + 1) & 0xffffff) << 8) |
                       flags;
  // The index is read before the push below, so it names the instance about to be added.
  pending_.push_back({key, static_cast<uint32_t>(instances_.size())});
  instances_.push_back(d);
}

void DrawList::Finish() {
  // Within a batch, the order they were added (std::stable_sort would allocate a buffer).
  std::sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  });
  sorted_.clear();
  batches_.clear();
  for (size_t i = 0; i < pending_.size(); ++i) {
    const Pending& p = pending_[i];
    // Equal keys are neighbours after the sort, so a changed key starts a batch: keys A, A, B give
    // one batch at 0 with two instances and one at 2 with one.
    if (i == 0 || p.key != pending_[i - 1].key) {
      DrawBatch b;
      b.mesh = static_cast<int>((p.key >> 32) & 0xffffff);
      // Undoes the + 1 from Add, which stored "no texture" (-1) as 0.
      b.texture = static_cast<int>((p.key >> 8) & 0xffffff) - 1;
      b.flags = static_cast<uint8_t>(p.key & 0xff);
      b.first = static_cast<uint32_t>(sorted_.size());
      batches_.push_back(b);
    }
    sorted_.push_back(instances_[p.index]);
    ++batches_.back().count;
  }
}

uint8_t FlagsOf(const Material& material) {
  uint8_t flags = 0;
  if (material.unlit) flags |= kDrawUnlit;
  // Alpha just short of 1 still counts as opaque, so rounding does not push a solid material into
  // the blended batches.
  if (material.transparent || material.color.a < 0.999f) flags |= kDrawSeeThrough | kDrawNoShadow;
  if (material.rim) flags |= kDrawRim;
  return flags;
}

void GatherRenderers(const World& world, MeshCatalog& meshes, std::vector<RendererSource>& out,
                     const SceneLooks* looks) {
  out.clear();
  for (const Renderer* r : world.ComponentsOfType<Renderer>()) {
    if (!r->isActiveAndEnabled()) continue;
    if (r->material.color.a <= 0.0f) continue;
    if (looks != nullptr && looks->Replaces(*r)) continue;
    glm::vec3 scale;
    const int mesh = meshes.ForShape(r->mesh, r->size, scale);
    const glm::mat4 world4 = looks != nullptr
                                 ? looks->Presented(r->gameObject(), r->transform().localToWorld())
                                 : r->transform().localToWorld();
    // The stretch goes into a separate matrix because the extent below multiplies it in itself;
    // measuring model's columns would count it twice.
    const glm::mat4 model = glm::scale(world4, scale);
    // The unit meshes span -0.5..0.5 (capsules their own size): half the stretched diagonal.
    const glm::vec3 extent = r->mesh == MeshShape::Capsule ? r->size : scale;
    // Column lengths are the object's own scale on each axis. An unscaled 2x1x2 box has a diagonal
    // of 3, so its radius is 1.5.
    const glm::vec3 worldExtent(glm::length(glm::vec3(world4[0])) * extent.x,
                                glm::length(glm::vec3(world4[1])) * extent.y,
                                glm::length(glm::vec3(world4[2])) * extent.z);
    out.push_back({r, model, mesh, 0.5f * glm::length(worldExtent), scale});
  }
}

}  // namespace cb::window
