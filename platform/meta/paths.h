// Object paths and field paths: how scene files and timelines name things.
//
// Object paths: "/A/B" from the scene roots, "@Template/Child" in the template library, and,
// relative to an object, "./Child", "../Sibling" or ".". Every step must name exactly one child:
// two siblings of the same name make a path that names them ambiguous, and that is an error.
// Field paths (timelines): "/Path/To/Object:Component.field", then any of "[i]" (a list entry),
// ".count" (a list's length) and ".name" (a struct's field); "/Path:Animator.NAME" reaches a
// type's dynamic fields (an animator's parameters). "/Path:Component" alone is every field.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/world.h"
#include "platform/meta/meta.h"

namespace cb::meta {

// The one object a path names, or nullptr with `error` set. `from` anchors relative paths;
// `scope`, when set, is the highest object a relative path may climb to (a template's root).
GameObject* FindByPath(World& world, std::string_view path, GameObject* from, std::string& error,
                       GameObject* scope = nullptr);

// Resolves paths in a live world (relative ones from `from`) and material names through the
// world's MaterialLibrary service.
class WorldResolver final : public Resolver {
 public:
  explicit WorldResolver(World& world, GameObject* from = nullptr) : world_(world), from_(from) {}
  GameObject* ResolveObject(std::string_view path, std::string& error) override;
  const Material* ResolveMaterial(std::string_view name, std::string& error) override;

 private:
  World& world_;
  GameObject* from_;
};

struct FieldPath {
  // A name (a field, or "count" of a list) or an index "[i]".
  using Step = std::variant<std::string, size_t>;
  std::string object;       // "/A/B"
  std::string type;         // "Collider", "GameObject", "Transform", ...
  std::vector<Step> steps;  // empty: the whole instance
  std::string text;         // as written
};

// Parses "/A/B:Type.field[2].sub"; false with `error` set on a malformed path.
bool ParseFieldPath(std::string_view text, FieldPath& out, std::string& error);

// Reads the value a field path names; false with `error` naming what is missing.
bool ReadFieldPath(World& world, const FieldPath& path, Value& out, std::string& error);
// Writes it (".count" resizes a list); false with `error` set, nothing written.
bool WriteFieldPath(World& world, const FieldPath& path, const Value& v, std::string& error);

// The object and the registered instance a field path starts from.
struct PathTarget {
  GameObject* object = nullptr;
  const TypeInfo* type = nullptr;
  void* instance = nullptr;
};
bool FindPathTarget(World& world, std::string_view object, std::string_view type, PathTarget& out,
                    std::string& error);

}  // namespace cb::meta
