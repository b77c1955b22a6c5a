/*
 * Implements scene objects, their tree and the slot table that lets a Ref notice its object is
 * gone. An object takes a slot when constructed and gives it back when destroyed. Changes to
 * parents, components or enabled flags move the shared structure epoch, so values cached from them
 * are known to be stale. Waking, enabling and activity changes are handed to the World once the
 * object's own fields are up to date.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <map>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace cb {

namespace detail {

std::vector<ObjectSlots::Slot> ObjectSlots::slots_;
std::vector<uint32_t> ObjectSlots::free_;

uint32_t ObjectSlots::Acquire(GameObject* object, uint32_t* generation) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  Slot& s = slots_[index];
  s.object = object;
  // Acquire and Release both advance the generation: a new slot is handed out as 1, becomes 2 on
  // release and 3 on reuse, so a handle holding 1 no longer matches.
  if (++s.generation == 0) s.generation = 1;  // 0 means null
  *generation = s.generation;
  return index;
}

void ObjectSlots::Release(uint32_t index) {
  Slot& s = slots_[index];
  s.object = nullptr;
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(index);
}

uint32_t RefAccess::SlotOf(const GameObject& o) {
  return o.slot_;
}
uint32_t RefAccess::GenerationOf(const GameObject& o) {
  return o.generation_;
}
GameObject& RefAccess::OwnerOf(const Component& c) {
  return c.gameObject();
}
GameObject& RefAccess::OwnerOf(const Transform& t) {
  return t.gameObject();
}
uint16_t RefAccess::IndexOf(const Component& c) {
  return c.index_;
}
// An index past the end gives nullptr, which also covers the two reserved marker values.
Component* RefAccess::ComponentAt(GameObject& o, uint16_t index) {
  return index < o.components_.size() ? o.components_[index].get() : nullptr;
}
Transform* RefAccess::TransformOf(GameObject& o) {
  return &o.transform_;
}

}  // namespace detail

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {
  slot_ = detail::ObjectSlots::Acquire(this, &generation_);
}

GameObject::~GameObject() {
  detail::ObjectSlots::Release(slot_);
}

namespace {
std::map<std::string, RefRemapFn, std::less<>>& RefRemaps() {
  static std::map<std::string, RefRemapFn, std::less<>> table;
  return table;
}
}  // namespace

void RegisterRefRemap(std::string_view type, RefRemapFn fn) {
  RefRemaps().insert_or_assign(std::string(type), fn);
}

// A type with nothing registered keeps its Refs as copied, still pointing at the original's parts.
void Component::RemapRefs(const RefRemap& remap) {
  const auto& table = RefRemaps();
  if (const auto it = table.find(TypeName()); it != table.end()) it->second(*this, remap);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  ++detail::g_structureEpoch;
  // Before Awake only the flag changes; the enable and disable hooks are for components that have
  // woken.
  if (!awoken_) return;
  if (enabled) {
    owner_->world().EnableIfActive(*this);
  } else {
    owner_->world().DisableIfEnabled(*this);
  }
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  world_->HierarchyChanged(*this);
}

void GameObject::SetParent(GameObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  // Under itself or one of its own descendants the object would leave the tree for a loop that no
  // walk up or down ever ends: refused, the tree stays as it was.
  for (const GameObject* p = parent; p != nullptr; p = p->parent_) {
    if (p == this) {
      Logf("{}: cannot move under {}, {}; it stays where it is", path(), parent->path(),
           parent == this ? "itself" : "one of its own descendants");
      return;
    }
  }
  assert((parent == nullptr || !parent->isTemplate_) == !isTemplate_ &&
         "objects do not move in or out of the template library");
  // Read while the old parent is still linked, since the relinking below changes what the world
  // pose is derived from.
  const glm::vec3 pos = transform_.position();
  const glm::quat rot = transform_.rotation();
  const glm::vec3 scale = transform_.lossyScale();

  auto& from = parent_ != nullptr ? parent_->children_ : world_->roots_;
  // Relies on the object being in this list: its parent's children, or the world's roots when it
  // has no parent. Erasing keeps the order of the remaining siblings, and the object goes last in
  // its new list.
  from.erase(std::find(from.begin(), from.end(), this));
  parent_ = parent;
  ++detail::g_structureEpoch;
  (parent != nullptr ? parent->children_ : world_->roots_).push_back(this);
  transform_.ParentChanged();

  if (keepWorld) {
    transform_.SetPosition(pos);
    transform_.SetRotation(rot);
    // Local scale is world scale divided by the parent's, axis by axis: 6 under a parent of 2
    // becomes 3. An axis where the parent is 0 takes the world value instead of dividing by zero.
    const glm::vec3 ps = parent != nullptr ? parent->transform_.lossyScale() : glm::vec3(1.0f);
    transform_.SetLocalScale(glm::vec3(ps.x != 0 ? scale.x / ps.x : scale.x,
                                       ps.y != 0 ? scale.y / ps.y : scale.y,
                                       ps.z != 0 ? scale.z / ps.z : scale.z));
  }
  // Removal walks the destroyed subtrees as they are at the end of the frame: an object moved
  // into one is destroyed with it (before it can wake there), and a destroyed one moved out is
  // still removed.
  if (parent != nullptr && parent->destroyed_ && !destroyed_) {
    world_->Destroy(*this);
  } else if (destroyed_ && !removing_) {
    world_->destroyQueue_.push_back(this);
  }
  // Comes last, so the world sees the new parent and the settled destroyed state together.
  world_->HierarchyChanged(*this);
}

int GameObject::depth() const {
  int d = 0;
  for (const GameObject* p = parent_; p != nullptr; p = p->parent_) ++d;
  return d;
}

std::string GameObject::path() const {
  if (parent_ == nullptr) return (isTemplate_ ? "@" : "/") + name_;
  // A template's path leaves out the parentless object at the top: Door directly below it is
  // "@Door", and its child Hinge is "@Door/Hinge".
  if (parent_->parent_ == nullptr && parent_->isTemplate_) return "@" + name_;
  return parent_->path() + "/" + name_;
}

// An empty path returns the object itself, and empty or "." parts are skipped, so "A//./B" equals
// "A/B". At each level the first child with the name is taken; if the rest of the path fails below
// it, a later sibling of the same name is not tried.
GameObject* GameObject::FindChild(std::string_view relativePath) const {
  const GameObject* at = this;
  while (!relativePath.empty() && at != nullptr) {
    const size_t slash = relativePath.find('/');
    const std::string_view part = relativePath.substr(0, slash);
    relativePath =
        slash == std::string_view::npos ? std::string_view{} : relativePath.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    const GameObject* next = nullptr;
    for (const GameObject* c : at->children_) {
      if (c->name_ == part) {
        next = c;
        break;
      }
    }
    at = next;
  }
  return const_cast<GameObject*>(at);
}

Component* GameObject::GetComponentByName(std::string_view typeName) const {
  for (const auto& c : components_)
    if (c->TypeName() == typeName) return c.get();
  return nullptr;
}

Component& GameObject::Attach(std::unique_ptr<Component> c) {
  // Indices must stay below kRefTransform, because a Ref uses the top two values to mark the
  // object itself and its transform.
  assert(components_.size() < detail::kRefTransform && "too many components on one object");
  c->owner_ = this;
  // Refs store this position, so a component must keep its place in the vector for them to resolve
  // to it.
  c->index_ = static_cast<uint16_t>(components_.size());
  c->hooks_ = c->OverriddenHooks();
  hooks_ |= c->hooks_;
  Component& ref = *c;
  components_.push_back(std::move(c));
  ++detail::g_structureEpoch;
  // Told only after the owner, index and hooks are set and the component is stored, as it may wake
  // here and use them.
  world_->OnAttached(ref);
  return ref;
}

}  // namespace cb
