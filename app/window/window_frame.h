// One drawn frame of the game, the same in the window and offscreen: the eased camera
// (camera_blend.h), the lit scene (gl_renderer.h), then the HUD on top (hud_layout.h,
// hud_draw.h). Needs a current GL context for its whole life.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "app/window/camera_blend.h"
#include "app/window/font.h"
#include "app/window/gl_renderer.h"
#include "app/window/hud_draw.h"
#include "app/window/hud_layout.h"
#include "platform/core/world.h"

namespace cb::window {

class Controls;

class WindowFrame {
 public:
  explicit WindowFrame(const FontAtlas& font) : font_(font) {}
  bool Init(std::string& error) { return renderer_.Init(font_, error); }

  // Draws `world` into `framebuffer` (0: the window's) of `drawable` pixels; `dt` is the real time
  // since the last frame [s] (camera blends and HUD effects run on it).
  void Draw(World& world, const Controls& controls, glm::ivec2 drawable, uint32_t framebuffer,
            float dt);
  // A new world: forget the old camera, so the first view is not eased from it.
  void Reset() { blend_.Reset(); }

  const HudLayout& hud() const { return hud_; }
  const FrameStats& stats() const { return renderer_.stats(); }
  GlRenderer& renderer() { return renderer_; }
  // The view-projection of the last frame (identity when there was no camera).
  const glm::mat4& viewProjection() const { return viewProjection_; }

 private:
  const FontAtlas& font_;
  GlRenderer renderer_;
  CameraBlend blend_;
  HudLayout hud_;
  HudBatch batch_;
  glm::mat4 viewProjection_{1.0f};
  bool warnedNoCamera_ = false;
};

}  // namespace cb::window
