// The 3D view's batches: instances of one mesh and look share a draw call, see-through ones come
// after the opaque ones, what lies outside the view is left out, and capsules keep a mesh per
// size while the other shapes share one unit mesh.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "app/window/draw_list.h"
#include "app/window/view_math.h"

namespace cb::window {
namespace {

glm::mat4 At(glm::vec3 p) {
  return glm::translate(glm::mat4(1.0f), p);
}

TEST(DrawList, GroupsInstancesByMeshTextureAndLook) {
  DrawList list;
  const glm::vec4 red(1, 0, 0, 1), glass(1, 1, 1, 0.5f);
  list.Add(0, At({0, 0, 0}), 1.0f, red, 0);
  list.Add(1, At({1, 0, 0}), 1.0f, red, 0);
  list.Add(0, At({2, 0, 0}), 1.0f, glass, kDrawSeeThrough);
  list.Add(0, At({3, 0, 0}), 1.0f, red, 0);
  list.Add(0, At({4, 0, 0}), 1.0f, red, kDrawRim);
  list.Add(0, At({5, 0, 0}), 1.0f, red, 0, 7);
  list.Finish();
  ASSERT_EQ(list.instances().size(), 6u);
  const auto& b = list.batches();
  ASSERT_EQ(b.size(), 5u);
  // Opaque first: mesh 0 plain (two instances, in the order added), textured, rim; then mesh 1;
  // the see-through one last.
  EXPECT_EQ(b[0].mesh, 0);
  EXPECT_EQ(b[0].count, 2u);
  EXPECT_EQ(glm::vec3(list.instances()[b[0].first].model[3]), glm::vec3(0, 0, 0));
  EXPECT_EQ(glm::vec3(list.instances()[b[0].first + 1].model[3]), glm::vec3(3, 0, 0));
  EXPECT_EQ(b[0].texture, -1);
  for (size_t i = 1; i + 1 < b.size(); ++i)
    EXPECT_EQ(b[i].flags & kDrawSeeThrough, 0) << "batch " << i;
  EXPECT_EQ(b.back().flags & kDrawSeeThrough, kDrawSeeThrough);
  uint32_t total = 0;
  for (const DrawBatch& batch : b) {
    EXPECT_EQ(batch.first, total) << "batches cover the instances in order";
    total += batch.count;
  }
  EXPECT_EQ(total, 6u);
  bool textured = false;
  for (const DrawBatch& batch : b) textured |= batch.texture == 7 && batch.count == 1;
  EXPECT_TRUE(textured);
}

TEST(DrawList, LeavesOutWhatTheViewCannotSee) {
  ViewPose pose;  // at the origin looking along +Z
  pose.fieldOfView = 60.0f;
  const Frustum frustum = Frustum::FromMatrix(ViewProjection(pose, {720, 1280}));
  DrawList list;
  list.SetFrustum(&frustum);
  const glm::vec4 c(1.0f);
  list.Add(0, At({0, 0, 10}), 0.5f, c, 0);     // ahead
  list.Add(0, At({0, 0, -10}), 0.5f, c, 0);    // behind
  list.Add(0, At({40, 0, 10}), 0.5f, c, 0);    // far off to the side
  list.Add(0, At({3.8f, 0, 10}), 1.0f, c, 0);  // its centre just outside, its edge inside
  list.Add(0, At({0, 0, 600}), 1.0f, c, 0);    // past the far plane
  list.Finish();
  EXPECT_EQ(list.instances().size(), 2u);
  EXPECT_EQ(list.culled(), 3u);
}

TEST(MeshCatalog, SharesUnitMeshesAndKeepsACapsuleMeshPerSize) {
  MeshCatalog meshes;
  glm::vec3 scale;
  const int box = meshes.ForShape(MeshShape::Box, {2, 3, 4}, scale);
  EXPECT_EQ(scale, glm::vec3(2, 3, 4));
  EXPECT_EQ(meshes.ForShape(MeshShape::Box, {1, 1, 1}, scale), box);
  EXPECT_EQ(meshes.ForShape(MeshShape::Plane, {5, 9, 6}, scale), meshes.Find("plane"));
  EXPECT_EQ(scale, glm::vec3(5, 1, 6)) << "a plane ignores y";
  const size_t before = meshes.count();
  const int person = meshes.ForShape(MeshShape::Capsule, {0.6f, 1.8f, 0.6f}, scale);
  EXPECT_EQ(scale, glm::vec3(1.0f)) << "a capsule is built at its size";
  EXPECT_EQ(meshes.ForShape(MeshShape::Capsule, {0.6f, 1.8f, 0.6f}, scale), person);
  EXPECT_NE(meshes.ForShape(MeshShape::Capsule, {0.6f, 1.2f, 0.6f}, scale), person);
  EXPECT_EQ(meshes.count(), before + 2);
  EXPECT_GT(meshes.triangles(person), 0u);
  // A negative or NaN size never stretches a mesh inside out.
  meshes.ForShape(MeshShape::Sphere, {-1.0f, NAN, 2.0f}, scale);
  EXPECT_EQ(scale, glm::vec3(0, 0, 2));
}

TEST(MeshCatalog, AMeshAddedByNameIsReplacedInPlace) {
  MeshCatalog meshes;
  const int id = meshes.Add("figure", BuildMesh(MeshShape::Box, glm::vec3(1.0f)));
  const uint32_t version = meshes.version(id);
  EXPECT_EQ(meshes.Find("figure"), id);
  EXPECT_EQ(meshes.Add("figure", BuildMesh(MeshShape::Cone, glm::vec3(1.0f))), id);
  EXPECT_GT(meshes.version(id), version) << "the GL side uploads it again";
  EXPECT_EQ(meshes.Find("nothing"), -1);
}

}  // namespace
}  // namespace cb::window
