// The save file in the browser. The store runs unchanged on SQLite over Emscripten's in-memory
// file system; this file layer keeps the files SQLite syncs in the page's localStorage:
// - when SQLite syncs a file (it syncs the journal before a commit counts, and the database before
//   a checkpoint lets the journal go), the file's whole bytes go to localStorage in one setItem
//   call, so a write is durable when the store's call returns and no file is ever half-written;
// - a file SQLite deletes leaves localStorage too;
// - before main runs, every file kept there is put back where it was, so the store opens (and
//   checks, and refuses if damaged) the very bytes the last visit left.
// A setItem the browser refuses (its quota) fails the sync as a full disk: the store keeps the
// value unsaved and tries again with the next write, as it does on a full disk at home.
// Where localStorage is absent (node's runner on the real file system) it does nothing.
#include <cstring>

#include <emscripten.h>
#include <sqlite3.h>

namespace {

// 0: kept; 1: the browser refused the bytes (quota); 2: no such file.
EM_JS(int, cb_save_keep, (const char* path), {
  if (typeof localStorage == "undefined") return 0;
  const name = UTF8ToString(path);
  let bytes;
  try {
    bytes = FS.readFile(name);
  } catch (e) {
    return 2;
  }
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  try {
    localStorage.setItem("cellblock-file:" + name, btoa(text));
  } catch (e) {
    return 1;
  }
  return 0;
});

EM_JS(void, cb_save_forget, (const char* path), {
  if (typeof localStorage == "undefined") return;
  localStorage.removeItem("cellblock-file:" + UTF8ToString(path));
});

EM_JS(void, cb_save_restore_all, (), {
  if (typeof localStorage == "undefined") return;
  for (let i = 0; i < localStorage.length; ++i) {
    const key = localStorage.key(i);
    if (!key || !key.startsWith("cellblock-file:")) continue;
    const name = key.substring("cellblock-file:".length);
    const text = atob(localStorage.getItem(key));
    const bytes = new Uint8Array(text.length);
    for (let k = 0; k < text.length; ++k) bytes[k] = text.charCodeAt(k);
    const folder = name.substring(0, name.lastIndexOf("/"));
    if (folder) FS.mkdirTree(folder);
    FS.writeFile(name, bytes);
  }
});

// Before main: the kept files back into the file system.
const bool restored = [] {
  cb_save_restore_all();
  return true;
}();

sqlite3_vfs* base = nullptr;
sqlite3_vfs vfs;
sqlite3_io_methods methods;

struct File {
  sqlite3_file file;   // first: SQLite sees this
  sqlite3_file* real;  // the base VFS's file, right after this struct
  const char* name;    // SQLite keeps the name alive while the file is open
};

sqlite3_file* Real(sqlite3_file* f) {
  return reinterpret_cast<File*>(f)->real;
}

int Close(sqlite3_file* f) {
  return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
  return Real(f)->pMethods->xRead(Real(f), p, n, o);
}
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  return Real(f)->pMethods->xWrite(Real(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  const int rc = Real(f)->pMethods->xSync(Real(f), flags);
  if (rc != SQLITE_OK) return rc;
  const char* name = reinterpret_cast<File*>(f)->name;
  if (name == nullptr) return SQLITE_OK;
  switch (cb_save_keep(name)) {
    case 0:
      return SQLITE_OK;
    case 1:
      return SQLITE_FULL;
    default:
      return SQLITE_IOERR_FSYNC;
  }
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
  return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
  Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), o, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
  return Real(f)->pMethods->xUnfetch(Real(f), o, p);
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->name = name;
  const int rc = base->xOpen(base, name, file->real, flags, outFlags);
  // SQLite closes a file whose methods are set, even when opening it failed.
  file->file.pMethods = file->real->pMethods != nullptr ? &methods : nullptr;
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  const int rc = base->xDelete(base, name, syncDir);
  if (rc == SQLITE_OK || rc == SQLITE_IOERR_DELETE_NOENT) cb_save_forget(name);
  return rc;
}

int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return base->xAccess(base, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return base->xFullPathname(base, name, n, out);
}
int Randomness(sqlite3_vfs*, int n, char* out) {
  return base->xRandomness(base, n, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
  return base->xSleep(base, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* out) {
  return base->xCurrentTime(base, out);
}
int GetLastError(sqlite3_vfs*, int n, char* out) {
  return base->xGetLastError(base, n, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return base->xCurrentTimeInt64(base, out);
}

}  // namespace

// SQLite calls this at the end of its initialisation (SQLITE_EXTRA_INIT, cmake/web.cmake): our
// layer over the default VFS becomes the default.
extern "C" int cb_save_browser_init(const char*) {
  if (base != nullptr) return SQLITE_OK;
  base = sqlite3_vfs_find(nullptr);
  if (base == nullptr) return SQLITE_ERROR;
  methods = {3,
             Close,
             Read,
             Write,
             Truncate,
             Sync,
             FileSize,
             Lock,
             Unlock,
             CheckReservedLock,
             FileControl,
             SectorSize,
             DeviceCharacteristics,
             ShmMap,
             ShmLock,
             ShmBarrier,
             ShmUnmap,
             Fetch,
             Unfetch};
  vfs = *base;
  vfs.zName = "cellblock-browser";
  vfs.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  vfs.xRandomness = Randomness;
  vfs.xSleep = Sleep;
  vfs.xCurrentTime = CurrentTime;
  vfs.xGetLastError = GetLastError;
  vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  vfs.pNext = nullptr;
  (void)restored;
  return sqlite3_vfs_register(&vfs, 1);
}
