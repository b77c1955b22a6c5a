#include "app/window/gl_renderer.h"

#include <GLES3/gl3.h>

#include <cstddef>
#include <cstring>
#include <functional>

#include <glm/gtc/type_ptr.hpp>

#include "app/window/font.h"
#include "app/window/hud_draw.h"
#include "app/window/meshes.h"

namespace cb::window {

namespace {

constexpr const char* kSceneVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat3 uNormal;
out vec3 vNormal;
void main() {
  vNormal = uNormal * aNormal;
  gl_Position = uMvp * vec4(aPosition, 1.0);
})";

constexpr const char* kSceneFragment = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uLight;
out vec4 fragColor;
void main() {
  float diffuse = max(dot(normalize(vNormal), uLight), 0.0);
  fragColor = vec4(uColor.rgb * (0.4 + 0.6 * diffuse), uColor.a);
})";

constexpr const char* kHudVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
})";

constexpr const char* kHudFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
})";

// Towards the light: from above, a little from the left and from the camera's usual side.
const glm::vec3 kLight = glm::normalize(glm::vec3(-0.35f, 1.0f, -0.5f));

GLuint Compile(GLenum kind, const char* source, std::string& error) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char log[1024] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  error = std::string("shader: ") + log;
  glDeleteShader(shader);
  return 0;
}

GLuint Link(const char* vertex, const char* fragment, std::string& error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  const GLuint fs = vs != 0 ? Compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
  if (fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  char log[1024] = {};
  glGetProgramInfoLog(program, sizeof log, nullptr, log);
  error = std::string("shader link: ") + log;
  glDeleteProgram(program);
  return 0;
}

const void* Offset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

}  // namespace

size_t GlRenderer::MeshKeyHash::operator()(const MeshKey& k) const {
  uint32_t bits[3];
  std::memcpy(bits, &k.size, sizeof bits);
  size_t h = static_cast<size_t>(k.shape);
  for (uint32_t b : bits) h = h * 1000003u ^ std::hash<uint32_t>()(b);
  return h;
}

GlRenderer::~GlRenderer() {
  for (auto& [key, mesh] : meshes_) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vbo);
    glDeleteBuffers(1, &mesh.ibo);
  }
  if (hudVao_ != 0) glDeleteVertexArrays(1, &hudVao_);
  if (hudVbo_ != 0) glDeleteBuffers(1, &hudVbo_);
  if (atlas_ != 0) glDeleteTextures(1, &atlas_);
  if (sceneProgram_ != 0) glDeleteProgram(sceneProgram_);
  if (hudProgram_ != 0) glDeleteProgram(hudProgram_);
}

bool GlRenderer::Init(const FontAtlas& font, std::string& error) {
  sceneProgram_ = Link(kSceneVertex, kSceneFragment, error);
  hudProgram_ = sceneProgram_ != 0 ? Link(kHudVertex, kHudFragment, error) : 0;
  if (hudProgram_ == 0) return false;
  uMvp_ = glGetUniformLocation(sceneProgram_, "uMvp");
  uNormal_ = glGetUniformLocation(sceneProgram_, "uNormal");
  uColor_ = glGetUniformLocation(sceneProgram_, "uColor");
  uLight_ = glGetUniformLocation(sceneProgram_, "uLight");
  uScreen_ = glGetUniformLocation(hudProgram_, "uScreen");
  uAtlas_ = glGetUniformLocation(hudProgram_, "uAtlas");

  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               font.pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glGenVertexArrays(1, &hudVao_);
  glGenBuffers(1, &hudVbo_);
  glBindVertexArray(hudVao_);
  glBindBuffer(GL_ARRAY_BUFFER, hudVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(HudVertex),
                        Offset(offsetof(HudVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(HudVertex),
                        Offset(offsetof(HudVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(HudVertex),
                        Offset(offsetof(HudVertex, color)));
  glBindVertexArray(0);
  return true;
}

void GlRenderer::BeginFrame(glm::ivec2 drawable) {
  glViewport(0, 0, drawable.x, drawable.y);
  glClearColor(0.16f, 0.18f, 0.22f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

const GlRenderer::GpuMesh& GlRenderer::MeshFor(const Renderer& r) {
  const MeshKey key{r.mesh, r.size};
  if (auto it = meshes_.find(key); it != meshes_.end()) return it->second;
  const MeshData data = BuildMesh(r.mesh, r.size);
  GpuMesh mesh;
  glGenVertexArrays(1, &mesh.vao);
  glGenBuffers(1, &mesh.vbo);
  glGenBuffers(1, &mesh.ibo);
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        Offset(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        Offset(offsetof(MeshVertex, normal)));
  glBindVertexArray(0);
  mesh.count = static_cast<int32_t>(data.indices.size());
  return meshes_.emplace(key, mesh).first->second;
}

void GlRenderer::DrawRenderers(const World& world, const glm::mat4& viewProjection,
                               bool seeThrough) {
  for (Component* c : world.components()) {
    if (c->TypeName() != Renderer::kTypeName || !c->isActiveAndEnabled()) continue;
    const auto* r = static_cast<const Renderer*>(c);
    const glm::vec4& color = r->material.color;
    if ((color.a < 0.999f) != seeThrough || color.a <= 0.0f) continue;
    const GpuMesh& mesh = MeshFor(*r);
    const glm::mat4 model = r->transform().localToWorld();
    const glm::mat4 mvp = viewProjection * model;
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4fv(uColor_, 1, glm::value_ptr(color));
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
  }
  glBindVertexArray(0);
}

void GlRenderer::DrawScene(const World& world, const glm::mat4& viewProjection) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);  // planes are seen from both sides
  glUseProgram(sceneProgram_);
  glUniform3fv(uLight_, 1, glm::value_ptr(kLight));
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  DrawRenderers(world, viewProjection, false);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawRenderers(world, viewProjection, true);
  glDepthMask(GL_TRUE);
}

void GlRenderer::DrawHud(const std::vector<HudVertex>& vertices, glm::ivec2 drawable) {
  if (vertices.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(hudProgram_);
  glUniform2f(uScreen_, static_cast<float>(drawable.x), static_cast<float>(drawable.y));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glUniform1i(uAtlas_, 0);
  glBindVertexArray(hudVao_);
  glBindBuffer(GL_ARRAY_BUFFER, hudVbo_);
  const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(HudVertex));
  if (vertices.size() > hudCapacity_) {
    hudCapacity_ = vertices.size() * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(hudCapacity_ * sizeof(HudVertex)),
                 nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  glBindVertexArray(0);
}

}  // namespace cb::window
