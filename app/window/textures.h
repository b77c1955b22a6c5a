// The textures the game's materials name, as the game's TextureLibrary service (texture2d.h):
// effects such as LiquidAnim cut them on the CPU, and the window draws them.
//
// A material's texture is either "generated/NAME", made here from code (the project ships no
// third-party art), or a PNG file read with stb_image, its path relative to the scene's folder. A
// texture that cannot be had is said in the log, naming the material and the path; the
// material is then drawn in its colour alone. Pixels are RGBA8 with the red byte first in memory
// (R in the low byte of the uint32_t), rows from the bottom up, as GL takes them.
//
// Generated textures, all near white so the material's colour tints them:
//   generated/water     an 8 × 8 sprite sheet of 32 px frames of rippling water (one cycle)
//   generated/concrete  slabs with seams and speckle, 128 px, tiling
//   generated/grass     mottled blades, 128 px, tiling
#pragma once

#include <string>
#include <string_view>

#include "game/economy/texture2d.h"
#include "platform/meta/material.h"

namespace cb::window {

inline constexpr std::string_view kGeneratedPrefix = "generated/";

// The texture called `name` (without the prefix); false for a name nobody makes.
bool GenerateTexture(std::string_view name, game::Texture2D& out);

class WindowTextures {
 public:
  // Loads every texture the materials name that is not loaded yet; `sceneFile` is the scene's
  // path (PNG files are looked up beside it).
  void LoadFor(const MaterialLibrary& materials, const std::string& sceneFile);
  game::TextureLibrary& library() { return library_; }

 private:
  game::TextureLibrary library_;
};

}  // namespace cb::window
