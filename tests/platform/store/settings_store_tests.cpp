// Reading, writing and batching settings, in memory and across reopening the file.
#include <sqlite3.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/settings_store.h"
#include "platform/store/store_batch.h"
#include "platform/store/store_failure.h"
#include "tests/platform/store/temp_dir.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

using SettingsStoreTest = test::StoreFixture;

TEST_F(SettingsStoreTest, FreshFileGivesEveryDefault) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_EQ(store().GetInt("Cash", 250), 250);
  EXPECT_EQ(store().GetFloat("playerSpeed", 500.0f), 500.0f);
  EXPECT_FALSE(store().HasKey("Cash"));
  EXPECT_TRUE(std::filesystem::exists(path_));
  // Reopening an untouched new save is not mistaken for someone else's empty database.
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_FALSE(store().HasKey("Cash"));
}

TEST_F(SettingsStoreTest, IntsRoundTripThroughTheFile) {
  const std::vector<int> values = {0, 1, -1, 50, INT_MAX, INT_MIN, 123456789};
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(store().SetInt("int" + std::to_string(i), values[i]));
  }
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "before reopening" : "after reopening");
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(store().GetInt("int" + std::to_string(i), 7), values[i]) << "value " << i;
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
}

TEST_F(SettingsStoreTest, FloatsRoundTripBitForBit) {
  const std::vector<float> values = {
      0.0f,    -0.0f,   0.1f, -15.5f, 500.0f, FLT_MIN, std::numeric_limits<float>::denorm_min(),
      FLT_MAX, -FLT_MAX};
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(store().SetFloat("float" + std::to_string(i), values[i]));
  }
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (size_t i = 0; i < values.size(); ++i) {
    const float got = store().GetFloat("float" + std::to_string(i), 7.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(values[i]))
        << "value " << i << ": wrote " << values[i] << ", read " << got;
  }
}

// A key holds the kind of its latest write; the other kind reads as the default.
TEST_F(SettingsStoreTest, IntsAndFloatsShareOneKeySpace) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_EQ(store().KindOf("SleepTime"), std::nullopt);
  ASSERT_TRUE(store().SetFloat("SleepTime", 14.5f));
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(store().HasKey("SleepTime"));
    EXPECT_EQ(store().KindOf("SleepTime"), SettingKind::Float);
    EXPECT_EQ(store().GetFloat("SleepTime", 15.0f), 14.5f);
    EXPECT_EQ(store().GetInt("SleepTime", 9), 9);
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
  ASSERT_TRUE(store().SetInt("SleepTime", 3));
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(store().KindOf("SleepTime"), SettingKind::Int);
    EXPECT_EQ(store().GetInt("SleepTime", 9), 3);
    EXPECT_EQ(store().GetFloat("SleepTime", 15.0f), 15.0f);
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
}

SettingKind FloatsEndInSpeed(std::string_view key) {
  return key.ends_with("Speed") ? SettingKind::Float : SettingKind::Int;
}

// With a kind rule a key keeps its kind: a write of the other kind is refused and leaves nothing.
TEST_F(SettingsStoreTest, KindRuleRefusesWritesOfTheOtherKind) {
  StoreOpenResult opened = SettingsStore::Open(path_, &FloatsEndInSpeed);
  ASSERT_TRUE(opened) << opened.error.message;
  SettingsStore& ruled = *opened.store;
  ASSERT_TRUE(ruled.SetInt("Cash", 40));
  ASSERT_TRUE(ruled.SetFloat("playerSpeed", 550.0f));
  EXPECT_FALSE(ruled.SetFloat("Cash", 1.5f));
  EXPECT_EQ(ruled.lastError().kind, StoreErrorKind::WrongKind);
  EXPECT_NE(ruled.lastError().message.find("\"Cash\" holds ints"), std::string::npos)
      << ruled.lastError().message;
  EXPECT_FALSE(ruled.SetInt("playerSpeed", 3));
  StoreBatch batch;
  batch.SetInt("Cash", 10).SetInt("playerSpeed", 1);
  EXPECT_FALSE(ruled.Apply(batch));
  EXPECT_EQ(ruled.lastError().kind, StoreErrorKind::WrongKind);
  EXPECT_FALSE(ruled.writeFailing()) << "a refused kind is no failing disk";
  EXPECT_EQ(ruled.GetInt("Cash", -1), 40);
  EXPECT_EQ(ruled.GetFloat("playerSpeed", -1.0f), 550.0f);
  EXPECT_EQ(ruled.unsavedCount(), 0u);
}

// Keys come from scene object names and tutorial texts: any text must work and stay itself.
TEST_F(SettingsStoreTest, KeysAreKeptVerbatim) {
  const std::vector<std::string> keys = {"",
                                         "Cash",
                                         "cash",
                                         "Go to the cell's door",
                                         "x'); DROP TABLE settings; --",
                                         "Prisoner (12)GiveCash",
                                         "\xd0\x9a\xd0\xb0\xd0\xbc\xd0\xb5\xd1\x80\xd0\xb0",
                                         "two\nlines",
                                         std::string(1000, 'k')};
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(store().SetInt(keys[i], static_cast<int>(i) + 100));
  }
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(store().GetInt(keys[i], -1), static_cast<int>(i) + 100) << "key " << i;
  }
  EXPECT_FALSE(store().HasKey("CASH"));
  EXPECT_FALSE(store().HasKey("Cash "));
}

TEST_F(SettingsStoreTest, BatchWritesEveryEntryAndTheLastOfAKeyWins) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_TRUE(store().SetInt("BuyArea (1)", 0));
  StoreBatch batch;
  batch.SetInt("BuyArea (1)", 1).SetInt("Cell (1)", 1).SetFloat("playerSpeed", 550.0f);
  batch.SetInt("Cell (1)", 2);
  ASSERT_TRUE(store().Apply(batch)) << store().lastError().message;
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(store().GetInt("BuyArea (1)", -1), 1);
    EXPECT_EQ(store().GetInt("Cell (1)", -1), 2);
    EXPECT_EQ(store().GetFloat("playerSpeed", -1.0f), 550.0f);
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
  EXPECT_TRUE(store().Apply(StoreBatch()));
}

TEST_F(SettingsStoreTest, RemovingAllButAPrefixKeepsOnlyThoseKeysOrNothingChanges) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_TRUE(store().SetInt("Cash", 500) && store().SetInt("settings/sound", 0));
  ASSERT_TRUE(store().SetFloat("playerSpeed", 550.0f) && store().SetInt("settings", 1));
  ASSERT_TRUE(store().SetInt("/Zone.price", 40) && store().SetInt("Settings/x", 1));
  // A row the file refuses to give up in the middle: the whole removal is refused.
  ASSERT_TRUE(store().database().Exec(
      "CREATE TEMP TRIGGER keep BEFORE DELETE ON settings WHEN OLD.key = 'playerSpeed' "
      "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
  EXPECT_FALSE(store().RemoveAllExcept("settings/"));
  EXPECT_EQ(store().lastError().kind, StoreErrorKind::WriteFailed);
  EXPECT_EQ(store().GetInt("Cash", -1), 500);
  EXPECT_EQ(store().GetInt("/Zone.price", -1), 40);
  ASSERT_TRUE(store().database().Exec("DROP TRIGGER temp.keep"));

  // Two writes the file refuses stay unsaved: the kept one is written by the removal, the other
  // goes with the progress.
  ASSERT_TRUE(
      store().database().Exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON settings "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  EXPECT_FALSE(store().SetInt("settings/music", 0));
  EXPECT_FALSE(store().SetInt("Objective 3", 1));
  ASSERT_EQ(store().unsavedCount(), 2u);
  ASSERT_TRUE(store().database().Exec("DROP TRIGGER temp.refuse"));

  ASSERT_TRUE(store().RemoveAllExcept("settings/")) << store().lastError().message;
  EXPECT_EQ(store().unsavedCount(), 0u);
  EXPECT_FALSE(store().writeFailing());
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(store().GetInt("settings/sound", -1), 0);
    EXPECT_EQ(store().GetInt("settings/music", -1), 0);
    for (const char* gone :
         {"Cash", "playerSpeed", "settings", "/Zone.price", "Settings/x", "Objective 3"})
      EXPECT_FALSE(store().HasKey(gone)) << gone;
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
}

// Ways a write can fail inside SQLite, each with the SQL that makes it fail and the SQL that
// lifts the fault again (fixed statements: nothing is pasted into them).
struct WriteFault {
  const char* name;
  const char* inject;
  const char* lift;
  StoreErrorKind kind;  // what lastError() must call it
  // The entry of the batch at which the fault strikes; entries before it did reach the
  // transaction and must be rolled back.
  void (*addFaultyEntries)(StoreBatch& batch);
};

const WriteFault kWriteFaults[] = {
    {"refused row",
     "CREATE TEMP TRIGGER refuse BEFORE INSERT ON settings "
     "WHEN NEW.key GLOB 'poison*' BEGIN SELECT RAISE(ABORT, 'refused row'); END",
     "DROP TRIGGER temp.refuse", StoreErrorKind::WriteFailed,
     [](StoreBatch& batch) { batch.SetInt("poison", 1); }},
    // max_page_count below the current size clamps to it: no page may be added.
    {"disk full", "PRAGMA max_page_count = 1", "PRAGMA max_page_count = 1000000",
     StoreErrorKind::DiskFull,
     [](StoreBatch& batch) {
       for (int i = 0; i < 64; ++i) batch.SetInt(std::string(200, 'a') + std::to_string(i), i);
     }},
};

void PrintTo(const WriteFault& fault, std::ostream* out) {
  *out << fault.name;
}

class FailedWriteTest : public SettingsStoreTest,
                        public ::testing::WithParamInterface<WriteFault> {};

TEST_P(FailedWriteTest, FailedBatchChangesNothingInMemoryOrOnDisk) {
  const WriteFault& fault = GetParam();
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_TRUE(store().SetInt("Cash", 100));
  ASSERT_TRUE(store().database().Exec(fault.inject)) << store().database().ErrorMessage();

  StoreBatch batch;
  batch.SetInt("Cash", 40).SetInt("BuyArea (2)", 1);
  fault.addFaultyEntries(batch);
  batch.SetInt("Cell (2)", 1);
  EXPECT_FALSE(store().Apply(batch));
  EXPECT_EQ(store().lastError().kind, fault.kind) << store().lastError().message;
  EXPECT_TRUE(store().writeFailing());
  EXPECT_NE(store().lastError().message.find(path_), std::string::npos)
      << store().lastError().message;
  EXPECT_EQ(store().GetInt("Cash", -1), 100);
  EXPECT_FALSE(store().HasKey("BuyArea (2)"));
  EXPECT_FALSE(store().HasKey("Cell (2)"));

  // The store stays usable once the fault is gone, and the failed batch left no trace.
  ASSERT_TRUE(store().database().Exec(fault.lift)) << store().database().ErrorMessage();
  ASSERT_TRUE(store().SetInt("Cash", 90));
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_EQ(store().GetInt("Cash", -1), 90);
  EXPECT_FALSE(store().HasKey("BuyArea (2)"));
  EXPECT_FALSE(store().HasKey("Cell (2)"));
}

// A refused single write is not forgotten: it reads back, goes with the next write once the fault
// is gone, and is tried once more when the store closes.
TEST_P(FailedWriteTest, RefusedSingleWriteIsKeptAndSavedWithTheNextChange) {
  const WriteFault& fault = GetParam();
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_TRUE(store().SetInt("Cash", 100));
  EXPECT_FALSE(store().writeFailing());
  ASSERT_TRUE(store().database().Exec(fault.inject)) << store().database().ErrorMessage();
  StoreBatch faulty;
  fault.addFaultyEntries(faulty);
  std::vector<std::string> refused;
  for (const StoreBatch::Entry& entry : faulty.entries()) {
    if (store().SetInt(entry.key, entry.value.intValue)) continue;
    refused.push_back(entry.key);
    EXPECT_EQ(store().lastError().kind, fault.kind) << store().lastError().message;
    EXPECT_TRUE(store().writeFailing());
    EXPECT_EQ(store().GetInt(entry.key, -1), entry.value.intValue) << "read back as written";
  }
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(store().unsavedCount(), refused.size());
  EXPECT_EQ(store().GetInt("Cash", -1), 100);

  ASSERT_TRUE(store().database().Exec(fault.lift)) << store().database().ErrorMessage();
  ASSERT_TRUE(store().SetInt("Cash", 120));
  EXPECT_FALSE(store().writeFailing());
  EXPECT_EQ(store().unsavedCount(), 0u);
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_EQ(store().GetInt("Cash", -1), 120);
  for (const std::string& key : refused) EXPECT_TRUE(store().HasKey(key)) << key;

  // Refused again (new keys, as a full disk refuses new rows), then the fault lifts before the
  // game closes: closing saves them.
  ASSERT_TRUE(store().database().Exec(fault.inject)) << store().database().ErrorMessage();
  bool anyRefused = false;
  for (const StoreBatch::Entry& entry : faulty.entries())
    anyRefused = !store().SetInt(entry.key + "+", entry.value.intValue) || anyRefused;
  ASSERT_TRUE(anyRefused);
  ASSERT_TRUE(store().database().Exec(fault.lift)) << store().database().ErrorMessage();
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (const StoreBatch::Entry& entry : faulty.entries())
    EXPECT_EQ(store().GetInt(entry.key + "+", -1), entry.value.intValue) << entry.key;
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedWriteTest, ::testing::ValuesIn(kWriteFaults),
                         [](const auto& tested) {
                           std::string name = tested.param.name;
                           for (char& c : name) c = c == ' ' ? '_' : c;
                           return name;
                         });

// A lost lock must never send the player to free disk space, nor a full disk to look for a folder.
TEST(StoreFailureTest, EachFailureHasItsOwnCauseAndAdvice) {
  const struct {
    int code;
    StoreErrorKind kind;
    const char* says;
  } kCases[] = {
      {SQLITE_FULL, StoreErrorKind::DiskFull, "disk is full"},
      {SQLITE_BUSY, StoreErrorKind::InUse, "another copy"},
      {SQLITE_LOCKED, StoreErrorKind::InUse, "another copy"},
      {SQLITE_READONLY, StoreErrorKind::ReadOnly, "may not be written"},
      {SQLITE_IOERR_WRITE, StoreErrorKind::WriteFailed, "did not take the write"},
  };
  std::vector<std::string> advice;
  for (const auto& c : kCases) {
    const StoreErrorKind kind = KindOfFailure(c.code, StoreErrorKind::WriteFailed);
    EXPECT_EQ(kind, c.kind) << c.code;
    EXPECT_NE(CauseOf(kind).find(c.says), std::string::npos) << CauseOf(kind);
    if (kind != StoreErrorKind::DiskFull) {
      EXPECT_EQ(AdviceFor(kind).find("disk space"), std::string::npos) << AdviceFor(kind);
    }
    advice.emplace_back(AdviceFor(kind));
  }
  EXPECT_NE(advice[0], advice[1]);
  EXPECT_NE(advice[1], advice[3]);
  EXPECT_NE(advice[3], advice[4]);
  EXPECT_EQ(AdviceFor(StoreErrorKind::InUse).find("folder"), std::string::npos);
}

TEST_F(SettingsStoreTest, MovedStoreKeepsItsValuesAndItsDatabase) {
  ASSERT_NO_FATAL_FAILURE(Reopen());
  ASSERT_TRUE(store().SetInt("Level", 2));
  SqlDatabase* database = &store().database();
  SettingsStore moved = std::move(store());
  EXPECT_FALSE(store().isOpen());
  EXPECT_EQ(moved.GetInt("Level", 1), 2);
  EXPECT_EQ(&moved.database(), database);  // services that hold it keep working
  ASSERT_TRUE(moved.SetInt("Level", 3));
  moved.Close();
  EXPECT_FALSE(moved.isOpen());
  ASSERT_NO_FATAL_FAILURE(Reopen());
  EXPECT_EQ(store().GetInt("Level", 1), 3);
}

// What the store promises (every value read back as written, every write durable) cannot hold
// for a NaN or an infinity, nor for a store that is closed: each is stopped at once.
using SettingsStoreDeathTest = test::StoreFixture;

TEST_F(SettingsStoreDeathTest, NonFiniteFloatsAndAClosedStoreAreStopped) {
  CB_SKIP_WITHOUT_ASSERTS();
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (const float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    EXPECT_DEATH(store().SetFloat("speed", bad), "only finite floats can be stored as settings");
    StoreBatch batch;
    EXPECT_DEATH(batch.SetFloat("speed", bad), "only finite floats can be stored as settings");
  }
  store().Close();
  EXPECT_DEATH(store().GetInt("Cash", 0), "settings store used after Close");
  EXPECT_DEATH(store().SetInt("Cash", 1), "settings store used after Close");
}

}  // namespace
}  // namespace cb
