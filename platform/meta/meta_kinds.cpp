/*
 * Converts between Value and the C++ types that a registered field can have: the readers check a
 * Value and write a typed result, and the writers go the other way. A reader returns true on
 * success; otherwise it fills the Error through Fail and returns false. The path in Error::field
 * grows from the inside out: Fail empties it, then the level that was walking a list or map puts
 * its index or key in front with PrefixField. Object and material names are looked up through the
 * Resolver passed in, and no state is kept here between calls.
 */
#include <cxxabi.h>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/core/transform.h"
#include "platform/meta/meta.h"

namespace cb::meta::detail {

namespace {

// A short description of what was found instead, for messages.
std::string Got(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::String:
      return "string \"" + v.AsString() + "\"";
    case Value::Kind::Int:
    case Value::Kind::Float:
    case Value::Kind::Bool:
      return std::string(v.KindName()) + " " + v.ToJson();
    // Other kinds give only their name, which keeps the message short when a whole list or map was
    // found.
    default:
      return std::string(v.KindName());
  }
}

// Returns false in every case, so a reader can fail in one return statement. The path is cleared
// here because the outer levels add their parts afterwards.
bool Fail(const Value& v, Error& e, std::string message) {
  e.mark = v.mark;
  e.field.clear();
  e.message = std::move(message);
  return false;
}

bool Expected(const Value& v, std::string_view what, Error& e) {
  return Fail(v, e, "expected " + std::string(what) + ", got " + Got(v));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes two digits at a time: "#ff8000" gives 255, 128 and 0, stored as 1, about 0.502 and 0, with
// alpha left at 1. The size test makes s[0] and each s[i + 1] valid. A bad digit returns with the
// earlier channels already written, so out should be scratch space.
bool ReadHexColor(const Value& v, float* out, Error& e) {
  const std::string& s = v.AsString();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
    return Expected(v, "a colour \"#rrggbb\" or \"#rrggbbaa\"", e);
  out[3] = 1.0f;
  for (size_t i = 1, c = 0; i < s.size(); i += 2, ++c) {
    const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return Expected(v, "a colour \"#rrggbb\" or \"#rrggbbaa\"", e);
    out[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return true;
}

}  // namespace

bool ReadBool(const Value& v, bool& out, Error& e) {
  if (!v.isBool()) return Expected(v, "true or false", e);
  out = v.AsBool();
  return true;
}

bool ReadInt(const Value& v, int64_t min, int64_t max, int64_t& out, Error& e) {
  if (v.kind() == Value::Kind::Float) {
    const double d = v.AsNumber();
    // The whole-number test also rejects NaN, which is unequal to itself. The limits sit just
    // inside the int64_t range (about 9.223e18), so the cast below cannot overflow: 3.0 becomes 3,
    // while 2.5 and 1e19 are refused.
    if (d != std::floor(d) || d < -9.2e18 || d > 9.2e18) return Expected(v, "a whole number", e);
    out = static_cast<int64_t>(d);
  } else if (v.isInt()) {
    out = v.AsInt();
  } else {
    return Expected(v, "a whole number", e);
  }
  // out is already written when this test fails, so a caller that must keep its old value passes a
  // local, as ScalarDesc does.
  if (out < min || out > max)
    return Fail(v, e,
                "the number " + std::to_string(out) + " is out of range [" + std::to_string(min) +
                    ", " + std::to_string(max) + "]");
  return true;
}

bool ReadNumber(const Value& v, double& out, Error& e) {
  if (!v.isNumber()) return Expected(v, "a number", e);
  out = v.AsNumber();
  if (!std::isfinite(out)) return Expected(v, "a finite number", e);
  return true;
}

bool ReadFloat(const Value& v, float& out, Error& e) {
  // Read into a local, so out keeps its value on failure and a setter can pass the field itself.
  double d = 0;
  if (!ReadNumber(v, d, e)) return false;
  // Converted as it is, a bigger number would land in the field as an infinity.
  if (std::fabs(d) > std::numeric_limits<float>::max())
    return Fail(v, e, "the number " + v.ToJson() + " is out of range for a float");
  out = static_cast<float>(d);
  return true;
}

bool ReadString(const Value& v, std::string& out, Error& e) {
  // Null reads as the empty string and is no error.
  if (v.isNull()) {
    out.clear();
    return true;
  }
  if (!v.isString()) return Expected(v, "a string", e);
  out = v.AsString();
  return true;
}

bool ReadFloats(const Value& v, int n, bool color, float* out, Error& e) {
  const std::string want = color ? "a colour [r, g, b(, a)] or \"#rrggbb\""
                                 : "a list of " + std::to_string(n) + " numbers";
  if (color && v.isString()) return ReadHexColor(v, out, e);
  if (!v.isList()) return Expected(v, want, e);
  const auto& items = v.AsList();
  const bool sizeOk = items.size() == static_cast<size_t>(n) || (color && items.size() == 3);
  if (!sizeOk)
    return Fail(v, e, "expected " + want + ", got " + std::to_string(items.size()) + " entries");
  // Alpha is preset, so [1, 0, 0] gives 1, 0, 0, 1, and a fourth entry overwrites it. With color
  // set, out must therefore have four slots.
  if (color) out[3] = 1.0f;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!ReadFloat(items[i], out[i], e)) {
      PrefixField(e, IndexLabel(i));
      return false;
    }
  }
  return true;
}

Value FloatsValue(const float* p, int n) {
  Value out = Value::MakeList();
  for (int i = 0; i < n; ++i) out.Push(Value::FromFloat32(p[i]));
  return out;
}

bool ReadEuler(const Value& v, glm::quat& out, Error& e) {
  float deg[3];
  if (!ReadFloats(v, 3, false, deg, e)) {
    // An empty path means the value as a whole had the wrong shape, where the hint helps. A bad
    // entry has already been labelled, for example [1].
    if (e.field.empty()) e.message += " (Euler degrees [x, y, z])";
    return false;
  }
  out = QuatFromEuler(glm::vec3(deg[0], deg[1], deg[2]));
  return true;
}

Value EulerValue(const glm::quat& q) {
  glm::vec3 deg = EulerFromQuat(q);
  // Rounded to a millionth of a degree, so 90 reads back as 90 and not 89.99999.
  for (int i = 0; i < 3; ++i) {
    // Works in steps of 0.0001: 89.99999 scales to about 899999.9, rounds to 900000 and comes back
    // as 90.
    float r = std::round(deg[i] * 1e4f) / 1e4f;
    // Rounding can lift 359.99999 to 360, the same angle as 0. The comparison with 0 also matches
    // negative zero and turns it into plain zero.
    if (r >= 360.0f || r == 0.0f) r = 0.0f;
    deg[i] = r;
  }
  return FloatsValue(&deg[0], 3);
}

bool ReadEnum(const Value& v, const EnumTable& t, int64_t& out, Error& e) {
  // A number is taken without a look in the table, so a value that EnumValue wrote as a number for
  // lack of a name can be read back.
  if (v.isInt()) {
    out = v.AsInt();
    return true;
  }
  if (v.isString()) {
    for (const auto& [name, value] : t.values) {
      if (name == v.AsString()) {
        out = value;
        return true;
      }
    }
  }
  std::string names;
  for (const auto& [name, value] : t.values) names += (names.empty() ? "" : ", ") + name;
  if (t.values.empty()) names = "(no names registered)";
  return Fail(v, e, "expected one of " + names + " or a number, got " + Got(v));
}

// When two names share a value, the one nearer the front of the table is written.
Value EnumValue(const EnumTable& t, int64_t x) {
  for (const auto& [name, value] : t.values)
    if (value == x) return Value::String(name);
  return Value::Int(x);
}

bool ReadObjectRef(const Value& v, Resolver& r, GameObject*& out, Error& e) {
  // Cleared first, so out is null both for an empty reference and after a failure.
  out = nullptr;
  if (v.isNull() || (v.isString() && v.AsString().empty())) return true;
  if (!v.isString()) return Expected(v, "a path (\"/A/B\", \"./Child\" or \"@Template\")", e);
  std::string error;
  out = r.ResolveObject(v.AsString(), error);
  if (out == nullptr) return Fail(v, e, error.empty() ? "nothing at " + v.AsString() : error);
  return true;
}

Value ObjectPathValue(const GameObject* o) {
  return o != nullptr ? Value::String(o->path()) : Value();
}

bool MissingComponent(const Value& v, const GameObject& o, std::string_view type, Error& e) {
  return Fail(v, e, o.path() + " has no " + std::string(type));
}

bool ReadMaterial(const Value& v, Resolver& r, Material& out, Error& e) {
  if (v.isNull() || (v.isString() && v.AsString().empty())) {
    out = Material{};
    return true;
  }
  if (!v.isString()) return Expected(v, "a material name", e);
  std::string error;
  const Material* m = r.ResolveMaterial(v.AsString(), error);
  if (m == nullptr)
    return Fail(v, e, error.empty() ? "no material named \"" + v.AsString() + "\"" : error);
  out = *m;
  return true;
}

Value MaterialValue(const Material& m) {
  return m.name.empty() ? Value() : Value::String(m.name);
}

Value StructGet(const TypeInfo* t, const void* p) {
  if (t == nullptr) return Value();
  std::vector<const FieldInfo*> fields;
  t->CollectFields(fields);
  Value out = Value::MakeMap();
  for (const FieldInfo* f : fields) out.Set(f->name, f->get(p));
  return out;
}

// Only the keys present in the map are set, and the other fields keep their values. Fields are
// written in place one after another, so when a key fails, those handled before it stay changed.
bool StructSet(const TypeInfo* t, std::string_view typeName, void* p, const Value& v, Resolver& r,
               Error& e) {
  if (t == nullptr) return Fail(v, e, std::string(typeName) + " has no registered fields");
  if (!v.isMap()) return Expected(v, "a map of " + t->name() + " fields", e);
  for (const auto& [key, item] : v.AsMap()) {
    const FieldInfo* f = t->FindField(key);
    if (f == nullptr) {
      Fail(item, e, t->name() + " has no field '" + key + "'");
      // Has to follow Fail, which clears the path. The mark is that of the entry, not of the whole
      // map.
      e.field = key;
      return false;
    }
    if (!SetField(*f, p, item, r, e)) {
      PrefixField(e, key);
      return false;
    }
  }
  return true;
}

bool ExpectList(const Value& v, Error& e) {
  return v.isList() || Expected(v, "a list", e);
}

// The value must already be known to be a list, so ExpectList goes first.
bool ExpectCount(const Value& v, size_t want, Error& e) {
  if (v.AsList().size() == want) return true;
  return Fail(
      v, e,
      "expected " + std::to_string(want) + " entries, got " + std::to_string(v.AsList().size()));
}

// Joins with a dot unless the rest begins with an index: "x" under "[2]" gives "[2].x", and that
// under "points" gives "points[2].x".
void PrefixField(Error& e, std::string_view prefix) {
  if (e.field.empty()) {
    e.field = std::string(prefix);
  } else if (e.field.front() == '[') {
    e.field = std::string(prefix) + e.field;
  } else {
    e.field = std::string(prefix) + "." + e.field;
  }
}

std::string IndexLabel(size_t i) {
  return "[" + std::to_string(i) + "]";
}

// There is no single Value to point at here, so e.mark stays as the caller had it.
bool WrongArity(size_t want, size_t got, Error& e) {
  e.field.clear();
  e.message = "expects " + std::to_string(want) + " argument" + (want == 1 ? "" : "s") + ", got " +
              std::to_string(got);
  return false;
}

std::string ComponentTypeName(const char* mangled) {
  int status = 0;
  // The buffer is allocated with malloc and belongs to the caller, hence the free once name holds
  // its own copy. If demangling fails, the mangled name is used, and freeing null does nothing.
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && readable != nullptr ? readable : mangled;
  std::free(readable);
  // Keeps what follows the last "::", so cb::game::Door becomes Door.
  if (const size_t colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

}  // namespace cb::meta::detail
