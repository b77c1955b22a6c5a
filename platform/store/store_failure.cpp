/*
 * Turns SQLite result codes into the store's error kinds, and kinds into wording for the player.
 * Only KindOfFailure looks at SQLite codes; CauseOf and AdviceFor also take kinds it never derives
 * from a code, such as MissingFolder. Kinds without a case of their own get the default texts.
 */
#include "platform/store/store_failure.h"

#include <sqlite3.h>

namespace cb {

StoreErrorKind KindOfFailure(int sqliteCode, StoreErrorKind fallback) {
  // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
  // SQLITE_BUSY, and so InUse. An I/O error has no case and takes `fallback`.
  switch (sqliteCode & 0xFF) {
    case SQLITE_FULL:
      return StoreErrorKind::DiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StoreErrorKind::InUse;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return StoreErrorKind::ReadOnly;
    case SQLITE_NOTADB:
      return StoreErrorKind::NotADatabase;
    case SQLITE_CORRUPT:
      return StoreErrorKind::Damaged;
    default:
      return fallback;
  }
}

std::string_view CauseOf(StoreErrorKind kind) {
  switch (kind) {
    case StoreErrorKind::DiskFull:
      return "the disk is full";
    case StoreErrorKind::InUse:
      return "another copy of Cellblock (or another program) is using it";
    case StoreErrorKind::ReadOnly:
      return "it may not be written";
    case StoreErrorKind::MissingFolder:
      return "its folder does not exist";
    case StoreErrorKind::WriteFailed:
      return "the disk did not take the write";
    default:
      return "it cannot be opened";
  }
}

std::string_view AdviceFor(StoreErrorKind kind) {
  switch (kind) {
    case StoreErrorKind::DiskFull:
      return "Free some disk space.";
    case StoreErrorKind::InUse:
      return "Close the other copy; two copies cannot share one save.";
    case StoreErrorKind::ReadOnly:
      return "Check that you may write the file and its folder.";
    case StoreErrorKind::MissingFolder:
      return "Create the folder or give another path.";
    case StoreErrorKind::WriteFailed:
      return "Check the disk.";
    default:
      return "Check that you may read and write it.";
  }
}

}  // namespace cb
