#include "platform/store/data_path.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace cb {

namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

std::string SavePathFor(std::string_view xdgDataHome, std::string_view home) {
  std::filesystem::path base;
  if (!xdgDataHome.empty() && xdgDataHome.front() == '/') {
    base = xdgDataHome;
  } else if (!home.empty()) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return (base / "cellblock" / "save.db").string();
}

std::string DefaultSavePath() {
  return SavePathFor(Env("XDG_DATA_HOME"), Env("HOME"));
}

std::string CreateParentFolder(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "cannot create the folder \"" + folder.string() + "\": " + error.message();
  return {};
}

}  // namespace cb
