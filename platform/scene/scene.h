// Scene files: YAML that describes materials, templates and objects, loaded into a World.
//
// For: building the level and its templates from data; every value goes through the meta registry
// (platform/meta), so a scene can set any registered field of any registered component.
// Not for: saving (scenes are authored, never written back) or loading while the game runs.
// Limits: 100,000 objects once templates are expanded; values nested 64 deep; YAML aliases may
// repeat at most 100,000 values in all. A file past them is refused with an error.
//
// Format:
//   materials: {Name: {color: [r, g, b, a] | "#rrggbb", texture: path}}
//   templates: [object, ...]        each template's name is its root object's name
//   objects:   [object, ...]
//   object: name, tag, layer, active, position, rotation (Euler degrees), scale,
//           components: {Type: {field: value}}, children: [object, ...], template: Name
// An instance (`template: Name`) is the template's tree with the instance's keys on top: its
// components' fields override the template's (a type it lacks is added), and a child entry whose
// name matches a child of the template overrides that child (otherwise it is a new child).
// References: "/Path/From/Root", "./Child" or "../Sibling" from the object that holds the field
// (inside a template: never above the template's root), "@Template", and material names.
//
// Loading validates everything first (the scene is built once in a scratch world, where nothing
// wakes), so a scene with an error leaves the world untouched; then it builds the scene for real
// inside one batch, so every Awake runs before any Start. Paths resolve against the world, so load
// into an empty world.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/meta/material.h"
#include "platform/meta/value.h"

namespace cb {

struct SceneError {
  std::string file;
  meta::Mark mark;     // line and column, 1-based (0 when the file could not be read at all)
  std::string object;  // the object's path, "@Template/Child" inside templates (may be empty)
  std::string field;   // "Collider.radius", "position", "Animator.clips[1].length" (may be empty)
  std::string message;
  // "file:line:column: /Object: Field: message".
  std::string ToString() const;
};

struct SceneLoad {
  std::vector<SceneError> errors;  // the first few errors, in file order as found
  bool ok() const { return errors.empty(); }
  // Every error on its own line.
  std::string Message() const;
};

// Loads scene text (`file` names it in messages). On success the world holds the scene and
// `materials` its materials (provided to the world as a service; it must outlive the world).
SceneLoad LoadScene(World& world, MaterialLibrary& materials, std::string_view text,
                    std::string_view file);
SceneLoad LoadSceneFile(World& world, MaterialLibrary& materials, const std::string& path);

// Registers the built-in component types (the scene vocabulary): GameObject, Transform, physics,
// animation, tweens, UI, navigation and the view components. Idempotent; call before loading.
void RegisterBuiltinTypes();

}  // namespace cb
