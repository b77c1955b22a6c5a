// The meta registry: component types, their fields and their methods, by name.
//
// For: the scene loader (fields set from YAML), the headless runner (set, dump, expect and call by
// path), button bindings, delayed calls and clip events. Every method registered without arguments
// also goes into the core's by-name table (platform/core/methods.h), so Invoke, clip events and
// buttons find it.
// Not for: the frame path. Reading and writing through the registry converts through Value and
// allocates; game code reads its fields directly.
//
// Registering. Each module has one function, `Register<Module>Types()`, which the runner and the
// tests call before loading a scene. There are no static registrars: an object file reached only
// through one is dropped by the linker from a static library. Registering again is harmless: a
// field or method of the same name replaces the earlier one. Adding a field is one line:
//
//   void RegisterStateTypes() {
//     meta::Type<UiManager>()                        // the name is UiManager::kTypeName
//         .Field("cashText", &UiManager::cashText)   // Ref<Label>: a path in the scene
//         .Field("cashAmount", &UiManager::cashAmount)
//         .Method<&UiManager::Cash>("Cash")          // Cash(int): callable with args
//         .Method<&UiManager::ClosePanelRoutine>("ClosePanelRoutine");  // also by name in core
//   }
//
// A copy made by World::Instantiate points its registered Ref fields (also inside lists, arrays
// and structs) into the template's tree at its own parts; see Component::RemapRefs.
//
// Field kinds come from the member's C++ type:
//   bool; any integer type (range-checked); float (range-checked), double; std::string;
//   glm::vec2, vec3, vec4 (a vec4 also takes a colour "#rrggbb" / "#rrggbbaa" or [r, g, b]);
//   glm::quat (written and dumped as Euler degrees [x, y, z]);
//   enums named once with meta::Enum<E>("E", {{"NAME", E::NAME}, ...}) (names or numbers in; names
//   out); Ref<GameObject>, Ref<Transform>, Ref<C> and raw GameObject* / Transform* / C*: a path
//     ("/A/B", "./Child", "@Template"); a component type takes that object's component of the type;
//   Material: a name from the scene's materials;
//   std::vector<T> and std::array<T, N> of any of these (N must match);
//   plain structs registered with meta::Struct<S>("S").Field(...) (a map in the scene).
// Read-only or computed values: .Property("name", getter[, setter]); class-wide values:
// .Static("instance", &UiManager::instance); inherited fields: .Base<B>().
//
// Limits: one thread; a type's registration must finish before scenes load; names are
// case-sensitive.
#pragma once

#include <array>
#include <cassert>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/methods.h"
#include "platform/core/object.h"
#include "platform/meta/material.h"
#include "platform/meta/value.h"

namespace cb::meta {

// What went wrong converting a value: where it was written, the field inside it, a plain message.
struct Error {
  Mark mark;
  std::string field;    // the place inside the value, e.g. "clips[1].length" (may be empty)
  std::string message;  // e.g. "expected a number, got string"
  // "field: message" (or just the message).
  std::string Describe() const;
};

// Turns the names in a value into things: object paths and material names. The scene loader
// resolves against the objects it is building; the runner against the live world (WorldResolver).
class Resolver {
 public:
  // "/A/B" from the scene roots, "./A" or "../A" from `from` (may be null), "@Name" a template.
  // nullptr and `error` set when the path names nothing or is not unique.
  virtual GameObject* ResolveObject(std::string_view path, std::string& error) = 0;
  virtual const Material* ResolveMaterial(std::string_view name, std::string& error) = 0;

 protected:
  ~Resolver() = default;
};

class TypeInfo;
template <class T, class Self>
class Builder;
template <class T>
class Type;
template <class T>
class Struct;

// How one C++ type converts to and from Value. One per type, made on first use by DescOf<T>().
struct TypeDesc {
  enum class Kind : uint8_t {
    Bool,
    Int,
    Float,
    String,
    Vector,
    Rotation,
    Enum,
    Ref,
    Material,
    Struct,
    List,
    Array
  };
  Kind kind;
  std::string name;  // "int", "vec3", "Ref<Label>", "list<float>", an enum or struct name
  Value (*get)(const void* p) = nullptr;
  bool (*set)(void* p, const Value& v, Resolver& r, Error& e) = nullptr;
  // Lists and arrays: the element's description, the count, the element's address, resizing
  // (false for an array asked for another length).
  const TypeDesc* element = nullptr;
  size_t (*size)(const void* p) = nullptr;
  void* (*at)(void* p, size_t i) = nullptr;
  bool (*resize)(void* p, size_t n) = nullptr;
  // Structs: their registered fields (null until registered).
  const TypeInfo* (*structType)() = nullptr;
};

template <class T>
const TypeDesc& DescOf();

struct FieldInfo {
  std::string name;
  const TypeDesc* type = nullptr;
  // The member inside its owner (empty for a property, which only converts whole values).
  std::function<void*(void* owner)> address;
  std::function<Value(const void* owner)> get;
  // Empty for a read-only field.
  std::function<bool(void* owner, const Value& v, Resolver& r, Error& e)> set;
  // Hands the Refs inside the member to a template copy's RefRemap; empty for a member that
  // cannot hold one, a property or a class-wide value.
  std::function<void(void* owner, const RefRemap& remap)> remap;
  bool readOnly() const { return !set; }
};

struct MethodInfo {
  std::string name;
  std::vector<const TypeDesc*> params;
  // Converts `args` and calls; the result (null for void) goes into `result`. False and `e` set
  // when an argument does not convert (e.field is "arg N").
  std::function<bool(void* self, std::span<const Value> args, Resolver& r, Value& result, Error& e)>
      invoke;
};

// A registered type: a component, a plain struct, or one of the two built-in pseudo-components
// GameObject and Transform (reached on an object by path, not added as components).
class TypeInfo {
 public:
  enum class Role : uint8_t { Component, Struct, Object, Transform };

  const std::string& name() const { return name_; }
  Role role() const { return role_; }
  // Own fields and methods first, then the base's (see Base<B>()).
  const FieldInfo* FindField(std::string_view name) const;
  const MethodInfo* FindMethod(std::string_view name) const;
  // For messages and dumps of a whole struct: every field, base fields last.
  void CollectFields(std::vector<const FieldInfo*>& out) const;
  const std::vector<FieldInfo>& ownFields() const { return fields_; }
  const std::vector<MethodInfo>& ownMethods() const { return methods_; }

  // Hands every Ref field of `self` (an instance of this type), base fields included, to a
  // template copy's RefRemap.
  void RemapRefs(void* self, const RefRemap& remap) const;

  // The instance of this type on an object (the component, the object, its transform), or null.
  void* InstanceOn(GameObject& object) const { return instanceOn_ ? instanceOn_(object) : nullptr; }
  // This component as an instance of the type (Role::Component only; the caller makes sure the
  // component is of this type, e.g. by its TypeName).
  void* InstanceOf(Component& component) const {
    return fromComponent_ ? fromComponent_(&component) : nullptr;
  }
  // A new component of this type (Role::Component only).
  std::unique_ptr<Component> Create() const { return create_ ? create_() : nullptr; }

  // Names that are not registered fields (e.g. an Animator's parameters): a hook that reads
  // or writes them; returns false when the name means nothing to the instance either.
  using DynamicGet = std::function<bool(const void* self, std::string_view name, Value& out)>;
  using DynamicSet =
      std::function<bool(void* self, std::string_view name, const Value& v, Error& e)>;
  bool GetDynamic(const void* self, std::string_view name, Value& out) const;
  bool SetDynamic(void* self, std::string_view name, const Value& v, Error& e) const;

 private:
  template <class T, class Self>
  friend class Builder;
  template <class T>
  friend class Type;
  template <class T>
  friend class Struct;
  friend TypeInfo& RegisterTypeInfo(std::string_view name, Role role);

  void AddField(FieldInfo f);
  void AddMethod(MethodInfo m);

  std::string name_;
  Role role_ = Role::Struct;
  std::vector<FieldInfo> fields_;
  std::vector<MethodInfo> methods_;
  const TypeInfo* (*base_)() = nullptr;
  void* (*toBase_)(void*) = nullptr;
  void* (*instanceOn_)(GameObject&) = nullptr;
  void* (*fromComponent_)(Component*) = nullptr;
  std::unique_ptr<Component> (*create_)() = nullptr;
  DynamicGet dynamicGet_;
  DynamicSet dynamicSet_;
};

// --- look-ups ---
// The type registered under `name`, or nullptr.
const TypeInfo* FindType(std::string_view name);
// Every registered type, sorted by name.
std::vector<const TypeInfo*> AllTypes();
// The registration slot of one type (internal; used by the builders and DescOf).
TypeInfo& RegisterTypeInfo(std::string_view name, TypeInfo::Role role);

// The fields and methods of the built-in pseudo-components GameObject and Transform. The scene
// module registers the rest of the built-ins; this pair lives here because every path needs it.
void RegisterObjectTypes();

}  // namespace cb::meta

#include "platform/meta/meta_kinds.h"  // IWYU pragma: export

namespace cb::meta {

// --- registration builders ---

// Names the values of an enum once; scenes may write either the name or the number.
template <class E>
void Enum(std::string_view typeName, std::initializer_list<std::pair<std::string_view, E>> values) {
  static_assert(std::is_enum_v<E>, "meta::Enum takes an enum type");
  auto& names = detail::EnumNames<E>::Get();
  names.typeName = std::string(typeName);
  names.values.clear();
  for (const auto& [name, value] : values)
    names.values.emplace_back(std::string(name), static_cast<int64_t>(value));
}

// Fields and methods shared by components and structs.
template <class T, class Self>
class Builder {
 public:
  // A member field of any supported kind.
  template <class M>
  Self& Field(std::string_view name, M T::*member) {
    info_->AddField(detail::MemberField<T, M>(name, member));
    return self();
  }
  // A value computed by `getter(const T&)`, written by `setter(T&, value)` if given. Member
  // function pointers work too: .Property("Horizontal", &Joystick::Horizontal).
  template <class G, class S = std::nullptr_t>
  Self& Property(std::string_view name, G getter, S setter = nullptr) {
    info_->AddField(detail::PropertyField<T>(name, getter, setter));
    return self();
  }
  // A class-wide variable (e.g. a manager's `instance`), reached through any instance.
  template <class M>
  Self& Static(std::string_view name, M* variable) {
    info_->AddField(detail::StaticField<M>(name, variable));
    return self();
  }
  // A method callable by name with arguments converted from Values. F is a member function of
  // T, or a function taking T& first; one taking neither is a class-wide (static) method.
  // Without arguments it is also registered in the core's by-name table.
  template <auto F>
  Self& Method(std::string_view name) {
    info_->AddMethod(detail::MakeMethod<T, F>(name));
    if constexpr (std::is_base_of_v<Component, T> && detail::MethodTraits<decltype(F)>::kArity == 0)
      cb::RegisterMethod(info_->name(), name, &detail::CoreTrampoline<T, F>);
    return self();
  }
  // The fields and methods of a registered base type B of T (looked up when used, so B may be
  // registered later).
  template <class B>
  Self& Base() {
    static_assert(std::is_base_of_v<B, T>, "Base<B>: B must be a base of T");
    info_->base_ = &detail::TypeSlot<B>::Get;
    info_->toBase_ = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    return self();
  }
  // See TypeInfo::DynamicGet / DynamicSet: `get(const T&, name, Value&)`, `set(T&, name, v,
  // Error&)`.
  template <class G, class S>
  Self& DynamicFields(G get, S set) {
    info_->dynamicGet_ = [get](const void* p, std::string_view n, Value& out) {
      return get(*static_cast<const T*>(p), n, out);
    };
    info_->dynamicSet_ = [set](void* p, std::string_view n, const Value& v, Error& e) {
      return set(*static_cast<T*>(p), n, v, e);
    };
    return self();
  }

  const TypeInfo& info() const { return *info_; }

 protected:
  explicit Builder(TypeInfo& info) : info_(&info) {}
  Self& self() { return static_cast<Self&>(*this); }
  TypeInfo* info_;
};

// Registers a component type (or GameObject / Transform, see RegisterObjectTypes). The name
// defaults to T::kTypeName, the name a scene's `components` map uses.
template <class T>
class Type : public Builder<T, Type<T>> {
 public:
  Type() : Type(T::kTypeName) {}
  explicit Type(std::string_view name)
      : Builder<T, Type<T>>(RegisterTypeInfo(name, detail::RoleOf<T>())) {
    TypeInfo& i = *this->info_;
    detail::TypeSlot<T>::Set(&i);
    i.instanceOn_ = &detail::InstanceOn<T>;
    if constexpr (std::is_base_of_v<Component, T>) {
      i.fromComponent_ = [](Component* c) -> void* { return static_cast<T*>(c); };
      if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        i.create_ = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
      if (i.FindField("enabled") == nullptr) i.AddField(detail::EnabledField<T>());
      cb::RegisterRefRemap(i.name(), &detail::RemapRegisteredRefs<T>);
    }
  }
};

// Registers a plain struct used as a field (an animation clip, a preset tween entry, ...).
template <class T>
class Struct : public Builder<T, Struct<T>> {
 public:
  explicit Struct(std::string_view name)
      : Builder<T, Struct<T>>(RegisterTypeInfo(name, TypeInfo::Role::Struct)) {
    static_assert(std::is_default_constructible_v<T>,
                  "a meta struct must be default-constructible");
    detail::TypeSlot<T>::Set(this->info_);
  }
};

// --- generic access (used by the loader, the runner and tests) ---

// Reads a field of an instance (see TypeInfo::InstanceOn) into a Value.
Value GetField(const FieldInfo& f, const void* instance);
// Writes a field; false and `e` set when the value does not fit.
bool SetField(const FieldInfo& f, void* instance, const Value& v, Resolver& r, Error& e);

}  // namespace cb::meta
