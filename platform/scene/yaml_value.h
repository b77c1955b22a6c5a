// YAML nodes to meta::Value, keeping every node's line and column.
//
// Plain scalars are typed the YAML 1.2 core way: true/false, null/~/empty, integers, floats;
// everything else, and every quoted scalar, is a string.
#pragma once

#include <cstddef>
#include <string>

#include <yaml-cpp/yaml.h>

#include "platform/meta/value.h"

namespace cb {

// The 1-based position of a node (0 when yaml-cpp has none).
meta::Mark MarkOf(const YAML::Node& node);
meta::Mark MarkOf(const YAML::Mark& mark);

// A hostile file must not take the loader down: values nested deeper than this are refused (an
// alias inside the node it names would otherwise recurse forever)...
inline constexpr int kMaxYamlDepth = 64;
// ...and so are aliases that blow a small file up: a file may make one value per byte of its text
// and this many more, a budget shared by all its values.
inline constexpr size_t kMaxYamlExtraValues = 100'000;
inline size_t YamlValueBudget(size_t textBytes) {
  return textBytes + kMaxYamlExtraValues;
}

// Converts `node`; false with `error` and `where` set on a key that is not a plain scalar, a key
// given twice, or a value over the limits above. `budget` counts the values the file may still
// make (null: kMaxYamlExtraValues for this value alone).
bool YamlToValue(const YAML::Node& node, meta::Value& out, std::string& error, meta::Mark& where,
                 size_t* budget = nullptr);

}  // namespace cb
