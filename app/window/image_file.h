// PNG files: reading textures (stb_image) and writing screenshots (stb_image_write).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cb::window {

// RGBA8 pixels, four bytes each, rows from the top down as image files keep them.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// False with `error` naming the file and what went wrong.
bool WritePng(const std::string& path, const RgbaImage& image, std::string& error);
bool ReadPng(const std::string& path, RgbaImage& out, std::string& error);

}  // namespace cb::window
