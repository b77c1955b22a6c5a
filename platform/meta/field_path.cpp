/*
 * Parses text paths to a component's field and reads or writes the value they name in a live
 * world. ParseFieldPath splits the text into an object, a type and steps; FindPathTarget then
 * turns the first two into an instance, for reading and writing alike. Reading converts the first
 * field to a Value and walks the remaining steps through that copy. Writing instead descends by
 * address through the real storage and converts only at the end, so the rest of the field is left
 * as it was.
 */
#include <charconv>

#include "platform/meta/paths.h"

namespace cb::meta {

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads a name at `text[i]`; advances `i`.
std::string ReadName(std::string_view text, size_t& i) {
  const size_t start = i;
  while (i < text.size() && IsNameChar(text[i])) ++i;
  return std::string(text.substr(start, i - start));
}

// Appends a string step for each ".name" and a number step for each "[n]", so ".items[2].count"
// becomes "items", 2, "count". On failure the steps read so far stay in `out`.
bool ParseSteps(std::string_view text, size_t i, FieldPath& out, std::string& error) {
  while (i < text.size()) {
    if (text[i] == '.') {
      ++i;
      std::string name = ReadName(text, i);
      if (name.empty()) {
        error = "a field name is missing after '.'";
        return false;
      }
      out.steps.emplace_back(std::move(name));
    } else if (text[i] == '[') {
      const size_t close = text.find(']', i);
      size_t index = 0;
      // A missing ']' leaves the digits empty, so it ends in the same error as "[]" and close + 1
      // is never computed from npos.
      const std::string_view digits =
          close == std::string_view::npos ? std::string_view{} : text.substr(i + 1, close - i - 1);
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), index);
      // Checking that parsing stopped at the end rejects "[2x]"; the error code covers text such
      // as "[-1]" and numbers too large for size_t.
      if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
        error = "expected an index [n]";
        return false;
      }
      out.steps.emplace_back(index);
      i = close + 1;
    } else {
      error = "unexpected '" + std::string(1, text[i]) + "'";
      return false;
    }
  }
  return true;
}

// Narrows `v` to the part of itself that the step names; on failure `v` is left unchanged.
bool Walk(Value& v, const FieldPath::Step& step, std::string& error) {
  if (const size_t* index = std::get_if<size_t>(&step)) {
    if (!v.isList() || *index >= v.AsList().size()) {
      error = "no entry [" + std::to_string(*index) + "]" +
              (v.isList() ? " (count " + std::to_string(v.AsList().size()) + ")" : " (not a list)");
      return false;
    }
    // The entry lives inside `v`, so it is copied out before `v` is overwritten; assigning it
    // directly would destroy the source during the assignment.
    Value next = v.AsList()[*index];
    v = std::move(next);
    return true;
  }
  const std::string& name = std::get<std::string>(step);
  // Only a list answers "count" with its length; on any other value the name goes on to the
  // ordinary field look-up.
  if (name == "count" && v.isList()) {
    v = Value::Int(static_cast<int64_t>(v.AsList().size()));
    return true;
  }
  const Value* field = v.Find(name);
  if (field == nullptr) {
    error = "no field '" + name + "'";
    return false;
  }
  Value next = *field;
  v = std::move(next);
  return true;
}

Value AllFields(const TypeInfo& type, const void* instance) {
  std::vector<const FieldInfo*> fields;
  type.CollectFields(fields);
  Value out = Value::MakeMap();
  for (const FieldInfo* f : fields) out.Set(f->name, f->get(instance));
  return out;
}

// Descends from a field's storage through list entries and struct fields, by address.
struct Place {
  void* at = nullptr;
  const TypeDesc* desc = nullptr;
  const FieldInfo* property = nullptr;  // a struct's computed field, settable only as a whole
};

// Moves the address and its description forward together, so that `desc` describes what `at`
// points to. A list step goes to an element, a name step to a struct's member.
bool Descend(Place& p, const FieldPath::Step& step, bool last, std::string& error) {
  using K = TypeDesc::Kind;
  const bool isList = p.desc->kind == K::List || p.desc->kind == K::Array;
  if (const size_t* index = std::get_if<size_t>(&step)) {
    if (!isList || *index >= p.desc->size(p.at)) {
      error = "no entry [" + std::to_string(*index) + "]";
      return false;
    }
    p.at = p.desc->at(p.at, *index);
    p.desc = p.desc->element;
    return true;
  }
  const std::string& name = std::get<std::string>(step);
  const TypeInfo* st = p.desc->kind == K::Struct ? p.desc->structType() : nullptr;
  const FieldInfo* f = st != nullptr ? st->FindField(name) : nullptr;
  if (f == nullptr) {
    error = "no field '" + name + "' in " + p.desc->name;
    return false;
  }
  // A computed field has no storage to point at, so `at` stays on the owning struct and the field
  // is remembered for SetField. That works only as the last step, hence returning `last`.
  if (!f->address) {
    if (!last) error = "cannot write inside the computed field '" + name + "'";
    p.property = f;
    return last;
  }
  p.at = f->address(p.at);
  p.desc = f->type;
  return true;
}

bool WriteCount(const Place& p, const Value& v, std::string& error) {
  if (!v.isInt() || v.AsInt() < 0) {
    error = "a count must be a whole number >= 0";
    return false;
  }
  if (!p.desc->resize(p.at, static_cast<size_t>(v.AsInt()))) {
    error = "an array's count cannot change";
    return false;
  }
  return true;
}

}  // namespace

// The first colon ends the object path: "/Hud/Bar:Panel.items[1]" gives object "/Hud/Bar", type
// "Panel" and steps "items", 1. A path without steps is valid here; it reads as all fields but
// cannot be written.
bool ParseFieldPath(std::string_view text, FieldPath& out, std::string& error) {
  out = FieldPath{};
  out.text = std::string(text);
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    error = "a field path is /Path/To/Object:Component.field, got '" + std::string(text) + "'";
    return false;
  }
  out.object = std::string(text.substr(0, colon));
  size_t i = colon + 1;
  out.type = ReadName(text, i);
  if (out.type.empty()) {
    error = "a component type is missing after ':' in '" + std::string(text) + "'";
    return false;
  }
  if (!ParseSteps(text, i, out, error)) {
    error = error + " in '" + std::string(text) + "'";
    return false;
  }
  // Rejects "Panel[0]". ReadFieldPath and WriteFieldPath take the first step as a string without
  // asking, and std::get would throw on an index.
  if (!out.steps.empty() && !std::holds_alternative<std::string>(out.steps.front())) {
    error = "a field name must follow the component type in '" + std::string(text) + "'";
    return false;
  }
  return true;
}

bool FindPathTarget(World& world, std::string_view object, std::string_view type, PathTarget& out,
                    std::string& error) {
  out = PathTarget{};
  out.object = FindByPath(world, object, nullptr, error);
  if (out.object == nullptr) return false;
  out.type = FindType(type);
  if (out.type == nullptr) {
    error = "unknown component type '" + std::string(type) + "'";
    return false;
  }
  out.instance = out.type->InstanceOn(*out.object);
  if (out.instance == nullptr) {
    error = out.object->path() + " has no " + std::string(type);
    return false;
  }
  return true;
}

bool ReadFieldPath(World& world, const FieldPath& path, Value& out, std::string& error) {
  PathTarget t;
  if (!FindPathTarget(world, path.object, path.type, t, error)) return false;
  if (path.steps.empty()) {
    out = AllFields(*t.type, t.instance);
    return true;
  }
  const std::string& name = std::get<std::string>(path.steps.front());
  // Registered fields win over dynamic names; the hook is asked only when no field matches.
  if (const FieldInfo* f = t.type->FindField(name)) {
    out = f->get(t.instance);
  } else if (!t.type->GetDynamic(t.instance, name, out)) {
    error = path.type + " has no field '" + name + "'";
    return false;
  }
  for (size_t i = 1; i < path.steps.size(); ++i) {
    if (!Walk(out, path.steps[i], error)) {
      error = path.text + ": " + error;
      return false;
    }
  }
  return true;
}

bool WriteFieldPath(World& world, const FieldPath& path, const Value& v, std::string& error) {
  PathTarget t;
  if (!FindPathTarget(world, path.object, path.type, t, error)) return false;
  if (path.steps.empty()) {
    error = "name a field to set in '" + path.text + "'";
    return false;
  }
  WorldResolver resolver(world, t.object);
  Error e;
  const std::string& name = std::get<std::string>(path.steps.front());
  const FieldInfo* f = t.type->FindField(name);
  bool ok = false;
  if (f == nullptr) {
    // A dynamic name can be set only as a whole. If the hook left a message, that is reported in
    // place of the general "no field" text.
    if (path.steps.size() == 1 && t.type->SetDynamic(t.instance, name, v, e)) return true;
    error = e.message.empty() ? path.type + " has no field '" + name + "'" : e.Describe();
    return false;
  }
  if (path.steps.size() == 1) {
    ok = SetField(*f, t.instance, v, resolver, e);
  } else if (!f->address) {
    error = "cannot write inside the computed field '" + name + "'";
    return false;
  } else {
    // For "items[1].x" the place starts at the member items, moves to element 1 and ends at that
    // element's x, where the value is stored.
    Place p{f->address(t.instance), f->type, nullptr};
    for (size_t i = 1; i < path.steps.size(); ++i) {
      const bool last = i + 1 == path.steps.size();
      const auto* stepName = std::get_if<std::string>(&path.steps[i]);
      const bool isList =
          p.desc->kind == TypeDesc::Kind::List || p.desc->kind == TypeDesc::Kind::Array;
      // "count" is caught before Descend, which would look for a struct field of that name and
      // fail on a list. It must be the last step.
      if (last && stepName != nullptr && *stepName == "count" && isList)
        return WriteCount(p, v, error);
      if (!Descend(p, path.steps[i], last, error)) {
        error = path.text + ": " + error;
        return false;
      }
    }
    // For a computed field `p.at` is still the owner, as its setter expects; otherwise it is the
    // address of the value itself.
    ok = p.property != nullptr ? SetField(*p.property, p.at, v, resolver, e)
                               : p.desc->set(p.at, v, resolver, e);
  }
  if (!ok) error = path.text + ": " + e.Describe();
  return ok;
}

}  // namespace cb::meta
