#include "platform/store/data_path.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace cb {

namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return std::string(text, n);
}

constexpr const char* kJournals[] = {"-wal", "-shm"};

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

std::string BackupName(const std::string& path, std::string_view stamp, int attempt) {
  const std::filesystem::path p(path);
  std::string name = p.stem().string() + "-backup-" + std::string(stamp);
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return (p.parent_path() / (name + p.extension().string())).string();
}

bool BackUpSave(const std::string& path, std::string& backup, std::string& error) {
  namespace fs = std::filesystem;
  backup.clear();
  std::error_code ec;
  if (!fs::exists(path, ec)) return true;
  const std::string stamp = LocalStamp();
  std::string to;
  for (int attempt = 1;; ++attempt) {
    to = BackupName(path, stamp, attempt);
    if (!fs::exists(to, ec)) break;
  }
  // The journals first: if the main file cannot move, what moved comes back and the save stays
  // whole where it was.
  std::vector<std::string> moved;
  for (const char* journal : kJournals) {
    const std::string from = path + journal;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, to + journal, ec);
    if (ec) break;
    moved.push_back(journal);
  }
  if (!ec) fs::rename(path, to, ec);
  if (ec) {
    error = "cannot move the save \"" + path + "\" aside to start a new game: " + ec.message();
    std::error_code ignored;
    for (const std::string& journal : moved) fs::rename(to + journal, path + journal, ignored);
    return false;
  }
  backup = to;
  return true;
}

}  // namespace cb
