/*
 * Settles the camera pose before anything else is drawn, because the matrix made from it serves
 * both the scene and the HUD layout.
 */
#include "app/window/window_frame.h"

#include "platform/core/log.h"
#include "platform/scene/camera.h"

namespace cb::window {

void WindowFrame::Draw(World& world, const Controls& controls, glm::ivec2 drawable,
                       uint32_t framebuffer, float dt) {
  const glm::vec2 size(drawable);
  renderer_.BeginFrame(drawable, framebuffer);
  if (world.frameCount() == 0) {
    // Nothing has started yet (cameras still where the file put them): a card, not a black or
    // half-made frame.
    batch_.BuildCard(font_, size, "Loading...");
    renderer_.DrawHud(batch_.vertices(), drawable);
    // Leaving here also keeps blend_ from easing away from a camera that has not started, and
    // keeps the previous hud_ and viewProjection_.
    return;
  }
  Camera* camera = Camera::Current(world);
  viewProjection_ = glm::mat4(1.0f);
  if (camera != nullptr) {
    const ViewPose pose = blend_.Update(camera, dt);
    viewProjection_ = ViewProjection(pose, size);
    renderer_.DrawScene(world, pose, size);
  } else if (!warnedNoCamera_) {
    warnedNoCamera_ = true;
    Log("window: no camera is shown; only the HUD is drawn");
  }
  // Null rather than the identity matrix, so the layout can tell that no camera exists.
  hud_.Build(world, size, camera != nullptr ? &viewProjection_ : nullptr);
  batch_.Build(hud_, font_, controls, dt);
  renderer_.DrawHud(batch_.vertices(), drawable);
}

}  // namespace cb::window
