/*
 * Fills a texture library, keyed by the full string a material names, from painting code or PNG
 * files. LoadFor picks the source by the prefix and adds a texture only once it is complete, so a
 * failed one has no entry and is tried, and logged, again on the next call. The painters replace
 * the texture they are given and write it through Pack, with Lattice and Noise as their repeatable
 * randomness.
 */
#include "app/window/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>

#include "app/window/image_file.h"
#include "platform/core/log.h"

namespace cb::window {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Clamping matters: water's glints can reach 0.94 + 0.15 = 1.09, which would otherwise spill into
// the next channel. Adding 0.5 rounds to nearest, so 0.5 becomes 128.
uint32_t Pack(float r, float g, float b, float a = 1.0f) {
  const auto byte = [](float v) {
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

// A repeatable value noise in 0..1 on an integer lattice of `period` cells (so it tiles).
float Lattice(int x, int y, int period, uint32_t seed) {
  // % keeps the sign of x, hence the second step: with period 8, -1 becomes 7, and 8 becomes 0.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  // Unsigned arithmetic, so the products wrap instead of overflowing.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

// Blends the four lattice values around the point. A texture tiles only if its width spans a whole
// number of periods.
float Noise(float x, float y, int period, uint32_t seed) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  // Eases the blend so that its slope is 0 at the lattice points and the cells show no creases:
  // 0.25 becomes about 0.16.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = Lattice(ix, iy, period, seed), b = Lattice(ix + 1, iy, period, seed);
  const float c = Lattice(ix, iy + 1, period, seed), d = Lattice(ix + 1, iy + 1, period, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

void Water(game::Texture2D& out) {
  constexpr int kTiles = 8, kFrame = 32;
  out = game::Texture2D(kTiles * kFrame, kTiles * kFrame);
  for (int frame = 0; frame < kTiles * kTiles; ++frame) {
    // Frame 0 is the top-left tile; texture rows count upwards.
    const int tx = frame % kTiles, ty = kTiles - 1 - frame / kTiles;
    // One full turn over the 64 frames, so the last frame leads back into the first.
    const float phase = kTwoPi * static_cast<float>(frame) / (kTiles * kTiles);
    for (int y = 0; y < kFrame; ++y)
      for (int x = 0; x < kFrame; ++x) {
        const float u = kTwoPi * static_cast<float>(x) / kFrame;
        const float v = kTwoPi * static_cast<float>(y) / kFrame;
        // Whole multiples of u and v make each frame tile, and whole multiples of phase close the
        // cycle. The weights add up to 1, so wave stays within -1..1.
        const float wave = std::sin(u * 2 + phase) * 0.5f + std::sin(v * 3 - phase * 2) * 0.3f +
                           std::sin((u + v) * 1 + phase) * 0.2f;
        const float light = 0.82f + 0.12f * wave;
        const float glint = wave > 0.8f ? 0.15f : 0.0f;
        out.SetPixel(tx * kFrame + x, ty * kFrame + y,
                     Pack(light * 0.9f + glint, light * 0.97f + glint, light + glint));
      }
  }
}

void Concrete(game::Texture2D& out) {
  constexpr int kSize = 128;
  out = game::Texture2D(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // Soft blotches plus a grain for each pixel, together 0.845 to 0.955. 128 / 16 gives 8
      // cells, the period passed, so the edges match.
      float v = 0.9f + 0.06f * (Noise(fx / 16, fy / 16, 8, 3) - 0.5f) +
                0.05f * (Lattice(x, y, kSize, 9) - 0.5f);
      // Slab seams every 64 px (two slabs a tile).
      if (x % 64 == 0 || y % 64 == 0) v *= 0.88f;
      out.SetPixel(x, y, Pack(v, v, v * 0.98f));
    }
}

void Grass(game::Texture2D& out) {
  constexpr int kSize = 128;
  out = game::Texture2D(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float patches = Noise(fx / 32, fy / 32, 4, 5);
      // Halving y gives two rows the same value, so the specks are one pixel wide and two tall.
      const float blades = Lattice(x, y / 2, kSize, 11);
      const float v = 0.84f + 0.1f * patches + 0.08f * (blades - 0.5f);
      out.SetPixel(x, y, Pack(v * 0.96f, v, v * 0.9f));
    }
}

}  // namespace

// An unknown name leaves `out` untouched.
bool GenerateTexture(std::string_view name, game::Texture2D& out) {
  if (name == "water")
    Water(out);
  else if (name == "concrete")
    Concrete(out);
  else if (name == "grass")
    Grass(out);
  else
    return false;
  return true;
}

void WindowTextures::LoadFor(const MaterialLibrary& materials, const std::string& sceneFile) {
  // A bare file name has an empty parent, so its textures are then looked up from the working
  // directory.
  const std::filesystem::path folder = std::filesystem::path(sceneFile).parent_path();
  for (const Material& m : materials.all()) {
    // Materials that share a texture load it once.
    if (m.texture.empty() || library_.Find(m.texture) != nullptr) continue;
    game::Texture2D texture;
    if (std::string_view(m.texture).starts_with(kGeneratedPrefix)) {
      if (!GenerateTexture(std::string_view(m.texture).substr(kGeneratedPrefix.size()), texture)) {
        Logf("window: material '{}': no generated texture '{}'; drawn in its colour", m.name,
             m.texture);
        continue;
      }
    } else {
      RgbaImage image;
      std::string error;
      if (!ReadPng((folder / m.texture).string(), image, error)) {
        Logf("window: material '{}': {}; drawn in its colour", m.name, error);
        continue;
      }
      texture = game::Texture2D(image.width, image.height);
      // Files keep the top row first; textures count rows from the bottom.
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
          // Row 0 reads the image's last row: of 4 rows, row 3. The cast makes the offset a size_t
          // before it is multiplied.
          const uint8_t* p =
              &image.pixels[(static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4];
          // Alpha is cast first because shifting an int by 24 could reach its sign bit.
          texture.SetPixel(x, y, p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        }
    }
    library_.Add(m.texture, std::move(texture));
  }
}

}  // namespace cb::window
