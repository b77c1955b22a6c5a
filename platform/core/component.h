// The base of every behaviour attached to a scene object.
//
// Hooks and when they run (see World::Step for the whole frame order):
//   Awake        once, when the object is created active, or at its first activation if it was
//                created hidden; at scene load and template copy every Awake runs before any Start.
//   OnEnable     after Awake, and whenever the component becomes active and enabled again.
//   Start        once, at the start of the first frame in which the component is active and
//                enabled; always before its first Update or FixedUpdate.
//   FixedUpdate  every physics step (0.02 s of game time).
//   Update       every frame, in creation order.
//   LateUpdate   every frame, after routines, tweens, agents and animation.
//   OnTrigger*   zone events, reported in the physics step.
//   OnDisable    when the component stops being active and enabled.
//   OnDestroy    at the end of the frame in which the object was destroyed (if it ever woke).
// Copying: components are copied with their copy constructor when a template is instantiated;
// derive from ComponentT<YourType> to get the copy hook for free, and to have the world call only
// the per-frame hooks the type overrides. Then every copied component hands its Ref fields to the
// copy's RefRemap (RemapRefs), so references to the template's own parts point at the copy's
// parts: the meta registry does that for every field it knows.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

namespace cb {

class GameObject;
class Transform;
class World;
class Collider;
class RefRemap;
namespace detail {
struct RefAccess;
}

// The per-frame hooks a component type overrides, so that the world calls only those that do
// something: a bit set of these.
enum ComponentHook : uint8_t {
  kHookFixedUpdate = 1,
  kHookUpdate = 2,
  kHookLateUpdate = 4,
  kHookTriggerStay = 8,
  kHookTriggerEnter = 16,
  kHookTriggerExit = 32,
  kAllHooks = 63,
};

class Component {
 public:
  Component() = default;
  // A copy takes the field values and the enabled flag, never the engine's bookkeeping.
  Component(const Component& other) : enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *owner_; }
  inline Transform& transform() const;  // object.h
  inline World& world() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy that is not being destroyed (object.h).
  inline bool isActiveAndEnabled() const;
  bool started() const { return started_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  T* GetComponentInChildren() const;

  // The registered type name (scene files and timelines use it).
  virtual std::string_view TypeName() const = 0;
  virtual std::unique_ptr<Component> Clone() const = 0;
  // Which of the per-frame hooks the type overrides (ComponentT works them out); a type
  // that does not say is called for all of them.
  virtual uint8_t OverriddenHooks() const { return kAllHooks; }
  uint8_t hooks() const { return hooks_; }
  // On a fresh copy made by World::Instantiate, before it wakes: hands every Ref field to
  // `remap`. By default it runs what is registered for the type (RegisterRefRemap); a type the
  // meta registry does not know may list its fields here instead: remap(target, spots).
  virtual void RemapRefs(const RefRemap& remap);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class World;
  friend class GameObject;
  friend struct detail::RefAccess;

  GameObject* owner_ = nullptr;
  uint16_t index_ = 0;  // position on the owner
  uint8_t hooks_ = kAllHooks;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool queuedForStart_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
};

// How components whose TypeName() is `type` hand their Ref fields to a RefRemap; a later
// registration replaces. The meta registry registers one for every component type it knows.
using RefRemapFn = void (*)(Component& self, const RefRemap& remap);
void RegisterRefRemap(std::string_view type, RefRemapFn fn);

// Names a component type and gives it its copy hook: `class Foo : public ComponentT<Foo>`.
// The type must declare `static constexpr std::string_view kTypeName = "Foo";`.
template <class Derived, class Base = Component>
class ComponentT : public Base {
 public:
  std::string_view TypeName() const override { return Derived::kTypeName; }
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  uint8_t OverriddenHooks() const override {
    // A hook nobody below Component overrides still names Component's own member.
    using Plain = void (Component::*)();
    using Zone = void (Component::*)(Collider&);
    uint8_t hooks = 0;
    if (!std::is_same_v<decltype(&Derived::FixedUpdate), Plain>) hooks |= kHookFixedUpdate;
    if (!std::is_same_v<decltype(&Derived::Update), Plain>) hooks |= kHookUpdate;
    if (!std::is_same_v<decltype(&Derived::LateUpdate), Plain>) hooks |= kHookLateUpdate;
    if (!std::is_same_v<decltype(&Derived::OnTriggerStay), Zone>) hooks |= kHookTriggerStay;
    if (!std::is_same_v<decltype(&Derived::OnTriggerEnter), Zone>) hooks |= kHookTriggerEnter;
    if (!std::is_same_v<decltype(&Derived::OnTriggerExit), Zone>) hooks |= kHookTriggerExit;
    return hooks;
  }
};

}  // namespace cb

// transform(), world() and isActiveAndEnabled() are inline, for the frame loop's sake, and need
// the whole GameObject: wherever a component is, so is its object.
#include "platform/core/object.h"  // IWYU pragma: export
