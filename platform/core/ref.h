// Handles to scene objects and their components that turn null when the object is destroyed.
//
// A Ref stores a slot index and a generation in a process-wide slot table, plus the position of
// the component on its object, so it never dangles: Get() returns nullptr once the object has
// been removed at the end of the frame in which it was destroyed. A raw pointer fetched from a
// Ref lives no longer than the call that fetched it.
//
// Copying a Ref copies what it points at, nothing more. When World::Instantiate copies a tree, it
// then runs one explicit pass (RefRemap) over the copy's components, which points each reference
// into the original's tree at the matching part of the copy.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace cb {

class GameObject;
class Component;
class Transform;
class RefRemap;

namespace detail {

// The slot table. Generation 0 is never used, so a zero handle is null.
class ObjectSlots {
 public:
  static uint32_t Acquire(GameObject* object, uint32_t* generation);
  static void Release(uint32_t index);
  static GameObject* Resolve(uint32_t index, uint32_t generation) {
    if (generation == 0 || index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.generation == generation ? s.object : nullptr;
  }

 private:
  struct Slot {
    GameObject* object = nullptr;
    uint32_t generation = 0;
  };
  static std::vector<Slot> slots_;
  static std::vector<uint32_t> free_;
};

inline constexpr uint16_t kRefObject = 0xFFFF;
inline constexpr uint16_t kRefTransform = 0xFFFE;

// Out of line to keep this header free of object.h.
struct RefAccess {
  static uint32_t SlotOf(const GameObject& o);
  static uint32_t GenerationOf(const GameObject& o);
  static GameObject& OwnerOf(const Component& c);
  static GameObject& OwnerOf(const Transform& t);
  static uint16_t IndexOf(const Component& c);
  static Component* ComponentAt(GameObject& o, uint16_t index);
  static Transform* TransformOf(GameObject& o);
};

}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): null converts implicitly
  Ref(T* target) { Assign(target); }   // NOLINT(google-explicit-constructor)
  Ref(T& target) { Assign(&target); }  // NOLINT(google-explicit-constructor)
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Ref(const Ref<U>& other) {  // NOLINT(google-explicit-constructor): upcast
    Assign(other.Get());
  }

  Ref(const Ref& other) noexcept { CopyFrom(other); }
  Ref& operator=(const Ref& other) noexcept {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  Ref& operator=(T* target) {
    Assign(target);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    index_ = generation_ = 0;
    return *this;
  }

  // The target, or nullptr once its object is gone.
  T* Get() const {
    GameObject* o = detail::ObjectSlots::Resolve(index_, generation_);
    if (o == nullptr) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) {
      return o;
    } else if constexpr (std::is_same_v<T, Transform>) {
      return detail::RefAccess::TransformOf(*o);
    } else {
      return static_cast<T*>(detail::RefAccess::ComponentAt(*o, component_));
    }
  }
  T* operator->() const {
    T* t = Get();
    assert(t != nullptr && "dereferencing a null or dead Ref");
    return t;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

  // The object the target sits on, or nullptr.
  GameObject* Object() const { return detail::ObjectSlots::Resolve(index_, generation_); }

 private:
  template <class>
  friend class Ref;
  friend class RefRemap;

  void Assign(T* target) {
    if (target == nullptr) {
      index_ = generation_ = 0;
      return;
    }
    GameObject* owner;
    if constexpr (std::is_same_v<T, GameObject>) {
      owner = target;
      component_ = detail::kRefObject;
    } else if constexpr (std::is_same_v<T, Transform>) {
      owner = &detail::RefAccess::OwnerOf(*target);
      component_ = detail::kRefTransform;
    } else {
      owner = &detail::RefAccess::OwnerOf(*target);
      component_ = detail::RefAccess::IndexOf(*target);
    }
    index_ = detail::RefAccess::SlotOf(*owner);
    generation_ = detail::RefAccess::GenerationOf(*owner);
  }

  void CopyFrom(const Ref& other) noexcept {
    index_ = other.index_;
    generation_ = other.generation_;
    component_ = other.component_;
  }
  // The same part (component index) of another object.
  void MoveTo(const GameObject& object) {
    index_ = detail::RefAccess::SlotOf(object);
    generation_ = detail::RefAccess::GenerationOf(object);
  }

  uint32_t index_ = 0;
  uint32_t generation_ = 0;
  uint16_t component_ = detail::kRefObject;
};

// The copy of a tree as World::Instantiate made it: every original object with its copy. A
// component hands its Ref fields to it (Component::RemapRefs); each one that points into the
// original's tree is pointed at the matching part of the copy, the others stay as they are.
class RefRemap {
 public:
  using Pairs = std::vector<std::pair<const GameObject*, GameObject*>>;
  explicit RefRemap(const Pairs& pairs) : pairs_(pairs) {}

  // The copy of `original`, or nullptr when it is not part of the copied tree.
  GameObject* Map(const GameObject* original) const {
    if (original == nullptr) return nullptr;
    for (const auto& [from, to] : pairs_)
      if (from == original) return to;
    return nullptr;
  }
  // Refs, and vectors or arrays of them: remap(door, seat, spots).
  template <class... Fields>
  void operator()(Fields&... fields) const {
    (Visit(fields), ...);
  }

 private:
  template <class T>
  void Visit(Ref<T>& ref) const {
    if (const GameObject* copy = Map(ref.Object())) ref.MoveTo(*copy);
  }
  template <class E, class A>
  void Visit(std::vector<E, A>& list) const {
    for (E& e : list) Visit(e);
  }
  template <class E, size_t N>
  void Visit(std::array<E, N>& list) const {
    for (E& e : list) Visit(e);
  }

  const Pairs& pairs_;
};

}  // namespace cb
