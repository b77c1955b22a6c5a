/*
 * Reads the YAML nodes of a scene into a SceneDoc and collects what is wrong with it as errors
 * with a place and an object path. ParseScene hands the top-level keys to a Parser, which works
 * down through lists, objects, their keys and components by recursion, adding to the doc as it
 * goes. CheckTemplates runs afterwards on the finished doc, because an instance may name a
 * template written further down. Faults are recorded, not thrown, and reading mostly goes on past
 * them, so a doc with errors can hold half-read entries.
 */
#include "platform/scene/scene_doc.h"

#include <algorithm>

#include "platform/scene/yaml_value.h"

namespace cb::scene {

namespace {

// A material's `flags`: a list of "unlit", "transparent" and "rim".
bool ReadMaterialFlags(const meta::Value& v, cb::Material& m, meta::Error& e) {
  if (!v.isList()) {
    e.mark = v.mark;
    e.message = "expected a list of flags (unlit, transparent, rim)";
    return false;
  }
  for (const meta::Value& item : v.AsList()) {
    const std::string name = item.isString() ? item.AsString() : std::string();
    if (name == "unlit") {
      m.unlit = true;
    } else if (name == "transparent") {
      m.transparent = true;
    } else if (name == "rim") {
      m.rim = true;
    } else {
      e.mark = item.mark;
      e.message = "unknown flag '" + name + "' (a material's flags are unlit, transparent, rim)";
      return false;
    }
  }
  return true;
}

constexpr size_t kMaxErrors = 20;
constexpr int kMaxDepth = 64;  // nesting of children; deeper is surely a mistake

// Holds the caller's file name and error vector by reference, so it must not outlive them. The
// object path and the entry to fill travel as arguments.
struct Parser {
  const std::string& file;
  std::vector<SceneError>& errors;
  size_t valueBudget = kMaxYamlExtraValues;  // shared by every value of the file
  size_t objects = 0;  // parsed so far, aliases counted every time they repeat

  // The cap counts what the caller's vector already held. Past it a message is dropped without a
  // sign, and full() lets ListItem stop reading, since nothing more could be reported.
  void Error(meta::Mark mark, std::string object, std::string field, std::string message) {
    if (errors.size() < kMaxErrors)
      errors.push_back({file, mark, std::move(object), std::move(field), std::move(message)});
  }
  bool full() const { return errors.size() >= kMaxErrors; }

  // Converts one value, or records an error at the spot where that failed. Callers that have
  // already added a FieldDoc ignore the result and leave the entry in place, as the recorded error
  // makes the doc unusable anyway.
  bool ToValue(const YAML::Node& node, meta::Value& out, const std::string& object,
               const std::string& field) {
    std::string error;
    meta::Mark where;
    if (YamlToValue(node, out, error, where, &valueBudget)) return true;
    Error(where, object, field, error);
    return false;
  }

  void Materials(const YAML::Node& node, SceneDoc& out);
  void Material(const std::string& name, const YAML::Node& node, SceneDoc& out);
  void Objects(const YAML::Node& node, const std::string& parentPath, std::vector<ObjectDoc>& out,
               int depth, const std::vector<YAML::Node>* moreItems = nullptr);
  bool ListItem(const YAML::Node& item, const std::string& parentPath, std::vector<ObjectDoc>& out,
                int depth);
  void Top(const YamlEntry& entry, SceneDoc& out);
  void Object(const YAML::Node& node, const std::string& parentPath, ObjectDoc& out, int depth);
  void ObjectKey(const std::string& key, const YAML::Node& keyNode, const YAML::Node& value,
                 const std::string& path, ObjectDoc& out, int depth);
  void Components(const YAML::Node& node, const std::string& path, ObjectDoc& out);
  void Component(const YAML::Node& keyNode, const YAML::Node& node, const std::string& path,
                 ObjectDoc& out);
};

void Parser::Materials(const YAML::Node& node, SceneDoc& out) {
  if (!node.IsMap()) {
    if (!node.IsNull())
      Error(MarkOf(node), "", "materials", "expected a map of name: {color, texture, flags}");
    return;
  }
  for (const auto& kv : node) {
    if (!kv.first.IsScalar()) {
      Error(MarkOf(kv.first), "", "materials", "a material's name must be a plain name");
      continue;
    }
    Material(kv.first.Scalar(), kv.second, out);
  }
}

void Parser::Material(const std::string& name, const YAML::Node& node, SceneDoc& out) {
  const std::string field = "materials." + name;
  // A material joins out only at the end of this function, so the check sees the ones before it.
  // One that could not be converted, or is not a map, never got in, and a second of its name is
  // then read as if it were the first.
  if (std::any_of(out.materials.begin(), out.materials.end(),
                  [&](const cb::Material& m) { return m.name == name; })) {
    Error(MarkOf(node), "", field, "the material '" + name + "' is defined twice");
    return;
  }
  meta::Value v;
  if (!ToValue(node, v, "", field)) return;
  if (!v.isMap()) {
    Error(v.mark, "", field, "expected {color, texture, flags}");
    return;
  }
  cb::Material m;
  m.name = name;
  for (const auto& [key, item] : v.AsMap()) {
    meta::Error e;
    bool ok = true;
    if (key == "color") {
      ok = meta::detail::ReadFloats(item, 4, true, &m.color[0], e);
    } else if (key == "texture") {
      ok = meta::detail::ReadString(item, m.texture, e);
    } else if (key == "flags") {
      ok = ReadMaterialFlags(item, m, e);
    } else {
      ok = false;
      e.mark = item.mark;
      e.message = "unknown key '" + key + "' (a material has color, texture and flags)";
    }
    if (!ok) Error(e.mark.known() ? e.mark : v.mark, "", field + "." + key, e.Describe());
  }
  out.materials.push_back(std::move(m));
}

void Parser::Objects(const YAML::Node& node, const std::string& parentPath,
                     std::vector<ObjectDoc>& out, int depth,
                     const std::vector<YAML::Node>* moreItems) {
  if (node.IsNull()) return;
  if (!node.IsSequence()) {
    Error(MarkOf(node), parentPath, "", "expected a list of objects");
    return;
  }
  // Top-level lists come in at depth 0 and children at depth + 1, so 64 levels of children pass
  // and the 65th is reported. This also bounds the recursion through ListItem, Object and
  // ObjectKey.
  if (depth > kMaxDepth) {
    Error(MarkOf(node), parentPath, "", "objects are nested too deeply");
    return;
  }
  for (const YAML::Node& item : node)
    if (!ListItem(item, parentPath, out, depth)) return;
  // A list read in parts has its first items in node and the rest here; taking these second keeps
  // the file's order.
  if (moreItems != nullptr)
    for (const YAML::Node& item : *moreItems)
      if (!ListItem(item, parentPath, out, depth)) return;
}

// False when the list is to be read no further.
bool Parser::ListItem(const YAML::Node& item, const std::string& parentPath,
                      std::vector<ObjectDoc>& out, int depth) {
  // Once the count has gone past the limit, later calls end here, so the error below is given
  // once. The 100,000th object is still read; the 100,001st raises the count past the limit and is
  // reported, and the lists around it then stop in turn.
  if (full() || objects > kMaxSceneObjects) return false;
  if (++objects > kMaxSceneObjects) {
    Error(MarkOf(item), parentPath, "",
          "the scene has more than " + std::to_string(kMaxSceneObjects) +
              " objects (aliases that repeat objects?)");
    return false;
  }
  // The entry is added before it is read, so a faulty object still leaves one behind. The
  // reference stays good during the call because nested objects go into the entry's own children,
  // not into this vector.
  out.emplace_back();
  Object(item, parentPath, out.back(), depth);
  return true;
}

void Parser::Top(const YamlEntry& entry, SceneDoc& out) {
  const std::string key = entry.key.IsScalar() ? entry.key.Scalar() : std::string();
  if (key == "materials") {
    Materials(entry.value, out);
  } else if (key == "templates") {
    Objects(entry.value, "@", out.templates, 0, &entry.moreItems);
  } else if (key == "objects") {
    Objects(entry.value, "", out.objects, 0, &entry.moreItems);
  } else {
    Error(MarkOf(entry.key), "", key,
          "unknown key '" + key + "' (a scene has materials, templates and objects)");
  }
}

void Parser::Object(const YAML::Node& node, const std::string& parentPath, ObjectDoc& out,
                    int depth) {
  out.mark = MarkOf(node);
  if (!node.IsMap()) {
    Error(out.mark, parentPath, "", "expected an object (a map with name, components, ...)");
    return;
  }
  // The name is read ahead of the other keys so that errors in them can carry the full path, even
  // when name is written last. A missing name is allowed here and leaves hasName false, as a bad
  // one does; only templates must have one, which ParseScene checks.
  if (const YAML::Node name = node["name"]) {
    if (name.IsScalar() && !name.Scalar().empty() && name.Scalar().find('/') == std::string::npos) {
      out.name = name.Scalar();
      out.hasName = true;
    } else {
      Error(MarkOf(name), parentPath, "name", "a name is a non-empty string without '/'");
    }
  }
  const std::string name = out.hasName ? out.name : std::string("?");
  // A template Tree with a child Leaf gets @Tree and @Tree/Leaf, a root object /Tree and
  // /Tree/Leaf. Names may hold no slash because it parts them here.
  const std::string path = parentPath == "@" ? "@" + name : parentPath + "/" + name;
  for (const auto& kv : node) {
    if (!kv.first.IsScalar()) {
      Error(MarkOf(kv.first), path, "", "a key must be a plain name");
      continue;
    }
    ObjectKey(kv.first.Scalar(), kv.first, kv.second, path, out, depth);
  }
}

void Parser::ObjectKey(const std::string& key, const YAML::Node& keyNode, const YAML::Node& value,
                       const std::string& path, ObjectDoc& out, int depth) {
  // Key as written, then the registered field it sets. A new entry here also needs a mention in
  // the unknown-key message at the end of the function.
  static const std::pair<const char*, const char*> kObject[] = {
      {"tag", "tag"}, {"layer", "layer"}, {"active", "activeSelf"}};
  static const std::pair<const char*, const char*> kTransform[] = {
      {"position", "localPosition"}, {"rotation", "localRotation"}, {"scale", "localScale"}};
  for (const auto& [k, field] : kObject) {
    if (key != k) continue;
    out.objectFields.push_back({key, field, MarkOf(keyNode), {}});
    ToValue(value, out.objectFields.back().value, path, key);
    return;
  }
  for (const auto& [k, field] : kTransform) {
    if (key != k) continue;
    out.transformFields.push_back({key, field, MarkOf(keyNode), {}});
    ToValue(value, out.transformFields.back().value, path, key);
    return;
  }
  // Object has read it already; without this line it would be reported as unknown.
  if (key == "name") return;
  if (key == "components") return Components(value, path, out);
  if (key == "children") return Objects(value, path, out.children, depth + 1);
  if (key == "template") {
    if (value.IsScalar() && !value.Scalar().empty()) {
      out.templateName = value.Scalar();
      out.templateMark = MarkOf(value);
    } else {
      Error(MarkOf(keyNode), path, "template", "expected the name of a template");
    }
    return;
  }
  Error(MarkOf(keyNode), path, key,
        "unknown key '" + key +
            "' (an object has name, tag, layer, active, position, rotation, scale, components, "
            "children, template)");
}

void Parser::Components(const YAML::Node& node, const std::string& path, ObjectDoc& out) {
  if (node.IsNull()) return;
  if (!node.IsMap()) {
    Error(MarkOf(node), path, "components", "expected a map of Type: {field: value}");
    return;
  }
  for (const auto& kv : node) Component(kv.first, kv.second, path, out);
}

void Parser::Component(const YAML::Node& keyNode, const YAML::Node& node, const std::string& path,
                       ObjectDoc& out) {
  const meta::Mark mark = MarkOf(keyNode);
  const std::string type = keyNode.IsScalar() ? keyNode.Scalar() : std::string();
  const meta::TypeInfo* info = meta::FindType(type);
  // FindType also knows types that are no components. A Struct is reported as unknown, like a name
  // that is not registered; the other roles get the hint that they are set with the object's own
  // keys.
  if (info == nullptr || info->role() != meta::TypeInfo::Role::Component) {
    const bool special = info != nullptr && info->role() != meta::TypeInfo::Role::Struct;
    Error(mark, path, type,
          special ? type + " is set with the object's own keys (name, position, ...)"
                  : "unknown component type '" + type + "'");
    return;
  }
  for (const ComponentDoc& c : out.components) {
    if (c.type == type) {
      Error(mark, path, type, "the component " + type + " is given twice");
      return;
    }
  }
  // A type with nothing after its colon is a component with no fields set: the loop below finds
  // nothing in a null node, and the doc is still added.
  ComponentDoc doc{type, mark, info, {}};
  if (!node.IsNull() && !node.IsMap()) {
    Error(MarkOf(node), path, type, "expected a map of field: value");
    return;
  }
  for (const auto& kv : node) {
    const std::string key = kv.first.IsScalar() ? kv.first.Scalar() : std::string();
    const meta::FieldInfo* f = info->FindField(key);
    const std::string label = type + "." + key;
    if (f == nullptr) {
      Error(MarkOf(kv.first), path, label, type + " has no field '" + key + "'");
      continue;
    }
    if (f->readOnly()) {
      Error(MarkOf(kv.first), path, label, "the field '" + key + "' is read-only");
      continue;
    }
    doc.fields.push_back({key, key, MarkOf(kv.first), {}});
    ToValue(kv.second, doc.fields.back().value, path, label);
  }
  out.components.push_back(std::move(doc));
}

// --- templates ---

const ObjectDoc* FindTemplate(const SceneDoc& doc, const std::string& name) {
  for (const ObjectDoc& t : doc.templates)
    if (t.name == name) return &t;
  return nullptr;
}

// Follows template references depth first, through children too. With A using B and B using A, a
// start from A puts B on the stack; B's reference then finds A there and is reported instead of
// recursing for ever. Without done, a chain where each template uses the next one twice would
// double the work at every link.
struct TemplateChecker {
  const SceneDoc& doc;
  Parser& parser;
  std::vector<const ObjectDoc*> stack;  // templates being followed
  std::vector<const ObjectDoc*> done;   // templates already found sound

  void Check(const ObjectDoc& o, const std::string& path) {
    if (!o.templateName.empty()) {
      const ObjectDoc* t = FindTemplate(doc, o.templateName);
      if (t == nullptr) {
        parser.Error(o.templateMark, path, "template",
                     "no template named '" + o.templateName + "'");
      } else if (std::find(stack.begin(), stack.end(), t) != stack.end()) {
        parser.Error(o.templateMark, path, "template",
                     "the template '" + o.templateName + "' uses itself");
      } else if (std::find(done.begin(), done.end(), t) == done.end()) {
        stack.push_back(t);
        // The path starts afresh at the template's name, so a fault inside it is reported there
        // and not under the object that led to it.
        Check(*t, "@" + t->name);
        stack.pop_back();
        done.push_back(t);
      }
    }
    for (const ObjectDoc& c : o.children)
      Check(c, path + "/" + (c.hasName ? c.name : std::string("?")));
  }
};

}  // namespace

void ParseScene(const YAML::Node& root, const std::string& file, size_t textBytes, SceneDoc& out,
                std::vector<SceneError>& errors) {
  Parser p{file, errors, YamlValueBudget(textBytes)};
  if (!root.IsMap()) {
    const meta::Mark m = MarkOf(root);
    p.Error(m.known() ? m : meta::Mark{1, 1}, "", "",
            "a scene is a map with materials, templates and objects");
    return;
  }
  for (const auto& kv : root) p.Top({kv.first, kv.second, {}}, out);
  for (const ObjectDoc& t : out.templates) {
    if (!t.hasName) p.Error(t.mark, "@", "name", "a template needs a name");
  }
}

void ParseScene(const std::vector<YamlEntry>& top, const std::string& file, size_t textBytes,
                SceneDoc& out, std::vector<SceneError>& errors) {
  Parser p{file, errors, YamlValueBudget(textBytes)};
  for (const YamlEntry& entry : top) p.Top(entry, out);
  for (const ObjectDoc& t : out.templates) {
    if (!t.hasName) p.Error(t.mark, "@", "name", "a template needs a name");
  }
}

void CheckTemplates(const SceneDoc& doc, const std::string& file, std::vector<SceneError>& errors) {
  Parser p{file, errors};
  for (size_t i = 0; i < doc.templates.size(); ++i) {
    // Each template is held against the ones before it, so the later one gets the error; three of
    // one name give three errors, one at the second and two at the third.
    for (size_t j = 0; j < i; ++j) {
      if (doc.templates[i].name == doc.templates[j].name)
        p.Error(doc.templates[i].mark, "@" + doc.templates[i].name, "name",
                "the template '" + doc.templates[i].name + "' is defined twice");
    }
  }
  TemplateChecker checker{doc, p, {}, {}};
  for (const ObjectDoc& t : doc.templates) {
    checker.stack = {&t};
    checker.Check(t, "@" + t.name);
  }
  // The stack still holds the last template here; left in place, an object that uses that template
  // would be reported as a loop.
  checker.stack.clear();
  for (const ObjectDoc& o : doc.objects)
    checker.Check(o, "/" + (o.hasName ? o.name : std::string("?")));
}

}  // namespace cb::scene
