// Why the settings store refused a file or a write, in words a player can act on.
#pragma once

#include <cstdint>
#include <string>

namespace cb {

enum class StoreErrorKind : uint8_t {
  None,
  CannotOpen,    // the file or its folder cannot be opened or created (permissions, missing folder)
  NotADatabase,  // the file is not an SQLite database at all
  Damaged,       // an SQLite database whose pages or rows are broken
  NewerFormat,   // a save written by a newer build of the game
  ForeignFile,   // a sound SQLite database that belongs to another program
  WriteFailed,   // a write did not reach the file (disk full, I/O error); nothing was changed
};

struct StoreError {
  StoreErrorKind kind = StoreErrorKind::None;
  std::string path;     // the file concerned, as given to Open
  std::string message;  // one or two plain sentences: what is wrong with which file, what to do
};

}  // namespace cb
