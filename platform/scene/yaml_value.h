// YAML nodes to meta::Value, keeping every node's line and column.
//
// Plain scalars are typed the YAML 1.2 core way: true/false, null/~/empty, integers, floats;
// everything else, and every quoted scalar, is a string.
#pragma once

#include <string>

#include <yaml-cpp/yaml.h>

#include "platform/meta/value.h"

namespace cb {

// The 1-based position of a node (0 when yaml-cpp has none).
meta::Mark MarkOf(const YAML::Node& node);
meta::Mark MarkOf(const YAML::Mark& mark);

// Converts `node`; false with `error` and `where` set on a key that is not a plain scalar or a
// key given twice.
bool YamlToValue(const YAML::Node& node, meta::Value& out, std::string& error, meta::Mark& where);

}  // namespace cb
