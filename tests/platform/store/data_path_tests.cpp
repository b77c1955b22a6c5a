// Where the save goes when no path is given.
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

}  // namespace
}  // namespace cb
