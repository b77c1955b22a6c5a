/*
 * Keeps each texture as one flat row-by-row array, which GetPixel, SetPixel and Block index in the
 * same way. The library owns its textures and hands out pointers into its map, whose nodes stay
 * put when other paths are added.
 */
#include "game/economy/texture2d.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

namespace cb::game {

Texture2D::Texture2D(int w, int h) : width(w), height(h) {
  assert(w >= 0 && h >= 0 && "Texture2D: a size cannot be negative");
  // Both sizes are widened before multiplying, so the pixel count is not computed in int.
  pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
}

uint32_t Texture2D::GetPixel(int x, int y) const {
  assert(x >= 0 && x < width && y >= 0 && y < height && "Texture2D::GetPixel: outside the texture");
  return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

void Texture2D::SetPixel(int x, int y, uint32_t rgba) {
  assert(x >= 0 && x < width && y >= 0 && y < height && "Texture2D::SetPixel: outside the texture");
  pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = rgba;
}

Texture2D Texture2D::Block(int x, int y, int w, int h) const {
  assert(x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= width && y + h <= height &&
         "Texture2D::Block: the block must lie inside the texture");
  Texture2D block(w, h);
  for (int row = 0; row < h; ++row) {
    // In a texture 8 pixels wide, Block(2, 1, 3, 2) copies 3 pixels from index 10, then 3 from
    // index 18.
    const auto from = pixels.begin() + (static_cast<ptrdiff_t>(y + row) * width + x);
    std::copy(from, from + w, block.pixels.begin() + static_cast<ptrdiff_t>(row) * w);
  }
  return block;
}

void TextureLibrary::Add(std::string path, Texture2D texture) {
  textures_.insert_or_assign(std::move(path), std::move(texture));
}

const Texture2D* TextureLibrary::Find(std::string_view path) const {
  // The map's transparent comparator allows this lookup without building a std::string.
  const auto it = textures_.find(path);
  return it != textures_.end() ? &it->second : nullptr;
}

}  // namespace cb::game
