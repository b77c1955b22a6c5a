// The settings store in the browser build, run by tests/wasm/run under node with a stand-in for
// the page's localStorage kept in a file, one process per visit of the page. Each phase checks
// what the visits before it left, then leaves without closing the store (a tab that is shut).
//   store_check first    writes a value, a batch and a float
//   store_check full     sees them; with the storage refusing, a write and a batch fail
//   store_check after    sees the values of the first visit only; writes again
//   store_check measure  (not a check) prints what a write and a batch cost with the storage
//   store_check poison   stores an infinite float through the save's connection (a damaged value)
//   store_check damaged  the kept save holds a damaged value or bytes: the store refuses it (the
//                        driver checks that the kept file is left as it was)
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <emscripten.h>

#include "platform/store/settings_store.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "store_check: %s\n", what);
    ++failures;
  }
}

void StorageFull(bool full) {
  EM_ASM({ globalThis.cbStorageFull = $0 != 0; }, full ? 1 : 0);
}

const char* const kPath = "/save/cellblock/save.db";

[[noreturn]] void Leave() {
  std::fflush(stderr);
  std::_Exit(failures == 0 ? 0 : 1);  // no Close, no destructors: the tab is gone
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view phase = argc > 1 ? argv[1] : "";
  mkdir("/save", 0755);
  mkdir("/save/cellblock", 0755);
  cb::StoreOpenResult opened = cb::SettingsStore::Open(kPath);
  if (phase == "damaged") {
    Check(!opened, "a damaged save was opened");
    Check(opened.error.kind == cb::StoreErrorKind::NotADatabase ||
              opened.error.kind == cb::StoreErrorKind::Damaged,
          "a damaged save was refused for another reason");
    Leave();
  }
  if (!opened) {
    std::fprintf(stderr, "store_check: %s\n", opened.error.message.c_str());
    return 1;
  }
  cb::SettingsStore& store = *opened.store;
  if (phase == "first") {
    Check(!store.HasKey("cash"), "a new save has a value");
    Check(store.SetInt("cash", 100), "a write failed");
    Check(store.Apply(cb::StoreBatch().SetInt("a", 1).SetInt("b", 2)), "a batch failed");
    Check(store.SetFloat("upgrade", 1.5f), "a float write failed");
  } else if (phase == "full") {
    Check(store.GetInt("cash", 0) == 100, "a write did not survive the visit");
    Check(store.GetInt("a", 0) == 1 && store.GetInt("b", 0) == 2, "a batch did not survive");
    Check(store.GetFloat("upgrade", 0.0f) == 1.5f, "a float did not survive");
    StorageFull(true);
    Check(!store.SetInt("cash", 200), "a write the storage refused returned true");
    Check(store.writeFailing(), "a refused write is not reported");
    Check(store.lastError().kind == cb::StoreErrorKind::DiskFull, "a full storage is no full disk");
    Check(store.GetInt("cash", 0) == 200, "a refused write is not read back as written");
    Check(!store.Apply(cb::StoreBatch().SetInt("a", 10).SetInt("b", 20)),
          "a batch the storage refused returned true");
    Check(store.GetInt("a", 0) == 1 && store.GetInt("b", 0) == 2, "a refused batch half-applied");
    StorageFull(false);
  } else if (phase == "measure") {
    const double start = emscripten_get_now();
    for (int i = 0; i < 500; ++i) store.SetInt("cash", i);
    const double writes = emscripten_get_now();
    for (int i = 0; i < 500; ++i) store.Apply(cb::StoreBatch().SetInt("a", i).SetInt("b", i));
    const double end = emscripten_get_now();
    std::printf("one write %.3f ms, one batch of two %.3f ms\n", (writes - start) / 500,
                (end - writes) / 500);
  } else if (phase == "poison") {
    Check(store.database().Exec("UPDATE settings SET value = 9e999 WHERE key = 'upgrade'"),
          "the damaged value could not be written");
  } else if (phase == "after") {
    Check(store.GetInt("cash", 0) == 100, "a write the storage refused was kept");
    Check(store.GetInt("a", 0) == 1 && store.GetInt("b", 0) == 2, "a refused batch was kept");
    Check(store.SetInt("cash", 300), "a write failed after the storage had room again");
  } else {
    std::fprintf(stderr, "store_check: unknown phase '%s'\n", argv[1]);
    return 2;
  }
  Leave();
}
