// The Renderer's meshes: every closed shape is watertight and wound outwards (each edge shared by
// exactly two triangles running it in opposite directions, and the enclosed volume positive and
// right), normals are unit length and point the way their triangles face.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include "app/window/meshes.h"

namespace cb::window {
namespace {

// Builds shapes with BuildMesh and judges the triangles themselves rather than comparing them with
// stored meshes. The parametrised test walks the triangles once, testing winding and normals,
// adding up volume and noting directed edges by welded corner; edges and total are judged after
// the walk, since only the whole mesh can answer for them. Two plain tests cover the open plane,
// vertex counts and unusable sizes.
constexpr float kPi = std::numbers::pi_v<float>;

struct ShapeCase {
  const char* name;
  MeshShape shape;
  glm::vec3 size;
  float volume;     // what the real shape holds [m³]
  float tolerance;  // the share of it a faceted mesh may miss
};

// The round shapes are low-poly (16 segments around, 8 rings pole to pole): a sphere of them holds
// about 6% less than the real one, a cylinder about 2.5%.
constexpr float kRound = 0.08f;

std::ostream& operator<<(std::ostream& os, const ShapeCase& c) {
  return os << c.name;
}

using Corner = std::tuple<long, long, long>;
// Rounds to a grid of 1e-4, so vertices that repeat a corner with another normal share one key: x
// = 0.5 becomes 5000. Whole numbers also make -0 and 0 the same corner.
Corner Weld(glm::vec3 p) {
  return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

class ClosedMesh : public testing::TestWithParam<ShapeCase> {};

TEST_P(ClosedMesh, IsWatertightWoundOutwardsAndHoldsItsVolume) {
  const ShapeCase& c = GetParam();
  const MeshData mesh = BuildMesh(c.shape, c.size);
  ASSERT_FALSE(mesh.indices.empty());
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  std::map<std::pair<Corner, Corner>, int> edges;  // directed, between welded corners
  double volume = 0;
  for (size_t t = 0; t < mesh.indices.size(); t += 3) {
    const uint32_t i[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
    for (uint32_t k : i) ASSERT_LT(k, mesh.vertices.size());
    const glm::vec3 a = mesh.vertices[i[0]].position, b = mesh.vertices[i[1]].position,
                    d = mesh.vertices[i[2]].position;
    // Points to the side from which a, b, d run counter-clockwise. Its length is twice the area,
    // so zero means a collapsed triangle.
    const glm::vec3 face = glm::cross(b - a, d - a);
    ASSERT_GT(glm::length(face), 0.0f) << "a degenerate triangle at " << t / 3;
    for (uint32_t k : i)
      EXPECT_GT(glm::dot(face, mesh.vertices[k].normal), 0.0f) << "triangle " << t / 3;
    // Signed volume of the tetrahedron from the origin to this triangle; over a closed,
    // outward-wound mesh the parts add up to the volume, wherever the origin lies.
    volume += glm::dot(a, glm::cross(b, d)) / 6.0;
    for (int e = 0; e < 3; ++e)
      ++edges[{Weld(mesh.vertices[i[e]].position), Weld(mesh.vertices[i[(e + 1) % 3]].position)}];
  }
  for (const auto& [edge, count] : edges) {
    EXPECT_EQ(count, 1) << "an edge run twice the same way";
    EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << "an open edge";
  }
  EXPECT_NEAR(volume, c.volume, c.volume * c.tolerance);
  for (const MeshVertex& v : mesh.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-5f);
}

// s holds full widths, so the half-axes multiply to s.x * s.y * s.z / 8: {2, 1, 0.5} gives 4/3 *
// pi / 8 = 0.524, the same as a sphere of width 1.
float Ellipsoid(glm::vec3 s) {
  return 4.0f / 3.0f * kPi * s.x * s.y * s.z / 8.0f;
}

// The capsule {1, 2, 1} is a cylinder 1 high between two half spheres: 0.785 + 0.524 = 1.309. The
// squat one is lower than it is wide, which leaves no room for a cylinder, so an ellipsoid is
// expected.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ClosedMesh,
    testing::Values(
        ShapeCase{"box", MeshShape::Box, {1, 2, 3}, 6.0f, 1e-5f},
        ShapeCase{"sphere", MeshShape::Sphere, {1, 1, 1}, Ellipsoid({1, 1, 1}), kRound},
        ShapeCase{"ellipsoid", MeshShape::Sphere, {2, 1, 0.5f}, Ellipsoid({2, 1, 0.5f}), kRound},
        ShapeCase{"capsule",
                  MeshShape::Capsule,
                  {1, 2, 1},
                  kPi * 0.25f * 1.0f + Ellipsoid({1, 1, 1}),
                  kRound},
        ShapeCase{
            "squat capsule", MeshShape::Capsule, {1, 0.5f, 1}, Ellipsoid({1, 0.5f, 1}), kRound},
        ShapeCase{"cylinder", MeshShape::Cylinder, {1, 2, 1}, kPi * 0.25f * 2.0f, kRound},
        ShapeCase{"cone", MeshShape::Cone, {2, 3, 2}, kPi * 3.0f / 3.0f, kRound}),
    [](const testing::TestParamInfo<ShapeCase>& param) {
      // gtest allows only letters, digits and underscores in a parameter name.
      std::string name = param.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST(Mesh, BoxAndPlaneHaveOneQuadPerFace) {
  // Corners are repeated per face because each face has its own normal: 6 * 4 = 24 vertices, 6 * 2
  // * 3 = 36 indices.
  const MeshData box = BuildMesh(MeshShape::Box, {1, 1, 1});
  EXPECT_EQ(box.vertices.size(), 24u);
  EXPECT_EQ(box.indices.size(), 36u);
  const MeshData plane = BuildMesh(MeshShape::Plane, {20, 5, 10});
  ASSERT_EQ(plane.vertices.size(), 4u);
  EXPECT_EQ(plane.indices.size(), 6u);
  for (const MeshVertex& v : plane.vertices) {
    EXPECT_EQ(v.position.y, 0.0f) << "a plane ignores the height";
    EXPECT_EQ(v.normal, glm::vec3(0, 1, 0));
    EXPECT_EQ(std::abs(v.position.x), 10.0f);
    EXPECT_EQ(std::abs(v.position.z), 5.0f);
  }
  const glm::vec3 a = plane.vertices[plane.indices[0]].position;
  const glm::vec3 b = plane.vertices[plane.indices[1]].position;
  const glm::vec3 c = plane.vertices[plane.indices[2]].position;
  EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f) << "the plane faces up";
}

TEST(Mesh, BadSizesGiveFlatShapesNotNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (MeshShape shape : {MeshShape::Box, MeshShape::Sphere, MeshShape::Capsule,
                          MeshShape::Cylinder, MeshShape::Cone, MeshShape::Plane}) {
    for (glm::vec3 size : {glm::vec3(0.0f), glm::vec3(-1, 2, 1), glm::vec3(nan, 1, 1)}) {
      const MeshData mesh = BuildMesh(shape, size);
      for (const MeshVertex& v : mesh.vertices) {
        EXPECT_TRUE(std::isfinite(v.position.x + v.position.y + v.position.z));
        // A flat shape still needs unit normals, though the cross product of a collapsed side is
        // zero and cannot be normalised.
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
      }
    }
  }
}

}  // namespace
}  // namespace cb::window
