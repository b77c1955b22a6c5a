/*
 * Moves RGBA8 pictures between memory and files through the stb libraries. Both functions report
 * failure by returning false with a message that starts with the path, and leave `error` alone on
 * success.
 */
#include "app/window/image_file.h"

#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

namespace cb::window {

bool WritePng(const std::string& path, const RgbaImage& image, std::string& error) {
  // Widened before multiplying, so a large picture does not overflow int. 720 x 1280 needs exactly
  // 3,686,400 bytes.
  const size_t bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != bytes) {
    error = path + ": no picture to write";
    return false;
  }
  if (stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(),
                     image.width * 4) == 0) {
    error = path + ": cannot write the PNG file";
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, RgbaImage& out, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb expand the picture to RGBA; `channels` still reports the file's own
  // count, so the copy below must not use it.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (data == nullptr) {
    const char* why = stbi_failure_reason();
    error = path + ": cannot read the image (" + (why != nullptr ? why : "unknown") + ")";
    return false;
  }
  out.width = w;
  out.height = h;
  out.pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace cb::window
