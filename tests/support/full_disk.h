// A disk that fills up on demand, for tests of what the game does when its saves are refused.
//
// While a FullDisk lives, every write SQLite makes through the default file system (the save, its
// journal) fails as a full disk does (SQLITE_FULL); reads go on. Nothing else is touched: the
// files stay as the last successful write left them. One at a time; one thread.
#pragma once

namespace cb::test {

class FullDisk {
 public:
  FullDisk();
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // Writes refused so far.
  static int refusedWrites();
};

}  // namespace cb::test
