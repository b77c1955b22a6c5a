/*
 * Holds the process-wide table of registered types and answers look-ups of types, fields and
 * methods by name. Registration fills a TypeInfo through AddField and AddMethod; look-ups then
 * search its own entries and go on to its base type. Values are read and written through the
 * functions stored in each FieldInfo.
 */
#include "platform/meta/meta.h"

#include <algorithm>
#include <map>

namespace cb::meta {

namespace {

// Owned here for the life of the process; TypeInfo addresses never move (unique_ptr).
std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>>& Registry() {
  static std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> registry;
  return registry;
}

}  // namespace

std::string Error::Describe() const {
  if (field.empty()) return message;
  return field + ": " + message;
}

// A known name returns its existing entry with the fields it already has, so earlier pointers to
// the type stay valid; only the role is overwritten.
TypeInfo& RegisterTypeInfo(std::string_view name, TypeInfo::Role role) {
  auto& registry = Registry();
  auto it = registry.find(name);
  if (it == registry.end()) {
    it = registry.emplace(std::string(name), std::make_unique<TypeInfo>()).first;
    it->second->name_ = std::string(name);
  }
  it->second->role_ = role;
  return *it->second;
}

const TypeInfo* FindType(std::string_view name) {
  const auto& registry = Registry();
  auto it = registry.find(name);
  return it != registry.end() ? it->second.get() : nullptr;
}

std::vector<const TypeInfo*> AllTypes() {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, info] : Registry()) out.push_back(info.get());
  return out;
}

void TypeInfo::AddField(FieldInfo f) {
  for (FieldInfo& old : fields_) {
    if (old.name == f.name) {
      old = std::move(f);
      return;
    }
  }
  // Growing the vector may move its entries, so pointers from FindField hold only once the type's
  // registration has finished.
  fields_.push_back(std::move(f));
}

void TypeInfo::AddMethod(MethodInfo m) {
  for (MethodInfo& old : methods_) {
    if (old.name == m.name) {
      old = std::move(m);
      return;
    }
  }
  methods_.push_back(std::move(m));
}

// A type's own field hides a base field of the same name. The base is fetched through a function
// at each look-up, so it may be registered after the derived type.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
  for (const FieldInfo& f : fields_)
    if (f.name == name) return &f;
  const TypeInfo* base = base_ != nullptr ? base_() : nullptr;
  return base != nullptr ? base->FindField(name) : nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
  for (const MethodInfo& m : methods_)
    if (m.name == name) return &m;
  const TypeInfo* base = base_ != nullptr ? base_() : nullptr;
  return base != nullptr ? base->FindMethod(name) : nullptr;
}

void TypeInfo::CollectFields(std::vector<const FieldInfo*>& out) const {
  for (const FieldInfo& f : fields_) out.push_back(&f);
  if (const TypeInfo* base = base_ != nullptr ? base_() : nullptr) base->CollectFields(out);
}

void TypeInfo::RemapRefs(void* self, const RefRemap& remap) const {
  for (const FieldInfo& f : fields_)
    if (f.remap) f.remap(self, remap);
  // The pointer is converted for the base because a base part may lie at another address than the
  // whole object.
  if (const TypeInfo* base = base_ != nullptr ? base_() : nullptr)
    base->RemapRefs(toBase_(self), remap);
}

bool TypeInfo::GetDynamic(const void* self, std::string_view name, Value& out) const {
  return dynamicGet_ && dynamicGet_(self, name, out);
}

bool TypeInfo::SetDynamic(void* self, std::string_view name, const Value& v, Error& e) const {
  if (!dynamicSet_) return false;
  return dynamicSet_(self, name, v, e);
}

Value GetField(const FieldInfo& f, const void* instance) {
  return f.get(instance);
}

bool SetField(const FieldInfo& f, void* instance, const Value& v, Resolver& r, Error& e) {
  // A read-only field has an empty `set`, and calling an empty std::function throws, so this check
  // must come first.
  if (f.readOnly()) {
    e.mark = v.mark;
    e.message = "the field '" + f.name + "' is read-only";
    return false;
  }
  return f.set(instance, v, r, e);
}

}  // namespace cb::meta
