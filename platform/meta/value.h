// Value: the small dynamic value that fields, method arguments, scene files and timelines meet in.
//
// For: converting between typed fields and data read from YAML, and writing the runner's JSON
// lines. Not for: anything on the frame path (it allocates). Kinds: null, bool, int (64-bit), float
// (double), string, list, map (keys kept in the order they were added, so output is deterministic).
// Vectors are lists of numbers; references are path strings. Every value may carry the file
// position it was read from (Mark).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cb::meta {

// A position in a source file, 1-based; line 0 means "not from a file".
struct Mark {
  int line = 0;
  int column = 0;
  bool known() const { return line > 0; }
};

class Value {
 public:
  enum class Kind : uint8_t { Null, Bool, Int, Float, String, List, Map };
  using List = std::vector<Value>;
  using Map = std::vector<std::pair<std::string, Value>>;

  Value() = default;
  static Value Bool(bool b);
  static Value Int(int64_t i);
  static Value Float(double f);
  // A 32-bit float as the double with its shortest decimal form (0.1f dumps as 0.1).
  static Value FromFloat32(float f);
  static Value String(std::string s);
  static Value MakeList(List items = {});
  static Value MakeMap(Map entries = {});

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isBool() const { return kind_ == Kind::Bool; }
  bool isInt() const { return kind_ == Kind::Int; }
  bool isNumber() const { return kind_ == Kind::Int || kind_ == Kind::Float; }
  bool isString() const { return kind_ == Kind::String; }
  bool isList() const { return kind_ == Kind::List; }
  bool isMap() const { return kind_ == Kind::Map; }

  // Reading a kind the value does not have is a programmer's mistake (asserts).
  bool AsBool() const;
  int64_t AsInt() const;
  double AsNumber() const;  // an int or a float
  const std::string& AsString() const;
  const List& AsList() const;
  List& AsList();
  const Map& AsMap() const;
  Map& AsMap();

  // Map look-up (nullptr when absent or not a map).
  const Value* Find(std::string_view key) const;
  // Appends to a map (turns a null into a map first).
  Value& Set(std::string key, Value v);
  // Appends to a list (turns a null into a list first).
  Value& Push(Value v);

  // Deep comparison; ints and floats compare by number; marks are ignored.
  bool operator==(const Value& other) const;

  // "null", "bool", "int", "float", "string", "list", "map": for error messages.
  std::string_view KindName() const;

  // One line of JSON with ", " and ": " separators; floats in their shortest round-trip form
  // with at least one decimal ("2.0"), NaN and infinities as null.
  std::string ToJson() const;

  Mark mark;  // where this value was read from, if from a file

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  int64_t int_ = 0;
  double float_ = 0.0;
  std::string string_;
  List list_;
  Map map_;
};

// Appends `v` as JSON text to `out` (see Value::ToJson).
void AppendJson(const Value& v, std::string& out);
// Appends a JSON string literal.
void AppendJsonString(std::string_view s, std::string& out);
// Appends a double in the shortest form that reads back to the same double.
void AppendJsonNumber(double d, std::string& out);

}  // namespace cb::meta
