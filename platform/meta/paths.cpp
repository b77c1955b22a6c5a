/*
 * Turns an object path into the one GameObject it names. FindByPath picks the starting point from
 * the path's first character, Walk takes the steps between slashes one by one, and UniqueAmong
 * settles each named step. Failure is a nullptr, and messages travel up through the caller's error
 * string. WorldResolver offers the same lookup from a fixed starting object, and finds materials
 * by name.
 */
#include "platform/meta/paths.h"

namespace cb::meta {

namespace {

// The single child of `parent` (or root among `level`) called `name`.
GameObject* UniqueAmong(const std::vector<GameObject*>& level, std::string_view name,
                        std::string_view where, std::string& error) {
  GameObject* found = nullptr;
  int count = 0;
  for (GameObject* o : level) {
    // An object marked destroyed but still listed is skipped, so it neither matches nor makes a
    // living namesake ambiguous.
    if (o->name() == name && !o->destroyed()) {
      found = o;
      ++count;
    }
  }
  if (count == 1) return found;
  if (count == 0) {
    error = "no object named '" + std::string(name) + "' " + std::string(where);
  } else {
    error = "the path is not unique: " + std::to_string(count) + " objects named '" +
            std::string(name) + "' " + std::string(where);
  }
  return nullptr;
}

std::string Under(const GameObject* o) {
  return o == nullptr ? "at the root" : "under " + o->path();
}

// Walks "A/B/.." from `at` (nullptr: the scene roots).
GameObject* Walk(World& world, GameObject* at, std::string_view rest, GameObject* scope,
                 std::string& error) {
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    // Empty steps are skipped, so "/A//B" and "/A/B/" both name B.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Climbing stops at a scene root, at scope, and at a template's own root, whose parent is
      // templateRoot.
      if (at == nullptr || at == scope || at->parent() == nullptr ||
          at->parent() == &world.templateRoot()) {
        error = "'..' climbs above " + (at != nullptr ? at->path() : std::string("the root"));
        return nullptr;
      }
      at = at->parent();
      continue;
    }
    const auto& level = at != nullptr ? at->children() : world.roots();
    at = UniqueAmong(level, part, Under(at), error);
    if (at == nullptr) return nullptr;
  }
  return at;
}

}  // namespace

GameObject* FindByPath(World& world, std::string_view path, GameObject* from, std::string& error,
                       GameObject* scope) {
  if (path.empty()) {
    error = "an empty path";
    return nullptr;
  }
  GameObject* found = nullptr;
  if (path.front() == '/') {
    if (path.size() == 1) {
      error = "the path '/' names no object";
      return nullptr;
    }
    found = Walk(world, nullptr, path.substr(1), nullptr, error);
  } else if (path.front() == '@') {
    const size_t slash = path.find('/');
    // For "@Door/Handle" slash is 5, so the name is the 4 characters "Door"; without a slash, npos
    // takes the rest.
    const std::string_view name =
        path.substr(1, slash == std::string_view::npos ? slash : slash - 1);
    GameObject* t =
        UniqueAmong(world.templateRoot().children(), name, "among the templates", error);
    if (t != nullptr && name.empty()) t = nullptr;
    if (t == nullptr) {
      if (name.empty()) error = "a template path needs a name after '@'";
      return nullptr;
    }
    // t is both start and scope, so '..' cannot leave the template.
    found = slash == std::string_view::npos ? t : Walk(world, t, path.substr(slash + 1), t, error);
  } else if (path.front() == '.') {
    if (from == nullptr) {
      error = "a relative path (" + std::string(path) + ") needs an object to start from";
      return nullptr;
    }
    // The path goes in whole, since its leading '.' or '..' is itself a step.
    found = Walk(world, from, path, scope, error);
  } else {
    error = "a path starts with '/', './', '../' or '@': " + std::string(path);
    return nullptr;
  }
  // Adds the path unless the message already quotes it: "/Door" gives "/Door: no object named
  // 'Door' at the root".
  if (found == nullptr && !error.empty() && error.find(std::string(path)) == std::string::npos)
    error = std::string(path) + ": " + error;
  return found;
}

GameObject* WorldResolver::ResolveObject(std::string_view path, std::string& error) {
  return FindByPath(world_, path, from_, error);
}

// A world without a MaterialLibrary gives the same error as an unknown name.
const Material* WorldResolver::ResolveMaterial(std::string_view name, std::string& error) {
  const MaterialLibrary* lib = world_.Find<MaterialLibrary>();
  const Material* m = lib != nullptr ? lib->Find(name) : nullptr;
  if (m == nullptr) error = "no material named \"" + std::string(name) + "\"";
  return m;
}

}  // namespace cb::meta
