// Texture2D and TextureLibrary: the pixels of 2D textures as the game logic sees them, for effects
// that cut or read textures (LiquidAnim's sprite sheets). Drawing them is the window's business.
//
// Pixels are RGBA8 packed in a uint32_t, rows from the bottom up: (0, 0) is the lower-left pixel,
// as texture coordinates count. TextureLibrary holds the textures a front end has loaded, by the
// asset path a material names (the window from image files, a test from memory); it is provided
// to the world as a service (World::Provide<TextureLibrary>) and must outlive the world. A world
// without one has no pixels: effects that need them say so in the log.
// Not for: GPU uploads, mipmaps or formats other than RGBA8.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cb::game {

struct Texture2D {
  int width = 0;                 // [pixels]
  int height = 0;                // [pixels]
  std::vector<uint32_t> pixels;  // width × height, RGBA8; pixel (x, y) at y × width + x

  Texture2D() = default;
  // A texture of w × h transparent black pixels. [Limit: w, h >= 0]
  Texture2D(int w, int h);

  uint32_t GetPixel(int x, int y) const;  // asserts (x, y) lies inside
  void SetPixel(int x, int y, uint32_t rgba);
  // A new w × h texture holding the block whose lower-left pixel is (x, y); asserts the block
  // lies inside.
  Texture2D Block(int x, int y, int w, int h) const;
};

class TextureLibrary {
 public:
  // Adds or replaces the texture under `path`. Earlier Find results for other paths stay valid.
  void Add(std::string path, Texture2D texture);
  // The texture under `path`, or nullptr. Valid until that path is replaced.
  const Texture2D* Find(std::string_view path) const;

 private:
  std::map<std::string, Texture2D, std::less<>> textures_;
};

}  // namespace cb::game
