/*
 * Draws the world, its shadows, particles and the HUD with OpenGL ES 3. After one successful Init,
 * a frame runs BeginFrame, DrawScene and DrawHud in that order. DrawScene builds the camera's and
 * the sun's matrices, and Gather sorts the world into two draw lists, one for each. The sun's list
 * is rendered to a depth texture, which the scene shader then reads while drawing the camera's
 * list, solid batches before see-through ones. Meshes and textures are uploaded when first needed
 * and kept until the destructor; stats_ is reset by BeginFrame and added to by each pass.
 */
#include "app/window/gl_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/window/backdrop.h"
#include "app/window/font.h"
#include "app/window/hud_draw.h"
#include "app/window/view_math.h"
#include "game/economy/liquid_anim.h"
#include "game/economy/texture2d.h"

namespace cb::window {

namespace {

// Vertex inputs: the mesh's (0..2) and the instance's (3..11).
constexpr const char* kSceneVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iNormal0;
layout(location = 8) in vec4 iNormal1;
layout(location = 9) in vec4 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iUv;
uniform mat4 uViewProjection;
uniform mat4 uLight;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out vec4 vShadow;
out vec2 vUv;
void main() {
  vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal;
  vColor = vec4(aColor, 1.0) * iColor;
  vShadow = uLight * world;
  vUv = (aPosition.xz + 0.5) * iUv.xy + iUv.zw;
  gl_Position = uViewProjection * world;
})";

// Points outside the shadow map count as lit. The bias grows from one to three times uTexel as a
// surface turns edge-on to the sun: over the 160 m depth range that is about 0.16 to 0.47 m,
// enough to keep surfaces from shadowing themselves. The four offset taps are averaged to soften
// edges. Unlit batches return early, so they get no fog or rim either.
constexpr const char* kSceneFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
in vec4 vShadow;
in vec2 vUv;
uniform vec3 uSun;
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform float uTexel;
uniform sampler2DShadow uShadow;
uniform sampler2D uTexture;
uniform bool uTextured;
uniform bool uUnlit;
uniform bool uRim;
out vec4 fragColor;
float Lit(vec3 n) {
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = uTexel * (1.0 + 2.0 * (1.0 - abs(dot(n, uSun))));
  float z = p.z - bias;
  float lit = 0.0;
  lit += texture(uShadow, vec3(p.xy + vec2(-0.7, -0.3) * uTexel, z));
  lit += texture(uShadow, vec3(p.xy + vec2(0.3, -0.7) * uTexel, z));
  lit += texture(uShadow, vec3(p.xy + vec2(0.7, 0.3) * uTexel, z));
  lit += texture(uShadow, vec3(p.xy + vec2(-0.3, 0.7) * uTexel, z));
  return lit * 0.25;
}
void main() {
  vec4 albedo = vColor;
  if (uTextured) albedo *= texture(uTexture, vUv);
  if (uUnlit) {
    fragColor = albedo;
    return;
  }
  vec3 n = normalize(vNormal);
  float sun = max(dot(n, uSun), 0.0);
  if (sun > 0.0) sun *= Lit(n);
  vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vec3 color = albedo.rgb * (ambient + uSunColor * sun);
  vec3 toEye = uEye - vWorld;
  float distance = length(toEye);
  if (uRim) {
    float edge = 1.0 - max(dot(n, toEye / distance), 0.0);
    color += vec3(1.0, 0.96, 0.85) * 0.55 * edge * edge * edge;
  }
  float fog = 1.0 - exp(-max(distance - uFog.x, 0.0) * uFog.y);
  fragColor = vec4(mix(color, uFogColor, fog), albedo.a);
})";

// Uses the same input locations as the scene shader, so one vertex array per mesh serves both
// passes.
constexpr const char* kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uMatrix;
void main() {
  gl_Position = uMatrix * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
})";

// Writes no colour; the depth the shadow map needs is stored by the rasteriser.
constexpr const char* kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {})";

// Positions are in pixels with the origin at the bottom left: on a screen 1920 wide, x = 960 maps
// to 0, the centre, and y = 0 maps to -1, the bottom edge.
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

// The atlas has a single channel, used as coverage: it scales the alpha and leaves the vertex
// colour alone.
constexpr const char* kHudFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
})";

// Towards the sun: high, from the south-west, so walls throw short shadows the camera sees.
const glm::vec3 kSun = glm::normalize(glm::vec3(-0.45f, 1.0f, -0.6f));
const glm::vec3 kSunColor(0.62f, 0.58f, 0.50f);
const glm::vec3 kSky(0.62f, 0.68f, 0.78f);
const glm::vec3 kGroundLight(0.40f, 0.38f, 0.34f);
// Serves as both the clear colour and the fog colour, so distant things fade into the background
// without a visible edge.
const glm::vec3 kHorizon(0.74f, 0.82f, 0.90f);
constexpr float kFogStart = 45.0f;      // [m] from the eye
// The fog share is 1 - exp(-density * distance past the start): none at 45 m, about 70% at 145 m.
constexpr float kFogDensity = 0.012f;   // per metre past the start
constexpr int kShadowSize = 1024;       // [texels]
constexpr float kShadowReach = 42.0f;   // half the side of the square the shadow covers [m]
// The sun's eye stands half of this from the focus, so casters up to 80 m before or behind it
// along the light are covered.
constexpr float kShadowDepth = 160.0f;  // [m] from the sun's eye
constexpr float kTextureTile = 4.0f;    // [m] a tiling texture's repeat

// Returns 0 on failure, with the driver's log in `error` (cut to fit the buffer) and the shader
// already deleted.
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

// Returns a program the caller owns, or 0 with `error` set. The fragment shader is not compiled
// when the vertex shader failed, so the first message is not overwritten.
GLuint Link(const char* vertex, const char* fragment, std::string& error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  const GLuint fs = vs != 0 ? Compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
  // Covers both failures, as fs is also 0 when vs is.
  if (fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here; they go when the program is deleted.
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

// Byte offset into the bound buffer, in the pointer form glVertexAttribPointer expects.
const void* Offset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

// Points the instance inputs at the instances from `first` on, in the bound array buffer.
void InstanceInputs(uint32_t first, bool depthOnly) {
  // ES 3.0 draws have no base instance, so a batch is selected by moving the pointers: a batch
  // starting at 10 begins 10 * sizeof(DrawInstance) bytes in. The settings are stored in the bound
  // vertex array, so the mesh's must be bound first.
  const size_t base = first * sizeof(DrawInstance);
  const auto stride = static_cast<GLsizei>(sizeof(DrawInstance));
  // Depth needs just the four model columns (locations 3 to 6); the scene adds three normal
  // columns, colour and uv (7 to 11). DrawInstance must therefore be laid out as consecutive vec4s
  // in that order.
  const int columns = depthOnly ? 4 : 9;
  for (int i = 0; i < columns; ++i) {
    const GLuint at = static_cast<GLuint>(3 + i);
    glEnableVertexAttribArray(at);
    glVertexAttribPointer(at, 4, GL_FLOAT, GL_FALSE, stride,
                          Offset(base + static_cast<size_t>(i) * sizeof(glm::vec4)));
    glVertexAttribDivisor(at, 1);
  }
}

// Where the camera looks on the ground (y = 0), or a point ahead of it when it looks up.
glm::vec3 Focus(const ViewPose& view) {
  const glm::vec3 forward = view.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  // The threshold keeps the division away from zero for nearly level views. From 10 m up with
  // forward.y = -0.5 the ground is 20 m along the ray; with -0.1 it would be 100 m, so the cap of
  // 60 applies.
  if (forward.y < -0.05f) {
    const float t = std::min(-view.position.y / forward.y, 60.0f);
    return view.position + forward * t;
  }
  return view.position + forward * 20.0f;
}

// Leaves `buffer` bound. Capacity counts instances, not bytes, and never shrinks: 300 instances
// reserve room for 600, and small lists reserve 256.
void UploadInstances(uint32_t buffer, size_t& capacity, const std::vector<DrawInstance>& data) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (data.size() > capacity) {
    capacity = std::max<size_t>(data.size() * 2, 256);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(DrawInstance)), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  if (!data.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size() * sizeof(DrawInstance)),
                    data.data());
}

}  // namespace

// Registers the backdrop's geometry and keeps its id for Gather; its GL buffers are made by Upload
// when it is first drawn.
GlRenderer::GlRenderer() {
  backdrop_ = meshes_.Add("backdrop", BuildBackdrop({}));
}

// Needs the GL context to be current. Also cleans up after an Init that stopped halfway, since
// names not yet created are still 0; particles_ deletes its own objects afterwards.
GlRenderer::~GlRenderer() {
  for (GpuMesh& mesh : gpu_) {
    // Upload creates the three names together, so this one test covers the buffers too.
    if (mesh.vao == 0) continue;
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vbo);
    glDeleteBuffers(1, &mesh.ibo);
  }
  for (auto& entry : textures_) glDeleteTextures(1, &entry.second);
  const GLuint buffers[] = {viewInstances_, shadowInstances_, hudVbo_};
  for (GLuint b : buffers)
    if (b != 0) glDeleteBuffers(1, &b);
  if (hudVao_ != 0) glDeleteVertexArrays(1, &hudVao_);
  const GLuint textures[] = {atlas_, shadowMap_, white_};
  for (GLuint t : textures)
    if (t != 0) glDeleteTextures(1, &t);
  if (shadowFbo_ != 0) glDeleteFramebuffers(1, &shadowFbo_);
  for (GLuint p : {sceneProgram_, depthProgram_, hudProgram_})
    if (p != 0) glDeleteProgram(p);
}

// On false, `error` says why, and whatever was already created stays in the members for the
// destructor. Needs a current context and is meant to run once, as it overwrites the members.
bool GlRenderer::Init(const FontAtlas& font, std::string& error) {
  sceneProgram_ = Link(kSceneVertex, kSceneFragment, error);
  depthProgram_ = sceneProgram_ != 0 ? Link(kDepthVertex, kDepthFragment, error) : 0;
  hudProgram_ = depthProgram_ != 0 ? Link(kHudVertex, kHudFragment, error) : 0;
  // Each link is tried only if the one before succeeded, so testing the last program covers all
  // three.
  if (hudProgram_ == 0) return false;
  if (!particles_.Init(Link(kParticleVertex, kParticleFragment, error))) return false;
  const auto at = [&](const char* name) { return glGetUniformLocation(sceneProgram_, name); };
  u_.viewProjection = at("uViewProjection");
  u_.light = at("uLight");
  u_.sun = at("uSun");
  u_.sunColor = at("uSunColor");
  u_.sky = at("uSky");
  u_.ground = at("uGround");
  u_.eye = at("uEye");
  u_.fogColor = at("uFogColor");
  u_.fog = at("uFog");
  u_.shadow = at("uShadow");
  u_.texel = at("uTexel");
  u_.texture = at("uTexture");
  u_.textured = at("uTextured");
  u_.unlit = at("uUnlit");
  u_.rim = at("uRim");
  uDepthMatrix_ = glGetUniformLocation(depthProgram_, "uMatrix");
  uScreen_ = glGetUniformLocation(hudProgram_, "uScreen");
  uAtlas_ = glGetUniformLocation(hudProgram_, "uAtlas");

  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // One byte per texel with no padding between rows, so rows are read with an alignment of 1
  // rather than the default 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               font.pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // The sun's depth, compared in the sampler with linear filtering (four texels per tap).
  glGenTextures(1, &shadowMap_);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A sampler2DShadow needs the comparison mode; without it the result is undefined. LEQUAL gives
  // 1 where the point is no farther from the sun than the stored depth, that is, where it is lit.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
  // The framebuffer has only a depth attachment, so colour output and reading are switched off.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Unbound before the result is tested, so a failed Init does not leave the shadow framebuffer
  // bound either.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    error = "the shadow map's framebuffer is incomplete";
    return false;
  }
  // Bound where a batch has no texture, so the sampler always reads white.
  const uint32_t white = 0xffffffffu;
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // A single texel is already a full mipmap chain, so the texture is complete with the default
  // filters and needs no parameters.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);

  glGenBuffers(1, &viewInstances_);
  glGenBuffers(1, &shadowInstances_);
  glGenVertexArrays(1, &hudVao_);
  glGenBuffers(1, &hudVbo_);
  // The vertex array records the three HUD inputs and their buffer once; DrawHud only binds it and
  // refills the buffer.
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

void GlRenderer::BeginFrame(glm::ivec2 drawable, uint32_t framebuffer) {
  // Kept because ShadowPass switches to its own framebuffer and viewport and must return to these.
  framebuffer_ = framebuffer;
  drawable_ = drawable;
  stats_ = {};
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, drawable.x, drawable.y);
  glClearColor(kHorizon.r, kHorizon.g, kHorizon.b, 1.0f);
  // glClear leaves depth untouched while the mask is off, so writes are enabled first.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Sends a mesh to the GPU when its version differs from the uploaded one, and otherwise returns at
// once. The reference points into gpu_, so it holds only until a later call grows that vector.
const GlRenderer::GpuMesh& GlRenderer::Upload(int id) {
  if (gpu_.size() < meshes_.count()) gpu_.resize(meshes_.count());
  GpuMesh& mesh = gpu_[static_cast<size_t>(id)];
  if (mesh.version == meshes_.version(id)) return mesh;
  const MeshData& data = meshes_.data(id);
  if (mesh.vao == 0) {
    glGenVertexArrays(1, &mesh.vao);
    glGenBuffers(1, &mesh.vbo);
    glGenBuffers(1, &mesh.ibo);
  }
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  // The index buffer binding belongs to the vertex array, so it has to be made while the mesh's
  // array is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, color)));
  // Unbound so that a later index buffer binding cannot change this mesh.
  glBindVertexArray(0);
  mesh.count = static_cast<int32_t>(data.indices.size());
  mesh.version = meshes_.version(id);
  return mesh;
}

// Textures are cached by address, and a hit returns without looking at the pixels, so a key must
// keep standing for the same unchanged picture. An invalid picture gives 0 and is not cached, so
// it is tried again on the next call.
uint32_t GlRenderer::ImageTexture(const void* key, int width, int height, const uint32_t* pixels) {
  if (const auto it = textures_.find(key); it != textures_.end()) return it->second;
  if (width <= 0 || height <= 0 || pixels == nullptr) return 0;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // The minifying filter below reads mipmaps; without them the texture would be incomplete.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  textures_.emplace(key, id);
  return id;
}

// Returns the GL texture name, or -1 for none. `uv` (scale in xy, offset in zw) is written only
// once a picture is found, so the caller must fill in a default.
int GlRenderer::TextureOf(const World& world, const RendererSource& source, glm::vec4& uv) {
  const Renderer& r = *source.renderer;
  if (r.material.texture.empty()) return -1;
  const auto upload = [&](const game::Texture2D& t) {
    const uint32_t id = ImageTexture(&t, t.width, t.height, t.pixels.data());
    return id != 0 ? static_cast<int>(id) : -1;
  };
  // A liquid shows its current frame, scrolled.
  if (const auto* liquid = r.GetComponent<game::LiquidAnim>();
      liquid != nullptr && liquid->isActiveAndEnabled() && liquid->mainTextureFrame >= 0 &&
      static_cast<size_t>(liquid->mainTextureFrame) < liquid->_animationTexture.size()) {
    const game::Texture2D& frame =
        liquid->_animationTexture[static_cast<size_t>(liquid->mainTextureFrame)];
    // A frame without a width falls through to the library lookup below.
    if (frame.width > 0) {
      // With repeat wrapping only the fraction of the offset matters: 7.25 shows the same as 0.25,
      // and small values keep their precision.
      uv = {liquid->mainTextureScale, glm::fract(liquid->mainTextureOffset)};
      return upload(frame);
    }
  }
  // Anything else repeats its texture every kTextureTile metres.
  if (const auto* library = world.Find<game::TextureLibrary>()) {
    if (const game::Texture2D* t = library->Find(r.material.texture)) {
      // The shader's uv runs 0 to 1 across a mesh one unit wide, so a scale of 10 m gives 2.5
      // repeats.
      uv = {source.scale.x / kTextureTile, source.scale.z / kTextureTile, 0.0f, 0.0f};
      return upload(*t);
    }
  }
  return -1;
}

// Rebuilds both lists from scratch for this frame. An object beyond the camera's view can still
// enter the shadow list, since its shadow may fall into view.
void GlRenderer::Gather(const World& world, const glm::mat4& viewProjection,
                        const glm::mat4& light) {
  viewFrustum_ = Frustum::FromMatrix(viewProjection);
  lightFrustum_ = Frustum::FromMatrix(light);
  view_.Clear();
  shadow_.Clear();
  // The lists take pointers, so the frustums are members rather than locals; they are set before
  // the first Add.
  view_.SetFrustum(&viewFrustum_);
  shadow_.SetFrustum(&lightFrustum_);
  GatherRenderers(world, meshes_, sources_, looks_);
  for (const RendererSource& s : sources_) {
    const Material& material = s.renderer->material;
    uint8_t flags = FlagsOf(material);
    if (s.renderer->mesh == MeshShape::Plane) flags |= kDrawNoShadow;  // flat: nothing to throw
    glm::vec4 uv(1.0f, 1.0f, 0.0f, 0.0f);
    const int texture = TextureOf(world, s, uv);
    view_.Add(s.mesh, s.model, s.radius, material.color, flags, texture, uv);
    // Depth ignores colour, texture and flags, so casters are added with plain values.
    if ((flags & kDrawNoShadow) == 0) shadow_.Add(s.mesh, s.model, s.radius, glm::vec4(1.0f), 0);
  }
  if (looks_ != nullptr) {
    for (const LookInstance& l : looks_->instances()) {
      view_.Add(l.mesh, l.model, l.radius, l.color, l.flags);
      // See-through looks are left out, as the depth map could only give them a solid shadow.
      if ((l.flags & (kDrawNoShadow | kDrawSeeThrough)) == 0)
        shadow_.Add(l.mesh, l.model, l.radius, glm::vec4(1.0f), 0);
    }
  }
  // The huge radius keeps the backdrop from being culled wherever the camera looks.
  view_.Add(backdrop_, glm::mat4(1.0f), 1e6f, glm::vec4(1.0f), kDrawNoShadow);
  view_.Finish();
  shadow_.Finish();
  stats_.instances = static_cast<uint32_t>(view_.instances().size());
  stats_.culled = view_.culled();
}

// Draws the batches of one kind, solid or see-through, one call per batch. The caller must have
// bound the matching program and filled `instanceBuffer` from the same list, because each batch's
// `first` indexes into it.
void GlRenderer::Draw(const DrawList& list, uint32_t instanceBuffer, bool depthOnly,
                      bool seeThrough) {
  for (const DrawBatch& b : list.batches()) {
    if (((b.flags & kDrawSeeThrough) != 0) != seeThrough) continue;
    const GpuMesh& mesh = Upload(b.mesh);
    if (mesh.count == 0) continue;
    glBindVertexArray(mesh.vao);
    // glVertexAttribPointer captures the buffer bound at that moment, and Upload may have just
    // bound the mesh's, so the instance buffer is bound again for every batch.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    InstanceInputs(b.first, depthOnly);
    // These uniforms exist only in the scene program; the depth program is in use otherwise.
    if (!depthOnly) {
      glUniform1i(u_.unlit, (b.flags & kDrawUnlit) != 0 ? 1 : 0);
      glUniform1i(u_.rim, (b.flags & kDrawRim) != 0 ? 1 : 0);
      glUniform1i(u_.textured, b.texture >= 0 ? 1 : 0);
      // Unit 1 is for the batch's picture; unit 0 keeps the shadow map throughout the pass.
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, b.texture >= 0 ? static_cast<GLuint>(b.texture) : white_);
    }
    glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.count));
    ++stats_.drawCalls;
    // Widened before multiplying, so large batches do not overflow 32 bits.
    stats_.triangles += static_cast<uint64_t>(meshes_.triangles(b.mesh)) * b.count;
  }
  glBindVertexArray(0);
}

// Renders the shadow list's depth as the sun sees it, then returns to the frame's framebuffer and
// viewport. Gather must have filled shadow_ with the same matrix.
void GlRenderer::ShadowPass(const glm::mat4& light) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the sun, more on slopes; together with the shader's
  // bias this prevents stripes of self-shadowing.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depthProgram_);
  glUniformMatrix4fv(uDepthMatrix_, 1, GL_FALSE, glm::value_ptr(light));
  UploadInstances(shadowInstances_, shadowCapacity_, shadow_.instances());
  Draw(shadow_, shadowInstances_, true, false);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, drawable_.x, drawable_.y);
}

void GlRenderer::DrawScene(const World& world, const ViewPose& view, glm::vec2 size) {
  const glm::mat4 viewProjection = ViewProjection(view, size);
  // The sun's view: an upright square around where the camera looks, snapped to whole texels so
  // shadow edges do not shimmer as the camera follows the guard.
  const glm::vec3 focus = Focus(view);
  // lookAt breaks down when the up vector is parallel to the view, hence the other axis for a sun
  // almost overhead; with kSun.y at 0.8 the y axis is used.
  const glm::mat4 sunView =
      glm::lookAt(focus + kSun * (kShadowDepth * 0.5f), focus,
                  std::abs(kSun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0));
  // 84 m across 1024 texels, about 0.082 m each.
  const float texelWorld = 2.0f * kShadowReach / kShadowSize;
  glm::vec4 origin = sunView * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  // How far the world's origin lies past a texel edge: at x = 10.03 it is 122 whole texels plus
  // about 0.022 m. Moving the view back by that remainder keeps fixed points on the same spot
  // within a texel as the focus moves, because the sun's direction is constant.
  const glm::vec2 snap =
      glm::vec2(origin) - glm::floor(glm::vec2(origin) / texelWorld) * texelWorld;
  const glm::mat4 snapped = glm::translate(glm::mat4(1.0f), glm::vec3(-snap, 0.0f)) * sunView;
  const glm::mat4 light =
      glm::ortho(-kShadowReach, kShadowReach, -kShadowReach, kShadowReach, 0.0f, kShadowDepth) *
      snapped;
  // Gather fills the lists both passes draw. The shadow map must be finished before the scene
  // samples it, and ShadowPass changes program and blending, so the scene's state is set after it.
  Gather(world, viewProjection, light);
  ShadowPass(light);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);  // planes are seen from both sides
  glUseProgram(sceneProgram_);
  glUniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniformMatrix4fv(u_.light, 1, GL_FALSE, glm::value_ptr(light));
  glUniform3fv(u_.sun, 1, glm::value_ptr(kSun));
  glUniform3fv(u_.sunColor, 1, glm::value_ptr(kSunColor));
  glUniform3fv(u_.sky, 1, glm::value_ptr(kSky));
  glUniform3fv(u_.ground, 1, glm::value_ptr(kGroundLight));
  glUniform3fv(u_.eye, 1, glm::value_ptr(view.position));
  glUniform3fv(u_.fogColor, 1, glm::value_ptr(kHorizon));
  glUniform2f(u_.fog, kFogStart, kFogDensity);
  // One texel in the shadow map's 0 to 1 coordinates, the unit of the shader's tap offsets and
  // bias.
  glUniform1f(u_.texel, 1.0f / kShadowSize);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);
  glUniform1i(u_.shadow, 0);
  // Matches the unit Draw binds pictures to. The two samplers differ in type, so they may not
  // share a unit.
  glUniform1i(u_.texture, 1);
  UploadInstances(viewInstances_, viewCapacity_, view_.instances());
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // Solid batches go first and write depth, so what is blended next is hidden behind them.
  Draw(view_, viewInstances_, false, false);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // See-through batches are tested against depth but do not write it, so one does not block
  // another behind it; they blend in list order.
  Draw(view_, viewInstances_, false, true);
  glDepthMask(GL_TRUE);
  // Particles come last, over everything solid and see-through. They add to the draw calls but not
  // to the triangle count.
  if (looks_ != nullptr)
    stats_.drawCalls +=
        static_cast<uint32_t>(particles_.Draw(looks_->particles(), viewProjection, view));
}

// Call after DrawScene, as it paints over whatever is in the bound framebuffer. `drawable` must be
// in the same pixels as the vertex positions.
void GlRenderer::DrawHud(const std::vector<HudVertex>& vertices, glm::ivec2 drawable) {
  if (vertices.empty()) return;
  // The HUD ignores the scene's depth, so later triangles cover earlier ones; DrawScene turns the
  // test on again.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(hudProgram_);
  glUniform2f(uScreen_, static_cast<float>(drawable.x), static_cast<float>(drawable.y));
  glActiveTexture(GL_TEXTURE0);
  // Takes over unit 0 from the shadow map, which DrawScene binds anew each frame.
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glUniform1i(uAtlas_, 0);
  glBindVertexArray(hudVao_);
  glBindBuffer(GL_ARRAY_BUFFER, hudVbo_);
  const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(HudVertex));
  if (vertices.size() > hudCapacity_) {
    // Doubled so that a HUD growing a little each frame does not reallocate every time; 600
    // vertices reserve 1200.
    hudCapacity_ = vertices.size() * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(hudCapacity_ * sizeof(HudVertex)),
                 nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  ++stats_.drawCalls;
  // Vertices form a plain triangle list without indices, three to each triangle.
  stats_.triangles += vertices.size() / 3;
  glBindVertexArray(0);
}

}  // namespace cb::window
