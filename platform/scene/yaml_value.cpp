/*
 * Turns a yaml-cpp node tree into a meta::Value tree by recursive descent. YamlToValue sets up a
 * Converter, whose Convert handles one node and calls itself for list items and, through
 * ConvertMap, for map values; Scalar picks a leaf's type. Error, position and budget are shared by
 * reference, so the first refusal ends the whole recursion with its message intact.
 */
#include "platform/scene/yaml_value.h"

#include <charconv>

#include "platform/meta/float_text.h"

namespace cb {

namespace {

bool IsInteger(const std::string& s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// One dot at most, and a digit before any exponent: ".5", "5." and "1e3" pass, "." and "e3" do
// not. Words such as ".inf" fail too and so stay strings.
bool IsFloat(const std::string& s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  bool digits = false, dot = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else if ((c == 'e' || c == 'E') && digits) {
      ++i;
      if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
      return i < s.size() && IsInteger(s.substr(i));
    } else {
      return false;
    }
  }
  return digits;
}

meta::Value Scalar(const YAML::Node& node) {
  const std::string& s = node.Scalar();
  if (node.Tag() == "!") return meta::Value::String(s);  // quoted: always a string
  if (s == "true" || s == "True" || s == "TRUE") return meta::Value::Bool(true);
  if (s == "false" || s == "False" || s == "FALSE") return meta::Value::Bool(false);
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return meta::Value();
  // std::from_chars takes a leading '-' but not a '+', so the plus is stepped over.
  const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
  if (IsInteger(s)) {
    int64_t i = 0;
    const auto r = std::from_chars(begin, s.data() + s.size(), i);
    // An integer too big for int64_t falls through to the float test, which accepts bare digits:
    // 9223372036854775808 is read as a double.
    if (r.ec == std::errc()) return meta::Value::Int(i);
  }
  if (IsFloat(s)) {
    double d = 0;
    if (meta::ReadDouble(begin, s.data() + s.size(), d)) return meta::Value::Float(d);
  }
  return meta::Value::String(s);
}

}  // namespace

meta::Mark MarkOf(const YAML::Mark& mark) {
  if (mark.line < 0 || mark.column < 0) return {};
  return {mark.line + 1, mark.column + 1};
}

meta::Mark MarkOf(const YAML::Node& node) {
  return MarkOf(node.Mark());
}

namespace {

struct Converter {
  std::string& error;
  meta::Mark& where;
  size_t& budget;

  bool Refuse(const YAML::Node& node, std::string message) {
    error = std::move(message);
    where = MarkOf(node);
    return false;
  }

  bool Convert(const YAML::Node& node, meta::Value& out, int depth) {
    if (depth > kMaxYamlDepth)
      return Refuse(node, "values are nested more than " + std::to_string(kMaxYamlDepth) +
                              " deep (does an alias refer to the node it is in?)");
    // Tested before the decrement because the unsigned counter would wrap round at 0. A node
    // reached through three aliases is paid for at each visit.
    if (budget == 0)
      return Refuse(node, "aliases blow the file up past its limit of values (one a byte, and " +
                              std::to_string(kMaxYamlExtraValues) + " more)");
    --budget;
    switch (node.Type()) {
      case YAML::NodeType::Scalar:
        out = Scalar(node);
        break;
      case YAML::NodeType::Sequence:
        out = meta::Value::MakeList();
        for (const YAML::Node& item : node) {
          meta::Value v;
          if (!Convert(item, v, depth + 1)) return false;
          out.Push(std::move(v));
        }
        break;
      case YAML::NodeType::Map:
        if (!ConvertMap(node, out, depth)) return false;
        break;
      default:
        out = meta::Value();
        break;
    }
    const meta::Mark m = MarkOf(node);
    if (m.known()) out.mark = m;
    return true;
  }

  bool ConvertMap(const YAML::Node& node, meta::Value& out, int depth) {
    out = meta::Value::MakeMap();
    for (const auto& kv : node) {
      if (!kv.first.IsScalar()) return Refuse(kv.first, "a key must be a plain name");
      if (out.Find(kv.first.Scalar()) != nullptr)
        return Refuse(kv.first, "the key '" + kv.first.Scalar() + "' is given twice");
      meta::Value v;
      if (!Convert(kv.second, v, depth + 1)) return false;
      // A value without a position of its own takes its key's, so later messages can still point
      // somewhere.
      if (!v.mark.known()) v.mark = MarkOf(kv.first);
      out.Set(kv.first.Scalar(), std::move(v));
    }
    return true;
  }
};

}  // namespace

// After a refusal `out` may hold the part converted so far; use it only on true.
bool YamlToValue(const YAML::Node& node, meta::Value& out, std::string& error, meta::Mark& where,
                 size_t* budget) {
  size_t own = kMaxYamlExtraValues;
  Converter converter{error, where, budget != nullptr ? *budget : own};
  return converter.Convert(node, out, 0);
}

}  // namespace cb
