/*
 * Picks the bundled scene file to open and the size of a portrait window; the two functions share
 * no state.
 */
#include <algorithm>
#include <filesystem>

#include "app/window/window_app.h"

namespace cb::window {

std::string FindBundledScene(const std::vector<std::string>& roots) {
  // Names are the outer loop, so the prison scene in the last root still wins over the demo in the
  // first.
  for (const char* name : {"scenes/prison.yaml", "scenes/demo.yaml"}) {
    for (const std::string& root : roots) {
      if (root.empty()) continue;
      const std::filesystem::path path = std::filesystem::path(root) / name;
      std::error_code ec;
      if (std::filesystem::is_regular_file(path, ec)) return path.string();
    }
  }
  return {};
}

glm::ivec2 PortraitWindowSize(glm::ivec2 usable, int width, int height) {
  constexpr float kAspect = 9.0f / 16.0f;  // width / height
  if (width > 0 && height > 0) return {width, height};
  if (width > 0) return {width, static_cast<int>(static_cast<float>(width) / kAspect + 0.5f)};
  if (height > 0) return {static_cast<int>(static_cast<float>(height) * kAspect + 0.5f), height};
  if (usable.x <= 0 || usable.y <= 0) return {540, 960};
  float h = 0.9f * static_cast<float>(usable.y);
  // With 400x1000 usable, h starts at 900 and needs 506 across, over the 360 allowed, so h drops
  // to 640.
  if (h * kAspect > 0.9f * static_cast<float>(usable.x))
    h = 0.9f * static_cast<float>(usable.x) / kAspect;
  h = std::max(h, 480.0f);
  return {static_cast<int>(h * kAspect + 0.5f), static_cast<int>(h + 0.5f)};
}

}  // namespace cb::window
