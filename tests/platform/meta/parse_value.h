// Values for the registry's tests, written the way a scene or a timeline writes them (flow YAML,
// of which the JSON these tests use is a part) and read by the scene loader's own conversion.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <yaml-cpp/yaml.h>

#include "platform/meta/value.h"
#include "platform/scene/yaml_value.h"

namespace cb::meta {

inline Value ParseValue(const char* text) {
  Value v;
  std::string error;
  Mark where;
  EXPECT_TRUE(YamlToValue(YAML::Load(text), v, error, where)) << text << ": " << error;
  return v;
}

}  // namespace cb::meta
