// Where the save file lives when the player gives no path: the XDG data directory.
#pragma once

#include <string>
#include <string_view>

namespace cb {

// $XDG_DATA_HOME/cellblock/save.db, else $HOME/.local/share/cellblock/save.db. A relative
// XDG_DATA_HOME is ignored, as the XDG base-directory rules ask. Empty when neither variable is
// usable (no HOME either). Reads the environment; creates nothing.
std::string DefaultSavePath();
// The same rule on given values (an empty view means the variable is unset or empty).
std::string SavePathFor(std::string_view xdgDataHome, std::string_view home);

// Creates the folder that will hold `path` (and its parents). Empty on success, else a message.
std::string CreateParentFolder(const std::string& path);

// Moves the save at `path` aside so that the next open starts a new game: "save.db" becomes
// "save-backup-<stamp>.db" beside it, its journal files ("-wal", "-shm") moving with it so that
// the backup opens as the save was (nothing that was written is lost). `stamp` is the local date
// and time, YYYYMMDD-HHMMSS, with "-2", "-3", ... added when that name is taken. No file at
// `path`: true, `backup` empty. False with a message when a file could not be moved, or when
// another copy of the game is playing the save (its lock is taken for a moment to find out); then
// the save is where it was. Call with the save closed.
bool BackUpSave(const std::string& path, std::string& backup, std::string& error);
// The backup name BackUpSave picks for `path` at `stamp` (attempt 1, 2, ...).
std::string BackupName(const std::string& path, std::string_view stamp, int attempt);

}  // namespace cb
