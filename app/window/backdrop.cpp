#include "app/window/backdrop.h"

#include <cmath>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

namespace cb::window {

namespace {

// The same land every run: a small hash rather than the world's random.
float Hash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffffffu) / static_cast<float>(0xffffff);
}

class Merger {
 public:
  explicit Merger(MeshData& out) : out_(out) {}

  // A flat rectangle facing up, from `min` to `max` in XZ at height `y`.
  void Patch(glm::vec2 min, glm::vec2 max, float y, glm::vec3 color) {
    const auto base = static_cast<uint32_t>(out_.vertices.size());
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    out_.vertices.push_back({{min.x, y, min.y}, up, color});
    out_.vertices.push_back({{max.x, y, min.y}, up, color});
    out_.vertices.push_back({{max.x, y, max.y}, up, color});
    out_.vertices.push_back({{min.x, y, max.y}, up, color});
    // Counter-clockwise seen from above (+Y), in our left-handed frame.
    out_.indices.insert(out_.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  }

  // A unit shape stretched to `size` at `at`, turned `yaw` degrees about Y.
  void Shape(MeshShape shape, glm::vec3 at, glm::vec3 size, float yaw, glm::vec3 color) {
    const MeshData unit = BuildMesh(shape, size);
    const glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), at), glm::radians(yaw),
                                    glm::vec3(0.0f, 1.0f, 0.0f));
    const auto base = static_cast<uint32_t>(out_.vertices.size());
    for (const MeshVertex& v : unit.vertices)
      out_.vertices.push_back({glm::vec3(m * glm::vec4(v.position, 1.0f)),
                               glm::vec3(m * glm::vec4(v.normal, 0.0f)), color});
    for (uint32_t i : unit.indices) out_.indices.push_back(base + i);
  }

 private:
  MeshData& out_;
};

bool Inside(glm::vec2 p, glm::vec2 min, glm::vec2 max) {
  return p.x > min.x && p.x < max.x && p.y > min.y && p.y < max.y;
}

}  // namespace

MeshData BuildBackdrop(const BackdropPlan& plan) {
  MeshData out;
  Merger m(out);
  const glm::vec2 lo = plan.keepOutMin - plan.reach, hi = plan.keepOutMax + plan.reach;
  const float y = plan.groundY;
  const float roadLo = plan.roadZ - plan.roadWidth * 0.5f,
              roadHi = plan.roadZ + plan.roadWidth * 0.5f;
  const glm::vec3 grass(0.42f, 0.56f, 0.30f);
  // Fields in a grid of plots; the compound's square and the road are left out.
  const glm::vec3 crops[] = {{0.47f, 0.60f, 0.31f},
                             {0.62f, 0.62f, 0.33f},
                             {0.36f, 0.52f, 0.28f},
                             {0.70f, 0.60f, 0.36f},
                             {0.52f, 0.44f, 0.30f}};
  constexpr float kPlot = 26.0f;
  for (float x = lo.x; x < hi.x; x += kPlot) {
    for (float z = lo.y; z < hi.y; z += kPlot) {
      const int ix = static_cast<int>(std::floor(x / kPlot));
      const int iz = static_cast<int>(std::floor(z / kPlot));
      const glm::vec3 crop = crops[static_cast<int>(Hash(ix, iz) * 5.0f) % 5];
      const glm::vec3 color = crop * (0.92f + 0.16f * Hash(iz, ix));
      // Under the compound the level's own ground covers the plot; the road cuts it in two.
      const float pieces[2][2] = {{z, std::min(z + kPlot, roadLo)},
                                  {std::max(z, roadHi), z + kPlot}};
      for (const auto& piece : pieces) {
        if (piece[1] <= piece[0]) continue;
        m.Patch({x, piece[0]}, {x + kPlot, piece[1]}, y, color);
        // A darker hedge along the plot's south edge.
        m.Patch({x, piece[0]}, {x + kPlot, piece[0] + 0.8f}, y + 0.02f, grass * 0.7f);
      }
    }
  }
  // The road, both ways past the compound, with a verge and a dashed centre line.
  m.Patch({lo.x, roadLo}, {hi.x, roadHi}, y + 0.01f, {0.30f, 0.30f, 0.32f});
  m.Patch({lo.x, roadLo - 1.2f}, {hi.x, roadLo}, y + 0.01f, {0.55f, 0.52f, 0.44f});
  m.Patch({lo.x, roadHi}, {hi.x, roadHi + 1.2f}, y + 0.01f, {0.55f, 0.52f, 0.44f});
  // The centre line runs on across the level's own stretch of road, just above it.
  for (float x = lo.x; x < hi.x; x += 6.0f)
    m.Patch({x, plan.roadZ - 0.12f}, {x + 3.0f, plan.roadZ + 0.12f}, plan.markingY,
            {0.92f, 0.90f, 0.80f});
  // A post-and-rail fence along the road's far side.
  const float fenceZ = roadLo - 2.5f;
  const glm::vec3 wood(0.55f, 0.40f, 0.26f);
  for (float x = lo.x * 0.5f; x < hi.x * 0.5f; x += 4.0f)
    m.Shape(MeshShape::Box, {x, y + 0.6f, fenceZ}, {0.18f, 1.2f, 0.18f}, 0.0f, wood);
  m.Shape(MeshShape::Box, {0.0f, y + 0.9f, fenceZ}, {hi.x - lo.x, 0.1f, 0.08f}, 0.0f, wood);
  m.Shape(MeshShape::Box, {0.0f, y + 0.5f, fenceZ}, {hi.x - lo.x, 0.1f, 0.08f}, 0.0f, wood);
  // Trees: scattered, thicker near the compound, none on the road or inside.
  const glm::vec2 near = plan.keepOutMin - 70.0f, far = plan.keepOutMax + 70.0f;
  for (int i = 0; i < 260; ++i) {
    const glm::vec2 p(near.x + (far.x - near.x) * Hash(i, 17),
                      near.y + (far.y - near.y) * Hash(29, i));
    if (Inside(p, plan.keepOutMin - 3.0f, plan.keepOutMax + 3.0f)) continue;
    if (p.y > roadLo - 4.0f && p.y < roadHi + 3.0f) continue;
    const float h = 4.0f + 3.0f * Hash(i, i);
    const glm::vec3 leaf = glm::vec3(0.20f, 0.42f, 0.20f) * (0.8f + 0.4f * Hash(i, 5));
    m.Shape(MeshShape::Cylinder, {p.x, y + h * 0.2f, p.y}, {0.4f, h * 0.4f, 0.4f}, 0.0f,
            wood * 0.8f);
    if (Hash(i, 3) < 0.5f)
      m.Shape(MeshShape::Cone, {p.x, y + h * 0.6f, p.y}, {h * 0.5f, h * 0.8f, h * 0.5f}, 0.0f,
              leaf);
    else
      m.Shape(MeshShape::Sphere, {p.x, y + h * 0.6f, p.y}, glm::vec3(h * 0.55f), 0.0f, leaf);
  }
  return out;
}

}  // namespace cb::window
