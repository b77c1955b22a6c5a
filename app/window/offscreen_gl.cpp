/*
 * Draws with no window: EGL supplies a context that is current without a surface, and a
 * framebuffer object with colour and depth renderbuffers stands in for the screen. Open works in
 * steps and stores handles as it goes, so the destructor can release whatever a failed Open left
 * behind. ReadRgba needs a successful Open and this context current on the calling thread.
 */
#include "app/window/offscreen_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <string_view>

namespace cb::window {

namespace {

// Reading the EGL error also resets it, so call this straight after the failing call, before
// another EGL call replaces the code.
std::string EglError(std::string_view what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}

// Matches whole words of a space-separated list, because a plain search for EGL_KHR_image would
// also accept EGL_KHR_image_base. A null list, as a failed query returns, has no extensions.
bool HasExtension(const char* list, std::string_view name) {
  if (list == nullptr) return false;
  std::string_view all(list);
  for (size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
    const bool startsWord = at == 0 || all[at - 1] == ' ';
    const bool endsWord = at + name.size() == all.size() || all[at + name.size()] == ' ';
    if (startsWord && endsWord) return true;
  }
  return false;
}

}  // namespace

// GL objects are deleted while the context is still current, so this belongs on the thread that
// called Open. If making the context current failed, the object names are still 0 and no GL call
// is made.
OffscreenGl::~OffscreenGl() {
  if (context_ != nullptr) {
    if (fbo_ != 0) glDeleteFramebuffers(1, &fbo_);
    if (color_ != 0) glDeleteRenderbuffers(1, &color_);
    if (depth_ != 0) glDeleteRenderbuffers(1, &depth_);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, static_cast<EGLContext>(context_));
  }
  if (display_ != nullptr) eglTerminate(display_);
  eglReleaseThread();
}

bool OffscreenGl::Open(glm::ivec2 size, std::string& error) {
  // With no display yet, this asks for the client extensions; an EGL that cannot answer returns
  // null, which the check treats as unsupported.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
    return false;
  }
  // eglGetProcAddress may return a pointer even for an unsupported function, so the extension
  // check above has to come first.
  auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getDisplay == nullptr) {
    error = "EGL has no eglGetPlatformDisplayEXT";
    return false;
  }
  EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
    error = EglError("eglInitialize (surfaceless)");
    return false;
  }
  // Stored once initialised; from here on the destructor terminates it, whichever later step
  // fails.
  display_ = display;
  if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
    error = "EGL cannot make a context current without a surface";
    return false;
  }
  if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
    error = EglError("eglBindAPI (OpenGL ES)");
    return false;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                               EGL_NONE};
  // No EGL config is needed for pixel formats, as the renderbuffers below set them.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    error = EglError("eglCreateContext (OpenGL ES 3)");
    return false;
  }
  context_ = context;
  if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
    error = EglError("eglMakeCurrent");
    return false;
  }
  // At least 1 x 1, since an attachment with a zero side makes the framebuffer incomplete.
  size_ = glm::max(size, glm::ivec2(1));
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size_.x, size_.y);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size_.x, size_.y);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the offscreen framebuffer is incomplete";
    return false;
  }
  return true;
}

void OffscreenGl::ReadRgba(std::vector<uint8_t>& out) const {
  const size_t row = static_cast<size_t>(size_.x) * 4;
  out.resize(row * static_cast<size_t>(size_.y));
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  // GL's rows start at the bottom.
  std::vector<uint8_t> swap(row);
  // Swaps rows from the outside in. With height 5, rows 0 and 4 then 1 and 3 change places, and
  // row 2 is already right.
  for (int y = 0; y < size_.y / 2; ++y) {
    uint8_t* a = out.data() + static_cast<size_t>(y) * row;
    uint8_t* b = out.data() + static_cast<size_t>(size_.y - 1 - y) * row;
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
}

}  // namespace cb::window
