/*
 * Holds the particle shaders and draws a frame's particles from one instance buffer. Init takes
 * the linked program and records the attribute layout in a vertex array; Draw then only refills
 * the buffer, sets the camera's uniforms and issues a single instanced call. Init has to succeed
 * before Draw does anything. Draw expects the opaque scene's depth to be in the bound framebuffer
 * already, so that walls hide the particles behind them.
 */
#include "app/window/gl_particles.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

namespace cb::window {

// Corners come from gl_VertexID, so no vertex buffer is needed besides the instances. The size is
// the full side of the quad, hence the 0.5: with size 2 and no spin, corner (1, 1) lies 1 to the
// right and 1 up from the centre. vCorner is passed unturned, so the shape cut out in the fragment
// shader turns with its quad.
const char* const kParticleVertex = R"(#version 300 es
layout(location = 0) in vec4 iPlace;  // position, size
layout(location = 1) in vec4 iColor;
layout(location = 2) in vec4 iLook;   // spin [deg], shape
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
flat out int vShape;
const vec2 kCorners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1),
                                 vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
void main() {
  vec2 c = kCorners[gl_VertexID];
  float a = radians(iLook.x);
  int shape = int(iLook.y + 0.5);
  // Letters stay upright; everything else turns by its spin.
  vec2 turned = shape == 4 ? c : vec2(c.x * cos(a) - c.y * sin(a), c.x * sin(a) + c.y * cos(a));
  vec3 at = iPlace.xyz + (uRight * turned.x + uUp * turned.y) * (0.5 * iPlace.w);
  gl_Position = uViewProjection * vec4(at, 1.0);
  vCorner = c;
  vColor = iColor;
  vShape = shape;
})";

// Shapes: 0 disc, 1 puff (soft), 2 star, 3 square, 4 letter Z, 5 spark (a four-pointed glint).
const char* const kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
flat in int vShape;
out vec4 fragColor;
float Segment(vec2 p, vec2 a, vec2 b) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h);
}
void main() {
  vec2 p = vCorner;
  float r = length(p);
  float alpha = 0.0;
  if (vShape == 0) {
    alpha = 1.0 - smoothstep(0.8, 1.0, r);
  } else if (vShape == 1) {
    alpha = pow(max(0.0, 1.0 - r), 1.5);
  } else if (vShape == 2) {
    float angle = atan(p.y, p.x);
    float edge = 0.45 + 0.5 * pow(abs(cos(2.5 * angle)), 3.0);
    alpha = 1.0 - smoothstep(edge - 0.12, edge, r);
  } else if (vShape == 3) {
    alpha = 1.0 - smoothstep(0.75, 0.9, max(abs(p.x), abs(p.y) * 1.6));
  } else if (vShape == 4) {
    float d = min(min(Segment(p, vec2(-0.6, 0.7), vec2(0.6, 0.7)),
                      Segment(p, vec2(0.6, 0.7), vec2(-0.6, -0.7))),
                  Segment(p, vec2(-0.6, -0.7), vec2(0.6, -0.7)));
    alpha = 1.0 - smoothstep(0.12, 0.2, d);
  } else {
    float cross = min(abs(p.x) * (0.3 + abs(p.y) * 4.0), abs(p.y) * (0.3 + abs(p.x) * 4.0));
    alpha = max(1.0 - smoothstep(0.0, 0.25, cross), 0.0) * (1.0 - smoothstep(0.6, 1.0, r));
    alpha = max(alpha, 1.0 - smoothstep(0.0, 0.35, r));
  }
  if (alpha * vColor.a < 0.01) discard;
  fragColor = vec4(vColor.rgb, vColor.a * alpha);
})";

namespace {

// With a buffer bound, glVertexAttribPointer reads its pointer argument as a byte offset into that
// buffer.
const void* Offset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

}  // namespace

GlParticles::~GlParticles() {
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
  if (program_ != 0) glDeleteProgram(program_);
}

// Call once: the names generated here replace whatever the members held. From here on the
// destructor deletes the program.
bool GlParticles::Init(uint32_t program) {
  if (program == 0) return false;
  program_ = program;
  uViewProjection_ = glGetUniformLocation(program_, "uViewProjection");
  uRight_ = glGetUniformLocation(program_, "uRight");
  uUp_ = glGetUniformLocation(program_, "uUp");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &buffer_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const auto stride = static_cast<GLsizei>(sizeof(ParticleInstance));
  // Each input reads four floats from its offset, so in ParticleInstance the size must directly
  // follow position and the shape must directly follow spin.
  const size_t offsets[3] = {offsetof(ParticleInstance, position),
                             offsetof(ParticleInstance, color), offsetof(ParticleInstance, spin)};
  for (GLuint i = 0; i < 3; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, stride, Offset(offsets[i]));
    // Advances once per instance; with the default of 0 each corner of the quad would read another
    // particle.
    glVertexAttribDivisor(i, 1);
  }
  // The vertex array remembers buffer_ for its inputs, so Draw can give that buffer new storage
  // without setting the pointers again.
  glBindVertexArray(0);
  return true;
}

int GlParticles::Draw(const std::vector<ParticleInstance>& particles,
                      const glm::mat4& viewProjection, const ViewPose& view) {
  if (particles.empty() || program_ == 0) return 0;
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  if (particles.size() > capacity_) {
    // Grows to twice the need, at least 256: 100 particles reserve 256 places, 300 reserve 600.
    // The old contents are lost, which is harmless as the upload below rewrites all that is drawn.
    capacity_ = std::max<size_t>(particles.size() * 2, 256);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(ParticleInstance)),
                 nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0,
                  static_cast<GLsizeiptr>(particles.size() * sizeof(ParticleInstance)),
                  particles.data());
  // The camera's own right and up axes in the world; spanning the quads with them keeps them
  // facing the view.
  const glm::vec3 right = view.rotation * glm::vec3(1, 0, 0);
  const glm::vec3 up = view.rotation * glm::vec3(0, 1, 0);
  glUseProgram(program_);
  glUniformMatrix4fv(uViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3fv(uRight_, 1, glm::value_ptr(right));
  glUniform3fv(uUp_, 1, glm::value_ptr(up));
  glEnable(GL_DEPTH_TEST);
  // Without depth writes overlapping particles do not cut holes in each other, while the depth
  // test still hides them behind the scene.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(vao_);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(particles.size()));
  glBindVertexArray(0);
  // The mask also governs glClear, so it goes back on; blending and the depth test stay enabled
  // for whoever draws next.
  glDepthMask(GL_TRUE);
  return 1;
}

}  // namespace cb::window
