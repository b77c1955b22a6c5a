// Where the save goes when no path is given.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/store/data_path.h"
#include "platform/store/settings_store.h"
#include "tests/platform/store/temp_dir.h"

namespace cb {
namespace {

struct PathCase {
  const char* xdgDataHome;
  const char* home;
  const char* expected;
};

TEST(SavePathTest, FollowsTheXdgRules) {
  const PathCase cases[] = {
      {"/data", "/home/ann", "/data/cellblock/save.db"},
      {"", "/home/ann", "/home/ann/.local/share/cellblock/save.db"},
      // A relative XDG_DATA_HOME is invalid and must be ignored, not resolved against the cwd.
      {"data", "/home/ann", "/home/ann/.local/share/cellblock/save.db"},
      {"/data", "", "/data/cellblock/save.db"},
      {"", "", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(SavePathFor(c.xdgDataHome, c.home), c.expected)
        << "XDG_DATA_HOME=\"" << c.xdgDataHome << "\" HOME=\"" << c.home << "\"";
  }
}

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SavePathTest, OpenDefaultCreatesTheFolderAndKeepsTheSaveThere) {
  test::TempDir dir;
  const std::string dataHome = (dir.path() / "not" / "yet").string();
  ScopedEnv xdg("XDG_DATA_HOME", dataHome);
  const std::string expected = dataHome + "/cellblock/save.db";
  ASSERT_EQ(SettingsStore::DefaultPath(), expected);
  {
    StoreOpenResult opened = SettingsStore::OpenDefault();
    ASSERT_TRUE(opened) << opened.error.message;
    EXPECT_EQ(opened.store->path(), expected);
    ASSERT_TRUE(opened.store->SetInt("Cash", 75));
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(expected));
  StoreOpenResult again = SettingsStore::OpenDefault();
  ASSERT_TRUE(again) << again.error.message;
  EXPECT_EQ(again.store->GetInt("Cash", 0), 75);
}

TEST(BackUpSaveTest, MovesTheSaveAsideWithItsJournalSoNothingWrittenIsLost) {
  test::TempDir dir;
  const std::string path = dir.File("save.db");
  {
    StoreOpenResult opened = SettingsStore::Open(path);
    ASSERT_TRUE(opened) << opened.error.message;
    ASSERT_TRUE(opened.store->SetInt("Cash", 595));
  }
  // A journal left by a power cut must travel with the file it belongs to.
  test::WriteBytes(path + "-wal", "");
  std::string backup, error;
  ASSERT_TRUE(BackUpSave(path, backup, error)) << error;
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  EXPECT_TRUE(std::filesystem::exists(backup + "-wal"));
  EXPECT_EQ(std::filesystem::path(backup).parent_path(), dir.path());
  EXPECT_TRUE(std::filesystem::path(backup).filename().string().starts_with("save-backup-"));
  StoreOpenResult kept = SettingsStore::Open(backup);
  ASSERT_TRUE(kept) << kept.error.message;
  EXPECT_EQ(kept.store->GetInt("Cash", 0), 595);

  // A second new game in the same second does not overwrite the first backup.
  {
    StoreOpenResult fresh = SettingsStore::Open(path);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh.store->HasKey("Cash")) << "the next open is a new game";
  }
  std::string second;
  ASSERT_TRUE(BackUpSave(path, second, error)) << error;
  EXPECT_NE(second, backup);
}

// A new game never moves a save that another copy is playing: that copy would write on into the
// backup while the new game starts beside it.
TEST(BackUpSaveTest, ASaveAnotherCopyPlaysStaysWhereItIs) {
  test::TempDir dir;
  const std::string path = dir.File("save.db");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    StoreOpenResult playing = SettingsStore::Open(path);
    const char opened = playing && playing.store->SetInt("Cash", 595) ? 'y' : 'n';
    char go = 0;
    if (write(ready[1], &opened, 1) != 1 || read(release[0], &go, 1) != 1) _exit(3);
    _exit(0);
  }
  char opened = 0;
  ASSERT_EQ(read(ready[0], &opened, 1), 1);
  ASSERT_EQ(opened, 'y');
  std::string backup, error;
  EXPECT_FALSE(BackUpSave(path, backup, error));
  EXPECT_NE(error.find("another copy of Cellblock is running"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(backup.empty());
  const char go = 'g';
  ASSERT_EQ(write(release[1], &go, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(BackUpSave(path, backup, error)) << "once it is closed: " << error;
}

TEST(BackUpSaveTest, NoSaveYetIsNothingToMoveAndNamesAreDated) {
  test::TempDir dir;
  std::string backup = "unchanged", error;
  EXPECT_TRUE(BackUpSave(dir.File("save.db"), backup, error));
  EXPECT_TRUE(backup.empty());
  EXPECT_EQ(BackupName("/a/save.db", "20261224-170000", 1), "/a/save-backup-20261224-170000.db");
  EXPECT_EQ(BackupName("/a/save.db", "20261224-170000", 3), "/a/save-backup-20261224-170000-3.db");
  EXPECT_EQ(BackupName("save", "20261224-170000", 1), "save-backup-20261224-170000");
}

}  // namespace
}  // namespace cb
