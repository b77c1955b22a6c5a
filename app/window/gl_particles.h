// Particles drawn as camera-facing billboards with OpenGL ES 3: one instanced draw of a quad per
// frame, each instance a ParticleInstance (scene_looks.h); the shape (disc, puff, star, square,
// letter Z, spark) is cut out in the fragment shader, so no texture is needed. Blended over the
// scene with the depth test on and depth writes off. Needs a current GL context for its whole
// life; allocates nothing once its buffer has grown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/window/scene_looks.h"
#include "app/window/view_math.h"

namespace cb::window {

extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

class GlParticles {
 public:
  GlParticles() = default;
  GlParticles(const GlParticles&) = delete;
  GlParticles& operator=(const GlParticles&) = delete;
  ~GlParticles();

  // Takes over `program`, linked from the two shaders below (0: refused, false).
  bool Init(uint32_t program);
  // Returns the draw calls made (0 or 1).
  int Draw(const std::vector<ParticleInstance>& particles, const glm::mat4& viewProjection,
           const ViewPose& view);

 private:
  uint32_t program_ = 0, vao_ = 0, buffer_ = 0;
  size_t capacity_ = 0;
  int32_t uViewProjection_ = -1, uRight_ = -1, uUp_ = -1;
};

}  // namespace cb::window
