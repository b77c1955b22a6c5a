/*
 * Builds a parsed scene document into a world in two passes. The first makes the templates and
 * objects with their components and queues the field values; the second writes the queued values,
 * so a reference may name an object that comes later in the file. Any error on record after the
 * first pass stops the second. An instance is built by expanding its template and then laying its
 * own keys over the result; its values are queued after the template's, so they win.
 */
#include "platform/scene/scene_build.h"

#include "platform/meta/paths.h"

namespace cb::scene {

namespace {

// Errors past this count are dropped, but the list is not empty by then, so the load still counts
// as failed.
constexpr size_t kMaxErrors = 20;
constexpr int kMaxExpansion = 64;  // templates inside templates; CheckTemplates rules out cycles

// Resolves references written on `from`; "./" and "../" never climb above `scope`.
class SceneResolver final : public meta::Resolver {
 public:
  SceneResolver(World& world, const MaterialLibrary& materials, GameObject* from, GameObject* scope)
      : world_(world), materials_(materials), from_(from), scope_(scope) {}
  GameObject* ResolveObject(std::string_view path, std::string& error) override {
    return meta::FindByPath(world_, path, from_, error, scope_);
  }
  const Material* ResolveMaterial(std::string_view name, std::string& error) override {
    const Material* m = materials_.Find(name);
    if (m == nullptr) error = "no material named \"" + std::string(name) + "\" in materials";
    return m;
  }

 private:
  World& world_;
  const MaterialLibrary& materials_;
  GameObject* from_;
  GameObject* scope_;
};

// Field values waiting for pass two.
struct Pending {
  GameObject* object;
  GameObject* scope;
  const meta::TypeInfo* type;
  void* instance;
  // Points into the SceneDoc, which has to outlive the builder.
  const std::vector<FieldDoc>* fields;
  std::string label;  // "Collider." for components, "" for the object's own keys
};

class Builder {
 public:
  Builder(World& world, const SceneDoc& doc, const MaterialLibrary& materials,
          const std::string& file, std::vector<SceneError>& errors, ObjectMarks* marks)
      : world_(world),
        doc_(doc),
        materials_(materials),
        file_(file),
        errors_(errors),
        marks_(marks) {}

  void Build() {
    // Templates hang below the world's template root, apart from the scene's own objects, which
    // get no parent.
    for (const ObjectDoc& t : doc_.templates) Expand(t, &world_.templateRoot(), nullptr, true, 0);
    for (const ObjectDoc& o : doc_.objects) Expand(o, nullptr, nullptr, false, 0);
    if (!errors_.empty()) return;
    for (const Pending& p : pending_) Apply(p);
  }

 private:
  void Error(meta::Mark mark, const GameObject* o, std::string field, std::string message) {
    if (errors_.size() < kMaxErrors)
      errors_.push_back(
          {file_, mark, o != nullptr ? o->path() : "", std::move(field), std::move(message)});
  }

  const ObjectDoc* Template(const std::string& name) const {
    for (const ObjectDoc& t : doc_.templates)
      if (t.name == name) return &t;
    return nullptr;
  }

  GameObject* Expand(const ObjectDoc& doc, GameObject* parent, GameObject* scope, bool templateRoot,
                     int depth) {
    if (depth > kMaxExpansion) {
      Error(doc.mark, parent, "template", "templates are nested too deeply");
      return nullptr;
    }
    if (++expanded_ > kMaxSceneObjects) {
      // Only the call that first crosses the limit reports it; later calls return quietly, so the
      // message appears once.
      if (expanded_ == kMaxSceneObjects + 1)
        Error(doc.mark, parent, "template",
              "templates expand to more than " + std::to_string(kMaxSceneObjects) + " objects");
      return nullptr;
    }
    GameObject* o = nullptr;
    if (!doc.templateName.empty()) {
      const ObjectDoc* t = Template(doc.templateName);
      if (t == nullptr) return nullptr;  // reported by CheckTemplates
      // The template opens its own scope at its root, so relative paths written in it cannot climb
      // out. The instance's own keys are laid on further down, with the scope that surrounds the
      // instance. Depth grows only here, so plain nested children do not use it up.
      o = Expand(*t, parent, nullptr, true, depth + 1);
      if (o == nullptr) return nullptr;
      if (doc.hasName) o->SetName(doc.name);
    } else {
      o = &world_.CreateObject(doc.hasName ? doc.name : "Object", parent);
    }
    if (templateRoot) scope = o;
    Overlay(*o, doc, scope, depth);
    return o;
  }

  // Puts `doc`'s keys, components and children onto `o`, which may come from a template.
  void Overlay(GameObject& o, const ObjectDoc& doc, GameObject* scope, int depth) {
    if (marks_ != nullptr) (*marks_)[&o] = doc.mark;
    if (!doc.objectFields.empty())
      pending_.push_back({&o, scope, meta::FindType("GameObject"), &o, &doc.objectFields, ""});
    if (!doc.transformFields.empty())
      pending_.push_back(
          {&o, scope, meta::FindType("Transform"), &o.transform(), &doc.transformFields, ""});
    for (const ComponentDoc& c : doc.components) AddComponent(o, c, scope);
    // Copied before any child is added, so that one made in this loop is not taken for the
    // template's: two new entries named Wheel become two objects, and neither overrides the other.
    const std::vector<GameObject*> inherited = o.children();
    for (const ObjectDoc& child : doc.children) {
      // An entry with a template of its own is a new child even when its name matches.
      GameObject* match = child.templateName.empty() ? Inherited(inherited, child, o) : nullptr;
      if (match != nullptr) {
        Overlay(*match, child, scope, depth);
      } else {
        Expand(child, &o, scope, false, depth);
      }
    }
  }

  // The template's child that `child` overrides, or nullptr for a new child.
  GameObject* Inherited(const std::vector<GameObject*>& inherited, const ObjectDoc& child,
                        const GameObject& parent) {
    GameObject* match = nullptr;
    for (GameObject* c : inherited) {
      if (!child.hasName || c->name() != child.name) continue;
      if (match != nullptr) {
        Error(child.mark, &parent, "children",
              "two children of the template are named '" + child.name +
                  "'; cannot tell which to override");
        // The caller takes this as a new child, but the recorded error keeps the queued values
        // from being applied.
        return nullptr;
      }
      match = c;
    }
    return match;
  }

  void AddComponent(GameObject& o, const ComponentDoc& c, GameObject* scope) {
    // A component that the template already gave the object is reused, so only the fields listed
    // here change on it.
    if (o.GetComponentByName(c.type) == nullptr) {
      std::unique_ptr<Component> made = c.info->Create();
      if (made == nullptr) {
        Error(c.mark, &o, c.type, c.type + " cannot be added from a scene");
        return;
      }
      o.AddComponent(std::move(made));
    }
    void* instance = c.info->InstanceOn(o);
    if (instance != nullptr)
      pending_.push_back({&o, scope, c.info, instance, &c.fields, c.type + "."});
  }

  void Apply(const Pending& p) {
    SceneResolver resolver(world_, materials_, p.object, p.scope);
    for (const FieldDoc& f : *p.fields) {
      const meta::FieldInfo* info = p.type->FindField(f.field);
      meta::Error e;
      if (info != nullptr && meta::SetField(*info, p.instance, f.value, resolver, e)) continue;
      std::string field = p.label + f.key;
      // Joins label, key and inner path: "Animator.", "clips" and "[1].length" give
      // Animator.clips[1].length, while an inner path that starts with a name gets a dot first.
      if (!e.field.empty()) field += (e.field.front() == '[' ? "" : ".") + e.field;
      // The inner value's position is preferred when known, as it is more exact than that of the
      // whole field.
      const meta::Mark mark = e.mark.known() ? e.mark : f.mark;
      Error(mark, p.object, field, info == nullptr ? "no such field" : e.message);
    }
  }

  World& world_;
  const SceneDoc& doc_;
  const MaterialLibrary& materials_;
  const std::string& file_;
  std::vector<SceneError>& errors_;
  ObjectMarks* marks_;
  std::vector<Pending> pending_;
  size_t expanded_ = 0;  // objects made so far, templates expanded
};

}  // namespace

void BuildScene(World& world, const SceneDoc& doc, const MaterialLibrary& materials,
                const std::string& file, std::vector<SceneError>& errors, ObjectMarks* marks) {
  Builder(world, doc, materials, file, errors, marks).Build();
}

}  // namespace cb::scene
