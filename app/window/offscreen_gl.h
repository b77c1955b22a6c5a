// A GL ES 3 context with no display: EGL on Mesa's surfaceless platform (no X server, no window),
// drawing into a framebuffer object of a fixed size. For screenshots, tests and the benchmark.
//
// Open makes the context current on the calling thread and binds the framebuffer; ReadRgba reads
// it back as RGBA8 rows from the top down (the order image files want). A machine without an EGL
// device fails Open with the reason, so tests can skip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace cb::window {

class OffscreenGl {
 public:
  OffscreenGl() = default;
  OffscreenGl(const OffscreenGl&) = delete;
  OffscreenGl& operator=(const OffscreenGl&) = delete;
  ~OffscreenGl();

  bool Open(glm::ivec2 size, std::string& error);
  glm::ivec2 size() const { return size_; }
  // The framebuffer this context draws into (bind it again after drawing elsewhere).
  uint32_t framebuffer() const { return fbo_; }
  // Waits for the GL to finish and reads the frame: size.x * size.y * 4 bytes, top row first.
  void ReadRgba(std::vector<uint8_t>& out) const;

 private:
  void* display_ = nullptr;  // EGLDisplay
  void* context_ = nullptr;  // EGLContext
  uint32_t fbo_ = 0, color_ = 0, depth_ = 0;
  glm::ivec2 size_{0};
};

}  // namespace cb::window
