// One running game per save: a second store on the same file, in this process or another, is
// refused at open with a message saying so, and the first one goes on saving untouched.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/settings_store.h"
#include "tests/platform/store/temp_dir.h"

namespace cb {
namespace {

void ExpectInUse(const StoreOpenResult& opened, const std::string& path) {
  ASSERT_FALSE(opened) << "a second store opened a save that is in use";
  EXPECT_EQ(opened.error.kind, StoreErrorKind::InUse) << opened.error.message;
  EXPECT_NE(opened.error.message.find('"' + path + '"'), std::string::npos) << opened.error.message;
  EXPECT_NE(opened.error.message.find("another copy of Cellblock is running"), std::string::npos)
      << opened.error.message;
}

TEST(StoreLockTest, SecondOpenInOneProcessIsRefusedAndTheFirstKeepsSaving) {
  test::TempDir dir;
  const std::string path = dir.File("save.db");
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an existing save" : "a new save");
    StoreOpenResult first = SettingsStore::Open(path);
    ASSERT_TRUE(first) << first.error.message;
    ASSERT_TRUE(first.store->SetInt("Cash", 595));
    const std::vector<std::string> files = test::FileNames(dir.path());

    ExpectInUse(SettingsStore::Open(path), path);
    EXPECT_EQ(test::FileNames(dir.path()), files) << "the running copy's files were touched";
    // The refused copy neither broke the lock nor the first store's writes.
    ExpectInUse(SettingsStore::Open(path), path);
    ASSERT_TRUE(first.store->SetInt("Cash", 600)) << first.store->lastError().message;
    EXPECT_FALSE(first.store->writeFailing());
    first.store->Close();

    StoreOpenResult again = SettingsStore::Open(path);
    ASSERT_TRUE(again) << "closing the first store frees the save: " << again.error.message;
    EXPECT_EQ(again.store->GetInt("Cash", -1), 600);
  }
}

// The same through two processes: a forked child holds the save until told to close it.
TEST(StoreLockTest, SaveHeldByAnotherProcessIsRefused) {
  test::TempDir dir;
  const std::string path = dir.File("save.db");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    StoreOpenResult opened = SettingsStore::Open(path);
    const char status = opened && opened.store->SetInt("Cash", 681) ? 'y' : 'n';
    if (write(ready[1], &status, 1) != 1) _exit(3);
    char go = 0;
    if (read(release[0], &go, 1) != 1) _exit(4);
    if (!opened.store->SetInt("Cash", 700)) _exit(5);
    opened.store->Close();
    _exit(0);
  }
  char status = 0;
  ASSERT_EQ(read(ready[0], &status, 1), 1);
  ASSERT_EQ(status, 'y');
  ExpectInUse(SettingsStore::Open(path), path);
  const char go = 'g';
  ASSERT_EQ(write(release[1], &go, 1), 1);
  int exitStatus = 0;
  ASSERT_EQ(waitpid(child, &exitStatus, 0), child);
  ASSERT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0) << exitStatus;
  StoreOpenResult opened = SettingsStore::Open(path);
  ASSERT_TRUE(opened) << opened.error.message;
  EXPECT_EQ(opened.store->GetInt("Cash", -1), 700) << "the other copy's last write was kept";
}

}  // namespace
}  // namespace cb
