// Why the settings store refused a file or a write, in words a player can act on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cb {

enum class StoreErrorKind : uint8_t {
  None,
  CannotOpen,     // the file cannot be opened or created for another reason (permissions)
  MissingFolder,  // the folder the file should be in does not exist
  InUse,          // another running copy of the game (or another program) holds the file
  ReadOnly,       // the file, or its folder, may not be written
  DiskFull,       // the disk has no room left
  NotADatabase,   // the file is not an SQLite database at all
  Damaged,        // an SQLite database whose pages or rows are broken, or hold values we refuse
  NewerFormat,    // a save written by a newer build of the game
  ForeignFile,    // a sound SQLite database that belongs to another program
  WriteFailed,    // a write did not reach the file for another reason (an I/O error)
  WrongKind,      // a write of a float to an int key or the other way round; nothing was written
};

struct StoreError {
  StoreErrorKind kind = StoreErrorKind::None;
  std::string path;     // the file concerned, as given to Open
  std::string message;  // one or two plain sentences: what is wrong with which file, what to do
};

// The cause of a failed open or write in a few words ("the disk is full", "another copy of
// Cellblock (or another program) is using it"), for short lines such as the HUD's.
std::string_view CauseOf(StoreErrorKind kind);

// What the player can do about it ("Free some disk space.").
std::string_view AdviceFor(StoreErrorKind kind);

}  // namespace cb
