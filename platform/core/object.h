// Scene objects: a name, a tag, a layer, an active flag, a parent, ordered children, a transform
// and components. Objects are owned by their World and created and destroyed through it.
//
// activeInHierarchy: the object and all its parents are active. A destroyed object stays
// reachable through its Refs until the end of the frame, but takes part in nothing from the
// moment Destroy is called.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"

namespace cb {

class World;

namespace detail {
// Moves on whenever any object's parent or components, or any component's enabled flag, change
// (process-wide, like the slot table): what is derived from them may be kept until it moves.
inline uint64_t g_structureEpoch = 1;
}  // namespace detail

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_ && !destroyed_; }
  void SetActive(bool active);
  // Destroy has been called on this object or a parent.
  bool destroyed() const { return destroyed_; }
  // In the template library: never active, only copied.
  bool isTemplate() const { return isTemplate_; }

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  GameObject* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  // Moves the object under `parent` (nullptr: a root), keeping its world position, rotation and
  // scale unless `keepWorld` is false. Moved under a destroyed parent, it is destroyed with it;
  // a destroyed object moved anywhere is still removed at the end of the frame. Under itself or
  // one of its own descendants it is refused with a log line and nothing changes.
  void SetParent(GameObject* parent, bool keepWorld = true);
  int depth() const;
  // "/Root/Child/Grandchild".
  std::string path() const;
  // A direct or deeper child by a relative path "A/B".
  GameObject* FindChild(std::string_view relativePath) const;

  // Adds a component. On an object active in the hierarchy outside a load, it wakes at once.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  Component& AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  // On the object or its nearest parent that has one.
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o != nullptr; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  // On the object or its descendants, depth first in child order; hidden ones only on request.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const GameObject* child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  Component* GetComponentByName(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // The per-frame hooks any of its components overrides (ComponentHook bits).
  uint8_t hooks() const { return hooks_; }

  uint32_t slot() const { return slot_; }
  uint32_t generation() const { return generation_; }

 private:
  friend class World;
  friend struct detail::RefAccess;

  GameObject(World& world, std::string name);
  Component& Attach(std::unique_ptr<Component> c);

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyed_ = false;
  bool isTemplate_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  size_t ownedIndex_ = 0;
  bool removing_ = false;
  uint8_t hooks_ = 0;
};

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_->activeInHierarchy();
}

inline Transform& Component::transform() const {
  return owner_->transform();
}

inline World& Component::world() const {
  return owner_->world();
}

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent() const {
  return owner_->GetComponentInParent<T>();
}
template <class T>
T* Component::GetComponentInChildren() const {
  return owner_->GetComponentInChildren<T>();
}

}  // namespace cb
