#include <filesystem>

#include "app/window/window_app.h"

namespace cb::window {

std::string FindBundledScene(const std::vector<std::string>& roots) {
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

}  // namespace cb::window
