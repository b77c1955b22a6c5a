// Files the store must refuse: each gets a message naming it, and keeps every byte it had.
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/settings_store.h"
#include "tests/platform/store/temp_dir.h"
#include "tests/support/full_disk.h"

namespace cb {
namespace {

// Opens a file with SQLite directly, as another program (or a damaged disk) would.
SqlDatabase RawOpen(const std::string& path, bool keepJournal = false) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Leaves the WAL beside the file on close, as a crash would.
  if (keepJournal) sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  return SqlDatabase(raw);
}

void RawExec(const std::string& path, const char* sql, bool keepJournal = false) {
  SqlDatabase db = RawOpen(path, keepJournal);
  ASSERT_TRUE(db.Exec(sql)) << db.ErrorMessage();
}

// A real save with enough settings to fill several pages.
void MakeSave(const std::string& path) {
  StoreOpenResult opened = SettingsStore::Open(path);
  ASSERT_TRUE(opened) << opened.error.message;
  StoreBatch batch;
  for (int i = 0; i < 400; ++i) batch.SetInt("Unlockable group " + std::to_string(i), 1);
  ASSERT_TRUE(opened.store->Apply(batch));
}

std::string NoiseBytes(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

struct RefusalCase {
  const char* name;
  StoreErrorKind kind;
  std::function<void(const std::string& path)> make;
  bool journalBeside = false;  // a WAL file lies next to the save and must be kept too
  SettingKindRule kinds = nullptr;
};

// The game's rule in small: "Cash" is an int, "playerSpeed" a float.
SettingKind GameLikeKinds(std::string_view key) {
  return key == "playerSpeed" ? SettingKind::Float : SettingKind::Int;
}

const std::vector<RefusalCase>& RefusalCases() {
  static const std::vector<RefusalCase> cases = {
      {"text_file", StoreErrorKind::NotADatabase,
       [](const std::string& p) { test::WriteBytes(p, "Cash=250\nLevel=1\n"); }},
      {"noise", StoreErrorKind::NotADatabase,
       [](const std::string& p) { test::WriteBytes(p, NoiseBytes(8192)); }},
      {"broken_page", StoreErrorKind::Damaged,
       [](const std::string& p) {
         MakeSave(p);
         std::string bytes = test::ReadBytes(p);
         // Page 2 is a table page; an impossible page type breaks its b-tree.
         const size_t pageSize = 4096;
         ASSERT_GT(bytes.size(), 2 * pageSize);
         bytes[pageSize] = '\x7f';
         test::WriteBytes(p, bytes);
       }},
      // Damage away from the settings table must be found too: writing on would spread it.
      {"broken_page_of_another_table", StoreErrorKind::Damaged,
       [](const std::string& p) {
         MakeSave(p);
         RawExec(p,
                 "CREATE TABLE extra (body BLOB);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
                 "  INSERT INTO extra SELECT zeroblob(100) FROM n;");
         const auto root =
             RawOpen(p).QueryInt("SELECT rootpage FROM sqlite_schema WHERE name = 'extra'");
         ASSERT_TRUE(root.has_value());
         std::string bytes = test::ReadBytes(p);
         bytes[static_cast<size_t>(*root - 1) * 4096] = '\x7f';
         test::WriteBytes(p, bytes);
       }},
      {"truncated", StoreErrorKind::Damaged,
       [](const std::string& p) {
         MakeSave(p);
         std::string bytes = test::ReadBytes(p);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         bytes.resize(bytes.size() / 2 / 4096 * 4096);
         test::WriteBytes(p, bytes);
       }},
      {"newer_format", StoreErrorKind::NewerFormat,
       [](const std::string& p) {
         MakeSave(p);
         RawExec(p, "PRAGMA user_version = 2");
       }},
      {"newer_format_in_journal", StoreErrorKind::NewerFormat,
       [](const std::string& p) {
         MakeSave(p);
         RawExec(p, "PRAGMA user_version = 2", /*keepJournal=*/true);
       },
       true},
      {"other_program", StoreErrorKind::ForeignFile,
       [](const std::string& p) { RawExec(p, "CREATE TABLE notes (body TEXT)"); }},
      {"setting_of_no_kind", StoreErrorKind::Damaged,
       [](const std::string& p) {
         MakeSave(p);
         RawExec(p, "INSERT INTO settings VALUES ('Cash', 1, 'lots')");
       }},
      // An infinite speed would turn the guard's position into NaN, an infinite sleep keep
      // jailed inmates asleep for ever: refused like NaN.
      {"float_infinite", StoreErrorKind::Damaged,
       [](const std::string& p) {
         MakeSave(p);
         RawExec(p, "INSERT INTO settings VALUES ('playerSpeed', 2, 9e999)");
       }},
      {"float_minus_infinite", StoreErrorKind::Damaged,
       [](const std::string& p) {
         MakeSave(p);
         RawExec(p, "INSERT INTO settings VALUES ('SleepTime', 2, -9e999)");
       }},
      // Read as an int it would give the default and be overwritten by the first write.
      {"int_key_stored_as_float", StoreErrorKind::Damaged,
       [](const std::string& p) {
         MakeSave(p);
         RawExec(p, "INSERT INTO settings VALUES ('Cash', 2, 595.0)");
       },
       false, &GameLikeKinds},
      {"float_key_stored_as_int", StoreErrorKind::Damaged,
       [](const std::string& p) {
         MakeSave(p);
         RawExec(p, "INSERT INTO settings VALUES ('playerSpeed', 1, 550)");
       },
       false, &GameLikeKinds},
  };
  return cases;
}

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class RefusedFileTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedFileTest, RefusesWithAMessageAndLeavesTheFileAsItWas) {
  const RefusalCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.File("save.db");
  const std::string journal = path + "-wal";
  ASSERT_NO_FATAL_FAILURE(c.make(path));
  ASSERT_EQ(std::filesystem::exists(journal), c.journalBeside);
  const std::string before = test::ReadBytes(path);
  const std::string journalBefore = c.journalBeside ? test::ReadBytes(journal) : "";
  const std::vector<std::string> filesBefore = test::FileNames(dir.path());

  for (int attempt = 0; attempt < 2; ++attempt) {
    StoreOpenResult opened = SettingsStore::Open(path, c.kinds);
    ASSERT_FALSE(opened) << "attempt " << attempt;
    EXPECT_EQ(opened.error.kind, c.kind) << opened.error.message;
    EXPECT_EQ(opened.error.path, path);
    EXPECT_NE(opened.error.message.find('"' + path + '"'), std::string::npos)
        << opened.error.message;
    EXPECT_NE(opened.error.message.find("left as it is"), std::string::npos)
        << opened.error.message;
  }
  EXPECT_TRUE(test::ReadBytes(path) == before) << "the refused file was modified";
  EXPECT_EQ(test::FileNames(dir.path()), filesBefore) << "something was left beside it";
  if (c.journalBeside) {
    EXPECT_TRUE(test::ReadBytes(journal) == journalBefore) << "its journal was modified";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedFileTest, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(UnopenablePathTest, NamesThePathAndCreatesNothing) {
  test::TempDir dir;
  const std::string missingFolder = dir.File("no such folder") + "/save.db";
  const std::string folder = dir.path().string();
  const std::string pipe = dir.File("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::pair<std::string, StoreErrorKind> cases[] = {
      {missingFolder, StoreErrorKind::MissingFolder},
      {folder, StoreErrorKind::CannotOpen},
      {pipe, StoreErrorKind::CannotOpen},
      {std::string(), StoreErrorKind::CannotOpen}};
  for (const auto& [path, kind] : cases) {
    StoreOpenResult opened = SettingsStore::Open(path);
    ASSERT_FALSE(opened) << path;
    EXPECT_EQ(opened.error.kind, kind) << opened.error.message;
    EXPECT_NE(opened.error.message.find('"' + path + '"'), std::string::npos)
        << opened.error.message;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("no such folder")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // the pipe
}

// Gives up the powers that let root write any file, so that permissions count in this process
// as they do for a player. False when the kernel refuses.
bool DropFileOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    data[0].effective &= ~(1u << cap);
  return syscall(SYS_capset, &header, data) == 0;
}

// A read-only save is refused as read-only, keeps its bytes, and gets no journal beside it. Run in
// a forked child, which may drop root's powers without touching the other tests.
TEST(ReadOnlySaveTest, IsRefusedAndLeftAsItWasWithNothingBesideIt) {
  test::TempDir dir;
  const std::string path = dir.File("save.db");
  ASSERT_NO_FATAL_FAILURE(MakeSave(path));
  const std::string before = test::ReadBytes(path);
  const std::vector<std::string> filesBefore = test::FileNames(dir.path());
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!DropFileOverride()) _exit(10);
    StoreOpenResult opened = SettingsStore::Open(path);
    if (opened) _exit(11);
    if (opened.error.kind != StoreErrorKind::ReadOnly) _exit(12);
    if (opened.error.message.find("read-only") == std::string::npos) _exit(13);
    if (opened.error.message.find("disk space") != std::string::npos) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "cannot drop the file powers here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "11: opened, 12: not ReadOnly, 13/14: the message";
  EXPECT_TRUE(test::ReadBytes(path) == before);
  EXPECT_EQ(test::FileNames(dir.path()), filesBefore) << "something was left beside it";
}

// A full disk is called a full disk, at open as in play, never a missing folder or a lock.
TEST(FullDiskTest, NewSaveIsRefusedAsFullAndAnOpenOneKeepsWhatItCouldNotWrite) {
  test::TempDir dir;
  const std::string path = dir.File("save.db");
  {
    const test::FullDisk full;
    StoreOpenResult opened = SettingsStore::Open(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error.kind, StoreErrorKind::DiskFull) << opened.error.message;
    EXPECT_NE(opened.error.message.find("the disk is full"), std::string::npos)
        << opened.error.message;
    EXPECT_EQ(opened.error.message.find("folder"), std::string::npos) << opened.error.message;
    EXPECT_TRUE(test::FileNames(dir.path()).empty()) << "the refused new save was left behind";
  }
  ASSERT_NO_FATAL_FAILURE(MakeSave(path));
  StoreOpenResult opened = SettingsStore::Open(path);
  ASSERT_TRUE(opened) << opened.error.message;
  SettingsStore& store = *opened.store;
  {
    const test::FullDisk full;
    EXPECT_FALSE(store.SetInt("Cash", 700));
    EXPECT_EQ(store.lastError().kind, StoreErrorKind::DiskFull) << store.lastError().message;
    EXPECT_NE(store.lastError().message.find("Free some disk space"), std::string::npos);
    EXPECT_TRUE(store.writeFailing());
    EXPECT_EQ(store.GetInt("Cash", 0), 700);
    StoreBatch purchase;
    purchase.SetInt("Cash", 200).SetInt("Mine", 1);
    EXPECT_FALSE(store.Apply(purchase));
    EXPECT_FALSE(store.HasKey("Mine")) << "a refused batch is not kept";
  }
  ASSERT_TRUE(store.SetInt("Level", 2)) << store.lastError().message;
  EXPECT_FALSE(store.writeFailing());
  store.Close();
  StoreOpenResult again = SettingsStore::Open(path);
  ASSERT_TRUE(again) << again.error.message;
  EXPECT_EQ(again.store->GetInt("Cash", 0), 700) << "saved with the next change";
  EXPECT_FALSE(again.store->HasKey("Mine"));
}

// A save left by a crash (journal not yet folded into the file) is ours and opens whole.
TEST(JournalLeftByACrashTest, OpensWithEveryCommittedWrite) {
  test::TempDir dir;
  const std::string path = dir.File("save.db");
  ASSERT_NO_FATAL_FAILURE(MakeSave(path));
  RawExec(path, "INSERT INTO settings VALUES ('Cash', 1, 321)", /*keepJournal=*/true);
  ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
  StoreOpenResult opened = SettingsStore::Open(path);
  ASSERT_TRUE(opened) << opened.error.message;
  EXPECT_EQ(opened.store->GetInt("Cash", 0), 321);
  EXPECT_EQ(opened.store->GetInt("Unlockable group 399", 0), 1);
}

}  // namespace
}  // namespace cb
