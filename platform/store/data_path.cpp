#include "platform/store/data_path.h"

#include <fcntl.h>
#include <unistd.h>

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

// Whether another process holds SQLite's exclusive lock on the file, as a running store does all
// the time: a write lock on the shared-lock bytes past the first gigabyte. Asks the kernel only
// (F_GETLK), so the file is not touched. This process must hold no lock on the file itself:
// closing a descriptor drops every POSIX lock the process has on it.
bool HeldByAnotherProcess(const std::string& path) {
  constexpr off_t kSharedFirst = 0x40000000 + 2;  // SQLite's PENDING_BYTE + 2
  constexpr off_t kSharedSize = 510;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe = {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kSharedFirst;
  probe.l_len = kSharedSize;
  const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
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
  // A save another copy is playing stays put: that copy would go on writing into the backup.
  if (HeldByAnotherProcess(path)) {
    error = "cannot start a new game: the save file \"" + path +
            "\" is in use: another copy of Cellblock is running with it. Close that copy first.";
    return false;
  }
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
