// Reading a big YAML file in parts, one a thread.
//
// yaml-cpp reads a few megabytes a second, so the default level alone takes most of the start-up.
// A scene file is a map of a few keys whose values are long lists; cut at the lines where a
// top-level key or one of those lists' items begins, every part is a YAML document of its own.
// Each part is padded with the newlines before it, so every node keeps the line and column it has
// in the whole file. The parts' trees are not merged into one (yaml-cpp's merging of node pools
// costs more than the parsing saves); the lists' items are handed on as they are.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

namespace cb {

// A top-level key of the file and its value; a list's items that came in later parts follow in
// `moreItems`, in order.
struct YamlEntry {
  YAML::Node key;
  YAML::Node value;
  std::vector<YAML::Node> moreItems;
};

// Loads `text` as up to `parts` parts in parallel (0: one a core). False, with `entries` untouched,
// when the text is not of the simple shape the cutting relies on or any part fails to read (an
// alias to an anchor in another part, a syntax error, ...): the caller then loads the whole text
// at once, which gives the very same nodes, or the error as yaml-cpp words it for the whole file.
bool LoadYamlInParts(std::string_view text, std::vector<YamlEntry>& entries, size_t parts = 0);

}  // namespace cb
