// The parsed form of a scene file, checked against the meta registry but not yet built:
// keys, node kinds, component types and field names are known to be right; values are not yet
// converted and references not yet resolved (that happens while building).
#pragma once

#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "platform/meta/material.h"
#include "platform/meta/meta.h"
#include "platform/scene/scene.h"
#include "platform/scene/yaml_parts.h"

namespace cb::scene {

// The most objects a scene may hold, counted after templates are expanded; more is taken for a
// hostile file (a template of templates of templates...), not a level.
inline constexpr size_t kMaxSceneObjects = 100'000;

struct FieldDoc {
  std::string key;    // as written: "position", "radius"
  std::string field;  // the registered field: "localPosition", "radius"
  meta::Mark mark;    // of the key
  meta::Value value;
};

struct ComponentDoc {
  std::string type;
  meta::Mark mark;
  const meta::TypeInfo* info = nullptr;
  std::vector<FieldDoc> fields;
};

struct ObjectDoc {
  std::string name;
  bool hasName = false;
  meta::Mark mark;
  std::string templateName;  // empty: not an instance
  meta::Mark templateMark;
  std::vector<FieldDoc> objectFields;     // tag, layer, active (GameObject)
  std::vector<FieldDoc> transformFields;  // position, rotation, scale (Transform, local)
  std::vector<ComponentDoc> components;
  std::vector<ObjectDoc> children;
};

struct SceneDoc {
  std::vector<Material> materials;
  std::vector<ObjectDoc> templates;
  std::vector<ObjectDoc> objects;
};

// Parses a whole document of `textBytes` bytes. Errors go to `errors` (at most a few dozen); the
// doc is usable only when none were added.
void ParseScene(const YAML::Node& root, const std::string& file, size_t textBytes, SceneDoc& out,
                std::vector<SceneError>& errors);
// The same for a document read in parts (see yaml_parts.h): its top-level keys in order.
void ParseScene(const std::vector<YamlEntry>& top, const std::string& file, size_t textBytes,
                SceneDoc& out, std::vector<SceneError>& errors);

// Errors that need the whole doc: duplicate template names, unknown or cyclic `template:`.
void CheckTemplates(const SceneDoc& doc, const std::string& file, std::vector<SceneError>& errors);

}  // namespace cb::scene
