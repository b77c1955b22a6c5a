// The machinery behind meta.h: how each C++ field type converts to and from Value, and how
// fields, properties and methods are wrapped. Included by meta.h; nothing here is meant to be
// used directly.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/ref.h"

namespace cb::meta::detail {

// --- non-template conversions (meta_kinds.cpp) ---
bool ReadBool(const Value& v, bool& out, Error& e);
bool ReadInt(const Value& v, int64_t min, int64_t max, int64_t& out, Error& e);
bool ReadNumber(const Value& v, double& out, Error& e);
// A number that fits a float (finite, and no bigger than the largest float).
bool ReadFloat(const Value& v, float& out, Error& e);
bool ReadString(const Value& v, std::string& out, Error& e);
// `n` numbers into out[0..n); a vec4 (`color`) also takes "#rrggbb[aa]" and 3 numbers (alpha 1).
bool ReadFloats(const Value& v, int n, bool color, float* out, Error& e);
Value FloatsValue(const float* p, int n);
bool ReadEuler(const Value& v, glm::quat& out, Error& e);
Value EulerValue(const glm::quat& q);

// The name and number pairs of one enum. Both directions search the list from the front, so its
// order decides between duplicates.
struct EnumTable {
  std::string typeName;
  std::vector<std::pair<std::string, int64_t>> values;
};
bool ReadEnum(const Value& v, const EnumTable& t, int64_t& out, Error& e);
Value EnumValue(const EnumTable& t, int64_t x);

// A path (or null / "" for none) resolved to an object; true with nullptr for none.
bool ReadObjectRef(const Value& v, Resolver& r, GameObject*& out, Error& e);
Value ObjectPathValue(const GameObject* o);
bool MissingComponent(const Value& v, const GameObject& o, std::string_view type, Error& e);
bool ReadMaterial(const Value& v, Resolver& r, Material& out, Error& e);
Value MaterialValue(const Material& m);

Value StructGet(const TypeInfo* t, const void* p);
bool StructSet(const TypeInfo* t, std::string_view typeName, void* p, const Value& v, Resolver& r,
               Error& e);
bool ExpectList(const Value& v, Error& e);
bool ExpectCount(const Value& v, size_t want, Error& e);
// "[3]" + ".field" or "[3][1]" (error paths).
void PrefixField(Error& e, std::string_view prefix);
std::string IndexLabel(size_t i);
bool WrongArity(size_t want, size_t got, Error& e);
std::string ComponentTypeName(const char* mangled);

// --- per-type slots ---
template <class T>
struct TypeSlot {
  // Null until Set is called for T. Getters, setters and remapping read the slot each time they
  // run, so a struct may be registered after a description that mentions it was built. The pointer
  // is not owned, so the TypeInfo must outlive its use.
  static inline const TypeInfo* info = nullptr;
  static const TypeInfo* Get() { return info; }
  static void Set(const TypeInfo* i) { info = i; }
};

template <class E>
struct EnumNames {
  // The table is created on the first call, so code that runs during static initialisation can
  // fill it whatever the order of the source files.
  static EnumTable& Get() {
    static EnumTable table;
    return table;
  }
};

// Any type other than GameObject and Transform counts as a component, without a check that it
// derives from Component.
template <class T>
constexpr TypeInfo::Role RoleOf() {
  if constexpr (std::is_same_v<T, GameObject>)
    return TypeInfo::Role::Object;
  else if constexpr (std::is_same_v<T, Transform>)
    return TypeInfo::Role::Transform;
  else
    return TypeInfo::Role::Component;
}

// Finds the T that belongs to an object. Only the component case can give null, when the object
// has no such component, so callers must test for it.
template <class T>
void* InstanceOn(GameObject& o) {
  if constexpr (std::is_same_v<T, GameObject>)
    return &o;
  else if constexpr (std::is_same_v<T, Transform>)
    return &o.transform();
  else
    return o.GetComponent<T>();
}

// Chosen when T has no kTypeName; the specialisation below drops out silently because naming the
// missing member is a substitution failure.
template <class T, class = void>
struct HasTypeName : std::false_type {};
template <class T>
struct HasTypeName<T, std::void_t<decltype(T::kTypeName)>> : std::true_type {};

// Picks the name shown in descriptions and messages. A kTypeName constant wins over the registered
// name, and the demangled C++ name is the last resort, so a type that is not registered yet still
// gets a readable name.
template <class T>
std::string TargetName() {
  if constexpr (std::is_same_v<T, GameObject>)
    return "GameObject";
  else if constexpr (std::is_same_v<T, Transform>)
    return "Transform";
  else if constexpr (HasTypeName<T>::value)
    return std::string(T::kTypeName);
  else if (const TypeInfo* t = TypeSlot<T>::Get())
    return t->name();
  else
    return ComponentTypeName(typeid(T).name());
}

// --- what a type is ---
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsArray : std::false_type {};
template <class T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {
  using Element = T;
  static constexpr size_t kSize = N;
};
template <class T>
struct IsGlmVec : std::false_type {};
// Only float vectors match. An integer vector such as glm::ivec3 is not recognised here, and
// MakeDesc would treat it as a struct.
template <glm::length_t N, glm::qualifier Q>
struct IsGlmVec<glm::vec<N, float, Q>> : std::true_type {
  static constexpr int kSize = N;
};
// Pointers to const objects count too. T's target has to be a complete type at this point, because
// the test for deriving from Component needs its definition.
template <class T>
inline constexpr bool kIsObjectPointer =
    std::is_pointer_v<T> &&
    (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, GameObject> ||
     std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, Transform> ||
     std::is_base_of_v<Component, std::remove_pointer_t<T>>);
// Depends on the template parameter, so a static_assert on it fires only when its branch is really
// instantiated. A plain false could be rejected as soon as the template is parsed.
template <class>
inline constexpr bool kAlwaysFalse = false;

// Whether a field of this type can hold a Ref for RefRemap: a Ref, a list or array of such, or a
// registered struct (whose fields are looked at when the copy is made). Raw pointers are not
// remapped: they are a component's own short-lived handles, never a template's wiring.
template <class T>
constexpr bool MayHoldRef() {
  if constexpr (IsRef<T>::value) {
    return true;
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    using E = typename std::conditional_t<IsVector<T>::value, IsVector<T>, IsArray<T>>::Element;
    // Recurses through nested containers, so a vector of arrays of Ref counts as holding one,
    // while a vector of int does not.
    return MayHoldRef<E>();
  } else {
    // The listed class types are known to hold no Ref. Any other class gets the benefit of the
    // doubt, since its registration may not have happened yet when this is evaluated at compile
    // time.
    return std::is_class_v<T> && !std::is_same_v<T, std::string> && !IsGlmVec<T>::value &&
           !std::is_same_v<T, glm::quat> && !std::is_same_v<T, Material>;
  }
}

// Hands every Ref inside `value` to `remap`.
template <class T>
void RemapValue(T& value, const RefRemap& remap) {
  if constexpr (IsRef<T>::value) {
    remap(value);
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    // Iterates by reference so that remap changes the stored elements and not copies of them.
    for (auto& e : value) RemapValue(e, remap);
  } else if (const TypeInfo* s = TypeSlot<T>::Get()) {
    // A struct that has no TypeInfo by now is left as it is.
    s->RemapRefs(&value, remap);
  }
}

// Turns an object named by a path into the target of a reference of type T*.
template <class T>
bool TargetOf(const Value& v, GameObject& o, T*& out, Error& e) {
  if constexpr (std::is_same_v<T, GameObject>) {
    out = &o;
  } else if constexpr (std::is_same_v<T, Transform>) {
    out = &o.transform();
  } else {
    // The path names an object, not a component, so the component is looked up on it. An object
    // that exists but lacks one is an error, unlike an empty path.
    out = o.GetComponent<T>();
    if (out == nullptr) return MissingComponent(v, o, TargetName<T>(), e);
  }
  return true;
}

// Goes from path to object to target in two steps. An empty path succeeds with a null target,
// which is how a reference is cleared; if the object cannot be resolved, out is not touched.
template <class T>
bool ReadRef(const Value& v, Resolver& r, T*& out, Error& e) {
  GameObject* o = nullptr;
  if (!ReadObjectRef(v, r, o, e)) return false;
  out = nullptr;
  return o == nullptr || TargetOf<T>(v, *o, out, e);
}

// The reverse of TargetOf: a component or Transform is represented by the object it sits on. Null
// passes through and is then written as a null Value.
template <class T>
const GameObject* OwnerOf(const T* target) {
  if (target == nullptr) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>)
    return target;
  else
    return &target->gameObject();
}

// Declared ahead because DescOf calls it, while the bodies further down call DescOf for their
// element and member types.
template <class T>
TypeDesc MakeDesc();

}  // namespace cb::meta::detail

namespace cb::meta {

// Builds one description per type on first use and keeps it for the rest of the program, so the
// pointers stored in FieldInfo::type and TypeDesc::element stay valid. The name is fixed at that
// moment, so an enum or struct should be registered before its first use for its registered name
// to appear.
template <class T>
const TypeDesc& DescOf() {
  static const TypeDesc desc = detail::MakeDesc<T>();
  return desc;
}

}  // namespace cb::meta

namespace cb::meta::detail {

// Fills in the description of a single value. bool is tested before the integers because it is an
// integral type as well, and would otherwise be read and written as a number.
template <class T>
void ScalarDesc(TypeDesc& d) {
  using K = TypeDesc::Kind;
  if constexpr (std::is_same_v<T, bool>) {
    d.kind = K::Bool;
    d.name = "bool";
    d.get = [](const void* p) { return Value::Bool(*static_cast<const bool*>(p)); };
    d.set = [](void* p, const Value& v, Resolver&, Error& e) {
      return ReadBool(v, *static_cast<bool*>(p), e);
    };
  } else if constexpr (std::is_enum_v<T>) {
    d.kind = K::Enum;
    d.name = EnumNames<T>::Get().typeName;
    d.get = [](const void* p) {
      return EnumValue(EnumNames<T>::Get(), static_cast<int64_t>(*static_cast<const T*>(p)));
    };
    d.set = [](void* p, const Value& v, Resolver&, Error& e) {
      // Read into a local first, so a failed conversion leaves the field as it was.
      int64_t x = 0;
      if (!ReadEnum(v, EnumNames<T>::Get(), x, e)) return false;
      *static_cast<T*>(p) = static_cast<T>(x);
      return true;
    };
  } else if constexpr (std::is_integral_v<T>) {
    d.kind = K::Int;
    d.name = "int";
    d.get = [](const void* p) {
      return Value::Int(static_cast<int64_t>(*static_cast<const T*>(p)));
    };
    d.set = [](void* p, const Value& v, Resolver&, Error& e) {
      // The limits come from the field's own type, so a uint8_t takes 0 to 255 and refuses 300
      // instead of wrapping it to 44. For uint64_t the upper limit is cut to the int64_t maximum,
      // because ReadInt works in int64_t.
      constexpr int64_t kMin = static_cast<int64_t>(std::numeric_limits<T>::min());
      constexpr int64_t kMax = std::numeric_limits<T>::max() > std::numeric_limits<int64_t>::max()
                                   ? std::numeric_limits<int64_t>::max()
                                   : static_cast<int64_t>(std::numeric_limits<T>::max());
      int64_t x = 0;
      if (!ReadInt(v, kMin, kMax, x, e)) return false;
      *static_cast<T*>(p) = static_cast<T>(x);
      return true;
    };
  } else if constexpr (std::is_floating_point_v<T>) {
    d.kind = K::Float;
    d.name = "float";
    d.get = [](const void* p) {
      const T x = *static_cast<const T*>(p);
      if constexpr (std::is_same_v<T, float>)
        return Value::FromFloat32(x);
      else
        return Value::Float(static_cast<double>(x));
    };
    // A float goes through ReadFloat, which also refuses finite numbers too big for it, such as
    // 1e39. Wider types only need the number to be finite.
    d.set = [](void* p, const Value& v, Resolver&, Error& e) {
      if constexpr (std::is_same_v<T, float>) {
        return ReadFloat(v, *static_cast<T*>(p), e);
      } else {
        double x = 0;
        if (!ReadNumber(v, x, e)) return false;
        *static_cast<T*>(p) = static_cast<T>(x);
        return true;
      }
    };
  } else if constexpr (std::is_same_v<T, std::string>) {
    d.kind = K::String;
    d.name = "string";
    d.get = [](const void* p) { return Value::String(*static_cast<const std::string*>(p)); };
    d.set = [](void* p, const Value& v, Resolver&, Error& e) {
      return ReadString(v, *static_cast<std::string*>(p), e);
    };
  } else {
    static_assert(kAlwaysFalse<T>, "not a scalar field type");
  }
}

template <class T>
void MathDesc(TypeDesc& d) {
  using K = TypeDesc::Kind;
  if constexpr (IsGlmVec<T>::value) {
    constexpr int n = IsGlmVec<T>::kSize;
    d.kind = K::Vector;
    d.name = "vec" + std::to_string(n);
    // Passing the address of the first component works because glm stores the components of a
    // vector one after another.
    d.get = [](const void* p) { return FloatsValue(&(*static_cast<const T*>(p))[0], n); };
    d.set = [](void* p, const Value& v, Resolver&, Error& e) {
      // Four slots fit the largest vector and the alpha that a colour fills in. Reading here first
      // means that a list with a bad third entry does not leave the field half changed.
      float tmp[4] = {0, 0, 0, 0};
      // Any vec4 accepts the colour forms, so [1, 0, 0] becomes (1, 0, 0, 1), whereas a vec3 needs
      // exactly three numbers.
      if (!ReadFloats(v, n, n == 4, tmp, e)) return false;
      for (int i = 0; i < n; ++i) (*static_cast<T*>(p))[i] = tmp[i];
      return true;
    };
  } else {
    d.kind = K::Rotation;
    d.name = "rotation";
    // Rotations travel as Euler degrees and are kept as quaternions, so the angles written may
    // differ from those read while meaning the same rotation.
    d.get = [](const void* p) { return EulerValue(*static_cast<const glm::quat*>(p)); };
    d.set = [](void* p, const Value& v, Resolver&, Error& e) {
      return ReadEuler(v, *static_cast<glm::quat*>(p), e);
    };
  }
}

// Describes both Ref and raw pointer fields. Either way the Value is the path of the owning
// object, and the field's static type decides which part of that object is meant when the path is
// read back.
template <class T>
void RefDesc(TypeDesc& d) {
  d.kind = TypeDesc::Kind::Ref;
  if constexpr (IsRef<T>::value) {
    using U = typename IsRef<T>::Target;
    d.name = "Ref<" + TargetName<U>() + ">";
    d.get = [](const void* p) {
      return ObjectPathValue(OwnerOf<U>(static_cast<const T*>(p)->Get()));
    };
    d.set = [](void* p, const Value& v, Resolver& r, Error& e) {
      U* target = nullptr;
      // The field is assigned only after the target was found, so a bad path keeps the old
      // reference, while null or "" sets it to null.
      if (!ReadRef<U>(v, r, target, e)) return false;
      *static_cast<T*>(p) = target;
      return true;
    };
  } else {
    using U = std::remove_pointer_t<T>;
    d.name = TargetName<std::remove_cv_t<U>>() + "*";
    d.get = [](const void* p) { return ObjectPathValue(OwnerOf(*static_cast<const T*>(p))); };
    d.set = [](void* p, const Value& v, Resolver& r, Error& e) {
      // Const is dropped for the lookup, since TargetOf works with plain component types. The
      // assignment below adds it back for a field that points to const.
      std::remove_cv_t<U>* target = nullptr;
      if (!ReadRef(v, r, target, e)) return false;
      *static_cast<T*>(p) = target;
      return true;
    };
  }
}

template <class T>
void ListDesc(TypeDesc& d) {
  using E = typename std::conditional_t<IsVector<T>::value, IsVector<T>, IsArray<T>>::Element;
  static_assert(!std::is_same_v<E, bool> || IsArray<T>::value,
                "std::vector<bool> has no element addresses; use std::vector<char> or an array");
  // Safe to refer to for good, since DescOf never destroys or moves a description while the
  // program runs.
  const TypeDesc& element = DescOf<E>();
  d.element = &element;
  d.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
  // Does no range check, so i must be below size. For a vector, the address is valid only until
  // the next resize that reallocates.
  d.at = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
  d.get = [](const void* p) {
    const T& list = *static_cast<const T*>(p);
    Value out = Value::MakeList();
    for (const E& x : list) out.Push(DescOf<E>().get(&x));
    return out;
  };
  if constexpr (IsVector<T>::value) {
    d.kind = TypeDesc::Kind::List;
    d.name = "list<" + element.name + ">";
    // New elements are value-initialised, so added numbers start at 0.
    d.resize = [](void* p, size_t n) {
      static_cast<T*>(p)->resize(n);
      return true;
    };
  } else {
    d.kind = TypeDesc::Kind::Array;
    d.name = "array<" + element.name + ", " + std::to_string(IsArray<T>::kSize) + ">";
    // An array cannot change size; asking for the size it already has succeeds, and any other
    // request is refused.
    d.resize = [](void*, size_t n) { return n == IsArray<T>::kSize; };
  }
  // Converts in place: a vector is resized before its entries are read, so after a failure the new
  // size and the earlier entries stay. Given [1, "x", 3] for a list of int, the list has three
  // elements, the first is 1, and the error path is "[1]".
  d.set = [](void* p, const Value& v, Resolver& r, Error& e) {
    if (!ExpectList(v, e)) return false;
    const auto& items = v.AsList();
    if constexpr (IsArray<T>::value) {
      // Has to follow ExpectList, because the count is taken from the list.
      if (!ExpectCount(v, IsArray<T>::kSize, e)) return false;
    } else {
      static_cast<T*>(p)->resize(items.size());
    }
    T& list = *static_cast<T*>(p);
    for (size_t i = 0; i < items.size(); ++i) {
      if (!DescOf<E>().set(&list[i], items[i], r, e)) {
        PrefixField(e, IndexLabel(i));
        return false;
      }
    }
    return true;
  };
}

// Chooses the description by what T is. The struct case comes last because strings, glm types,
// Ref, Material and the containers are classes too, and would otherwise be caught by it.
template <class T>
TypeDesc MakeDesc() {
  TypeDesc d{};
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>) {
    ScalarDesc<T>(d);
  } else if constexpr (IsGlmVec<T>::value || std::is_same_v<T, glm::quat>) {
    MathDesc<T>(d);
  } else if constexpr (IsRef<T>::value || kIsObjectPointer<T>) {
    RefDesc<T>(d);
  } else if constexpr (std::is_same_v<T, Material>) {
    d.kind = TypeDesc::Kind::Material;
    d.name = "material";
    d.get = [](const void* p) { return MaterialValue(*static_cast<const Material*>(p)); };
    d.set = [](void* p, const Value& v, Resolver& r, Error& e) {
      return ReadMaterial(v, r, *static_cast<Material*>(p), e);
    };
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    ListDesc<T>(d);
  } else if constexpr (std::is_class_v<T>) {
    d.kind = TypeDesc::Kind::Struct;
    d.name = TargetName<T>();
    // Stores the function and not its result, so the TypeInfo is found even if the struct is
    // registered after this description was built.
    d.structType = &TypeSlot<T>::Get;
    d.get = [](const void* p) { return StructGet(TypeSlot<T>::Get(), p); };
    d.set = [](void* p, const Value& v, Resolver& r, Error& e) {
      return StructSet(TypeSlot<T>::Get(), DescOf<T>().name, p, v, r, e);
    };
  } else {
    static_assert(kAlwaysFalse<T>, "this type cannot be a registered field");
  }
  return d;
}

// --- fields ---
template <class T, class M>
FieldInfo MemberField(std::string_view name, M T::*member) {
  FieldInfo f;
  f.name = std::string(name);
  f.type = &DescOf<M>();
  // The member pointer is applied to whatever address is passed in, so p must point to a T and not
  // to some other type in its hierarchy.
  f.address = [member](void* p) -> void* { return &(static_cast<T*>(p)->*member); };
  f.get = [member](const void* p) { return DescOf<M>().get(&(static_cast<const T*>(p)->*member)); };
  f.set = [member](void* p, const Value& v, Resolver& r, Error& e) {
    return DescOf<M>().set(&(static_cast<T*>(p)->*member), v, r, e);
  };
  // Left unset for types that cannot contain a Ref, so whoever calls remap must check that it is
  // there.
  if constexpr (MayHoldRef<M>()) {
    f.remap = [member](void* p, const RefRemap& remap) {
      RemapValue(static_cast<T*>(p)->*member, remap);
    };
  }
  return f;
}

// The core's RefRemapFn for a registered component type.
template <class T>
void RemapRegisteredRefs(Component& self, const RefRemap& remap) {
  // Without a registration nothing is remapped. The cast is unchecked, so this may only be
  // installed for components that really are a T.
  if (const TypeInfo* t = TypeSlot<T>::Get()) t->RemapRefs(static_cast<T*>(&self), remap);
}

// Wraps a getter and setter as a field. There is no storage to point to, so address is not filled
// in. The field's type is the getter's result without const and reference, so a getter returning a
// const string reference counts as a string.
template <class T, class G, class S>
FieldInfo PropertyField(std::string_view name, G getter, S setter) {
  using R = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;
  FieldInfo f;
  f.name = std::string(name);
  f.type = &DescOf<R>();
  f.get = [getter](const void* p) {
    const R value = std::invoke(getter, *static_cast<const T*>(p));
    return DescOf<R>().get(&value);
  };
  // Passing nullptr as the setter leaves set empty, which makes the property read-only.
  if constexpr (!std::is_same_v<S, std::nullptr_t>) {
    f.set = [getter, setter](void* p, const Value& v, Resolver& r, Error& e) {
      T& self = *static_cast<T*>(p);
      // Starts from the current value, so a partial map works for a struct: with x 1 and y 2,
      // setting only x to 5 hands the setter 5 and 2. The setter runs only after the whole
      // conversion succeeded.
      R value = std::invoke(getter, std::as_const(self));
      if (!DescOf<R>().set(&value, v, r, e)) return false;
      std::invoke(setter, self, value);
      return true;
    };
  }
  return f;
}

// The instance pointer is ignored, since every object shares the one variable. Only its address is
// captured, so it must outlive the FieldInfo. No remap is set for it.
template <class M>
FieldInfo StaticField(std::string_view name, M* variable) {
  FieldInfo f;
  f.name = std::string(name);
  f.type = &DescOf<M>();
  f.address = [variable](void*) -> void* { return variable; };
  f.get = [variable](const void*) { return DescOf<M>().get(variable); };
  f.set = [variable](void*, const Value& v, Resolver& r, Error& e) {
    return DescOf<M>().set(variable, v, r, e);
  };
  return f;
}

template <class T>
FieldInfo EnabledField() {
  return PropertyField<T>(
      "enabled", [](const T& c) { return c.enabled(); }, [](T& c, bool b) { c.SetEnabled(b); });
}

// --- methods ---
template <class F>
struct MethodTraits;
// The primary template has no definition, so a callable of a form not listed here, such as a
// member function qualified with &, fails to compile.
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  static constexpr bool kInstance = true;
  static constexpr size_t kArity = sizeof...(A);
};
// Const and noexcept are part of a function's type, so each combination needs its own match; all
// inherit the same traits.
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) const> : MethodTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) noexcept> : MethodTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) const noexcept> : MethodTraits<R (C::*)(A...)> {};
// A free function: an instance method when it takes the instance first (checked by Callable).
template <class R, class... A>
struct MethodTraits<R (*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  static constexpr bool kInstance = false;
  static constexpr size_t kArity = sizeof...(A);
};
template <class R, class... A>
struct MethodTraits<R (*)(A...) noexcept> : MethodTraits<R (*)(A...)> {};

// The type that holds a converted argument during the call. A string_view owns no characters, so
// its text is kept in a string; references are stored as plain values.
template <class A>
using ArgStorage = std::conditional_t<std::is_same_v<std::remove_cvref_t<A>, std::string_view>,
                                      std::string, std::remove_cvref_t<A>>;

template <class T, class Tuple>
struct TakesSelfFirst : std::false_type {};
// The first parameter must be an lvalue reference to T or one of its bases. For a Door, a function
// taking Door& or const Component& qualifies, but one taking Door* or a Door by value does not.
template <class T, class A0, class... A>
struct TakesSelfFirst<T, std::tuple<A0, A...>>
    : std::bool_constant<std::is_lvalue_reference_v<A0> &&
                         std::is_base_of_v<std::remove_cvref_t<A0>, T>> {};

// The empty case is needed because Callable names DropFirst for its arguments even when the
// function has none and the result goes unused.
template <class Tuple>
struct DropFirst {
  using Type = std::tuple<>;
};
template <class A0, class... A>
struct DropFirst<std::tuple<A0, A...>> {
  using Type = std::tuple<A...>;
};

// Gives members and free functions one calling form. For a Door, a free function taking (Door&,
// float) has an arity of 1 because self is supplied, while one taking (int, int) has an arity of 2
// and never sees self.
template <class T, auto F>
struct Callable {
  using Traits = MethodTraits<decltype(F)>;
  static constexpr bool kFreeWithSelf =
      !Traits::kInstance && TakesSelfFirst<T, typename Traits::Args>::value;
  using Args = std::conditional_t<kFreeWithSelf, typename DropFirst<typename Traits::Args>::Type,
                                  typename Traits::Args>;
  static constexpr size_t kArity = std::tuple_size_v<Args>;

  template <class... A>
  static decltype(auto) Call(T& self, A&&... args) {
    if constexpr (Traits::kInstance || kFreeWithSelf)
      return std::invoke(F, self, std::forward<A>(args)...);
    else
      return std::invoke(F, std::forward<A>(args)...);
  }
};

// Has no body and is only used inside decltype, to name the tuple that holds the arguments.
template <class Args, size_t... I>
auto MakeStorage(std::index_sequence<I...>)
    -> std::tuple<ArgStorage<std::tuple_element_t<I, Args>>...>;

// Describes the storage types, so a string_view parameter is listed as a string.
template <class Args, size_t... I>
std::vector<const TypeDesc*> ParamDescs(std::index_sequence<I...>) {
  return {&DescOf<ArgStorage<std::tuple_element_t<I, Args>>>()...};
}

// Converts the arguments from left to right and stops at the first failure, since ok then skips
// the remaining set calls. args must have an entry for each index, which the caller ensures. The
// attributes cover methods without parameters, where the pack is empty.
template <class Storage, size_t... I>
bool ConvertArgs([[maybe_unused]] Storage& s, [[maybe_unused]] std::span<const Value> args,
                 [[maybe_unused]] Resolver& r, Error& e, std::index_sequence<I...>) {
  bool ok = true;
  size_t failed = 0;
  ((ok = ok && (DescOf<std::tuple_element_t<I, Storage>>().set(&std::get<I>(s), args[I], r, e) ||
                ((failed = I), false))),
   ...);
  // Counted from 1 for the reader: a failure at index 1 is reported as "arg 2", or as "arg 2[0]"
  // when its first entry was bad.
  if (!ok) PrefixField(e, "arg " + std::to_string(failed + 1));
  return ok;
}

template <class T, auto F>
MethodInfo MakeMethod(std::string_view name) {
  using C = Callable<T, F>;
  using Seq = std::make_index_sequence<C::kArity>;
  MethodInfo m;
  m.name = std::string(name);
  m.params = ParamDescs<typename C::Args>(Seq{});
  m.invoke = [](void* self, std::span<const Value> args, Resolver& r, Value& result, Error& e) {
    // Must come before ConvertArgs, which indexes args without checking its length.
    if (args.size() != C::kArity) return WrongArity(C::kArity, args.size(), e);
    // Value-initialised, so each stored parameter type needs a default constructor.
    decltype(MakeStorage<typename C::Args>(Seq{})) storage{};
    // Returning here means the function never runs with only some of its arguments converted.
    if (!ConvertArgs(storage, args, r, e, Seq{})) return false;
    using R = typename C::Traits::Ret;
    std::apply(
        [&](auto&... a) {
          if constexpr (std::is_void_v<R>) {
            C::Call(*static_cast<T*>(self), a...);
            result = Value();
          } else {
            // Copied into a local so that get has an address to read from. The result is turned
            // into a Value before storage goes away, so a returned reference to an argument is not
            // left dangling.
            const std::remove_cvref_t<R> ret = C::Call(*static_cast<T*>(self), a...);
            result = DescOf<std::remove_cvref_t<R>>().get(&ret);
          }
        },
        storage);
    return true;
  };
  return m;
}

// Turns a function without further arguments into a plain function taking Component&, and drops
// any return value. The cast is unchecked, so c must really be a T.
template <class T, auto F>
void CoreTrampoline(Component& c) {
  Callable<T, F>::Call(static_cast<T&>(c));
}

}  // namespace cb::meta::detail
