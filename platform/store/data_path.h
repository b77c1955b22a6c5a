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

}  // namespace cb
