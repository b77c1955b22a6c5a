/*
 * Flattens a model's parts into one indexed mesh, and hashes the part fields that mesh is built
 * from. A field that BuildModel starts to use must join ModelKey too, or different models would
 * share a mesh.
 */
#include "app/window/models.h"

#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/transform.h"

namespace cb::window {

MeshData BuildModel(const Model& model) {
  MeshData out;
  for (const ModelPart& part : model.parts) {
    const MeshData piece = BuildMesh(part.mesh, part.size);
    const glm::quat turn = QuatFromEuler(part.rotation);
    // A piece's indices count from 0, so they shift by the vertices already merged: after a
    // 24-vertex box, index 2 becomes 26.
    const auto first = static_cast<uint32_t>(out.vertices.size());
    for (MeshVertex v : piece.vertices) {
      v.position = part.position + turn * v.position;
      // Turning is enough, since the size is already in the mesh and nothing is scaled here.
      v.normal = turn * v.normal;
      v.color = glm::vec3(part.material.color);
      out.vertices.push_back(v);
    }
    for (uint32_t i : piece.indices) out.indices.push_back(first + i);
  }
  return out;
}

namespace {

void Mix(uint64_t& h, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < bytes; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;  // FNV-1a
  }
}

}  // namespace

uint64_t ModelKey(const Model& model) {
  uint64_t h = 14695981039346656037ull;
  // Part order counts: the same parts listed differently give another key.
  for (const ModelPart& part : model.parts) {
    Mix(h, &part.mesh, sizeof part.mesh);
    Mix(h, &part.size, sizeof part.size);
    Mix(h, &part.position, sizeof part.position);
    Mix(h, &part.rotation, sizeof part.rotation);
    Mix(h, &part.material.color, sizeof part.material.color);
  }
  return h;
}

}  // namespace cb::window
