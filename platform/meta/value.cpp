/*
 * Implements a dynamic value as a kind tag beside a separate member for each sort of payload, and
 * writes it as JSON. The factories set the tag and the matching member, and the typed accessors
 * assert the tag before handing that member out. Set and Push turn a null into a map or a list in
 * place. ToJson starts AppendJson, which calls itself for nested lists and maps.
 */
#include "platform/meta/value.h"

#include <cassert>
#include <charconv>
#include <cmath>

#include "platform/meta/float_text.h"

namespace cb::meta {

Value Value::Bool(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.bool_ = b;
  return v;
}

Value Value::Int(int64_t i) {
  Value v;
  v.kind_ = Kind::Int;
  v.int_ = i;
  return v;
}

Value Value::Float(double f) {
  Value v;
  v.kind_ = Kind::Float;
  v.float_ = f;
  return v;
}

Value Value::FromFloat32(float f) {
  // NaN and infinities have no decimal digits to go through, so they are widened directly.
  if (!std::isfinite(f)) return Float(static_cast<double>(f));
  // The shortest text that reads back as this float, read as a double: 0.1f becomes 0.1,
  // not 0.100000001490116, so dumps stay short and equal on every machine.
  char buf[32];
  char* end = ShortestText(buf, buf + sizeof buf, f);
  double d = 0;
  ReadDouble(buf, end, d);
  return Float(d);
}

Value Value::String(std::string s) {
  Value v;
  v.kind_ = Kind::String;
  v.string_ = std::move(s);
  return v;
}

Value Value::MakeList(List items) {
  Value v;
  v.kind_ = Kind::List;
  v.list_ = std::move(items);
  return v;
}

Value Value::MakeMap(Map entries) {
  Value v;
  v.kind_ = Kind::Map;
  v.map_ = std::move(entries);
  return v;
}

// With asserts compiled out, a wrong kind yields the member's default, here false, because only
// the factory for that kind sets it.
bool Value::AsBool() const {
  assert(kind_ == Kind::Bool && "Value::AsBool on another kind");
  return bool_;
}

int64_t Value::AsInt() const {
  assert(kind_ == Kind::Int && "Value::AsInt on another kind");
  return int_;
}

double Value::AsNumber() const {
  assert(isNumber() && "Value::AsNumber on a value that is not a number");
  return kind_ == Kind::Int ? static_cast<double>(int_) : float_;
}

const std::string& Value::AsString() const {
  assert(kind_ == Kind::String && "Value::AsString on another kind");
  return string_;
}

const Value::List& Value::AsList() const {
  assert(kind_ == Kind::List && "Value::AsList on another kind");
  return list_;
}

Value::List& Value::AsList() {
  assert(kind_ == Kind::List && "Value::AsList on another kind");
  return list_;
}

const Value::Map& Value::AsMap() const {
  assert(kind_ == Kind::Map && "Value::AsMap on another kind");
  return map_;
}

Value::Map& Value::AsMap() {
  assert(kind_ == Kind::Map && "Value::AsMap on another kind");
  return map_;
}

// Scans from the front, so of duplicate keys passed to MakeMap the first wins. The pointer leads
// into map_ and does not outlive an append that reallocates.
const Value* Value::Find(std::string_view key) const {
  if (kind_ != Kind::Map) return nullptr;
  for (const auto& [k, v] : map_)
    if (k == key) return &v;
  return nullptr;
}

// An existing key gets the new value in its old place, so the output order stays; a new key goes
// to the end. The returned reference can be invalidated by the next append.
Value& Value::Set(std::string key, Value v) {
  if (kind_ == Kind::Null) kind_ = Kind::Map;
  assert(kind_ == Kind::Map && "Value::Set on a value that is not a map");
  for (auto& [k, old] : map_) {
    if (k == key) {
      old = std::move(v);
      return old;
    }
  }
  map_.emplace_back(std::move(key), std::move(v));
  return map_.back().second;
}

Value& Value::Push(Value v) {
  if (kind_ == Kind::Null) kind_ = Kind::List;
  assert(kind_ == Kind::List && "Value::Push on a value that is not a list");
  list_.push_back(std::move(v));
  return list_.back();
}

bool Value::operator==(const Value& o) const {
  if (isNumber() && o.isNumber()) {
    // Two ints compare as 64-bit integers, because as doubles 9007199254740993 and
    // 9007199254740992 would be equal.
    if (kind_ == Kind::Int && o.kind_ == Kind::Int) return int_ == o.int_;
    return AsNumber() == o.AsNumber();
  }
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return bool_ == o.bool_;
    case Kind::String:
      return string_ == o.string_;
    case Kind::List:
      return list_ == o.list_;
    case Kind::Map:
      // Entries compare in order, so {a: 1, b: 2} differs from {b: 2, a: 1}.
      return map_ == o.map_;
    // Int and Float were settled above, where a NaN is unequal even to itself.
    default:
      return false;
  }
}

std::string_view Value::KindName() const {
  switch (kind_) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return "bool";
    case Kind::Int:
      return "int";
    case Kind::Float:
      return "float";
    case Kind::String:
      return "string";
    case Kind::List:
      return "list";
    case Kind::Map:
      return "map";
  }
  return "?";
}

std::string Value::ToJson() const {
  std::string out;
  AppendJson(*this, out);
  return out;
}

void AppendJsonString(std::string_view s, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : s) {
    // Unsigned, so that a UTF-8 byte from 0x80 up is not negative where char is signed; it would
    // then pass the test below and be escaped as a control character.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void AppendJsonNumber(double d, std::string& out) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  if (d == 0) d = 0;  // no "-0.0"
  char buf[32];
  const std::string_view text(buf,
                              static_cast<size_t>(ShortestText(buf, buf + sizeof buf, d) - buf));
  out += text;
  // A whole number written as "2" becomes "2.0", so it still reads as a float; text with an
  // exponent is left alone, as ".0" after it would not be valid JSON.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void AppendJson(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::Null:
      out += "null";
      return;
    case Value::Kind::Bool:
      out += v.AsBool() ? "true" : "false";
      return;
    case Value::Kind::Int:
      out += std::to_string(v.AsInt());
      return;
    case Value::Kind::Float:
      AppendJsonNumber(v.AsNumber(), out);
      return;
    case Value::Kind::String:
      AppendJsonString(v.AsString(), out);
      return;
    case Value::Kind::List: {
      out += '[';
      // Empty before the first element only, so two elements give "[1, 2]" and an empty list "[]".
      const char* sep = "";
      for (const Value& e : v.AsList()) {
        out += sep;
        AppendJson(e, out);
        sep = ", ";
      }
      out += ']';
      return;
    }
    case Value::Kind::Map: {
      out += '{';
      const char* sep = "";
      for (const auto& [k, e] : v.AsMap()) {
        out += sep;
        AppendJsonString(k, out);
        out += ": ";
        AppendJson(e, out);
        sep = ", ";
      }
      out += '}';
      return;
    }
  }
}

}  // namespace cb::meta
