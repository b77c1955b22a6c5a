/*
 * Turns timeline YAML into a time-ordered list of steps, and turns some steps back into text.
 * ParseTimeline converts each list item to a meta::Value, ParseStep checks its shape and time, and
 * ParseAction fills in the Step fields its action uses. The helpers report bad input by throwing
 * through Fail, so they return only usable results, and ParseTimeline turns the throw into an
 * error string. Component types are looked up while parsing, so they must be registered before a
 * timeline is loaded.
 */
#include "app/sim/timeline.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <yaml-cpp/yaml.h>

#include "app/sim/service_paths.h"
#include "platform/meta/meta.h"
#include "platform/scene/yaml_value.h"

namespace cb::sim {

namespace {

// Carries the position and message from Fail up to ParseTimeline, which adds the file name. It
// must not escape from there, as callers expect false and an error string.
struct ParseError {
  meta::Mark mark;
  std::string message;
};

[[noreturn]] void Fail(meta::Mark mark, std::string message) {
  throw ParseError{mark, std::move(message)};
}

// `budget`: the values the whole file may still make (see YamlToValue).
meta::Value ToValue(const YAML::Node& node, size_t& budget) {
  meta::Value v;
  std::string error;
  meta::Mark where;
  if (!YamlToValue(node, v, error, where, &budget)) Fail(where, error);
  return v;
}

// Refuses an empty string as well as other kinds. The reference points into `v`, so it lives no
// longer than that value.
const std::string& String(const meta::Value& v, const char* what) {
  if (!v.isString() || v.AsString().empty()) Fail(v.mark, std::string("expected ") + what);
  return v.AsString();
}

double Number(const meta::Value& v, const char* what) {
  if (!v.isNumber()) Fail(v.mark, std::string("expected ") + what);
  return v.AsNumber();
}

// Tries the service form, then the prefs prefix, and takes what is left as a field path.
// "prefs:coins" loses its first 6 characters and gives the key "coins". For a field the component
// type must exist now, but the object is not looked up, since there is no world to ask.
ValuePath ParsePath(const meta::Value& v) {
  ValuePath p;
  p.text = String(v, "a path (\"/Object:Component.field\" or \"prefs:KEY\")");
  if (IsServicePath(p.text)) {
    if (const std::string why = CheckServicePath(p.text); !why.empty()) Fail(v.mark, why);
    p.isService = true;
    return p;
  }
  if (p.text.rfind("prefs:", 0) == 0) {
    p.isPref = true;
    p.prefKey = p.text.substr(6);
    if (p.prefKey.empty()) Fail(v.mark, "prefs: needs a key");
    return p;
  }
  std::string error;
  if (!meta::ParseFieldPath(p.text, p.field, error)) Fail(v.mark, error);
  if (meta::FindType(p.field.type) == nullptr)
    Fail(v.mark, "unknown component type '" + p.field.type + "' in '" + p.text + "'");
  return p;
}

void Place(const meta::Value& v, Step& s) {
  const meta::Value* object = v.Find("object");
  const meta::Value* to = v.Find("to");
  // Size 2 with both keys found means there is no third key, so a stray or misspelled one is an
  // error rather than ignored.
  if (!v.isMap() || object == nullptr || to == nullptr || v.AsMap().size() != 2)
    Fail(v.mark, "expected {object: /Path, to: /Path or [x, y, z]}");
  s.object = String(*object, "an object path");
  if (to->isString()) {
    s.toIsPath = true;
    s.toPath = to->AsString();
    return;
  }
  if (!to->isList() || to->AsList().size() != 3) Fail(to->mark, "expected a path or [x, y, z]");
  for (int i = 0; i < 3; ++i)
    s.toPoint[i] = static_cast<float>(Number(to->AsList()[i], "a number"));
}

// Borrows the field path grammar: in "/Door:Lock.Open" the object is /Door, the type Lock and the
// single step Open is the method. More steps, as in "Lock.a.b", are refused.
void Call(const meta::Value& v, const meta::Value* args, Step& s) {
  const std::string& text = String(v, "\"/Path:Component.Method\"");
  meta::FieldPath fp;
  std::string error;
  if (!meta::ParseFieldPath(text, fp, error)) Fail(v.mark, error);
  if (fp.steps.size() != 1) Fail(v.mark, "expected \"/Path:Component.Method\", got '" + text + "'");
  const meta::TypeInfo* type = meta::FindType(fp.type);
  if (type == nullptr) Fail(v.mark, "unknown component type '" + fp.type + "'");
  s.object = fp.object;
  s.component = fp.type;
  s.method = std::get<std::string>(fp.steps.front());
  if (args != nullptr) {
    if (!args->isList()) Fail(args->mark, "args is a list");
    s.args = args->AsList();
  }
  // A method can be known in two places. One with a MethodInfo has its argument count checked
  // below; one found only by cb::FindMethod is accepted just when the step passes no arguments,
  // and `args: []` counts as none.
  const meta::MethodInfo* m = type->FindMethod(s.method);
  if (m == nullptr && (!s.args.empty() || cb::FindMethod(fp.type, s.method) == nullptr))
    Fail(v.mark, fp.type + " has no method '" + s.method + "'");
  if (m != nullptr && m->params.size() != s.args.size())
    Fail(args != nullptr ? args->mark : v.mark,
         s.method + " takes " + std::to_string(m->params.size()) + " argument(s), got " +
             std::to_string(s.args.size()));
}

// Fills only the fields that belong to the action named by `key`; the rest of `s` keeps its
// defaults. `args` may be null and is used by `call` alone; ParseStep refuses it for the others.
void ParseAction(const std::string& key, const meta::Value& v, const meta::Value* args, Step& s) {
  if (key == "joystick") {
    s.action = Action::Joystick;
    if (!v.isList() || v.AsList().size() != 2) Fail(v.mark, "expected [h, v]");
    s.joystick = {static_cast<float>(Number(v.AsList()[0], "a number")),
                  static_cast<float>(Number(v.AsList()[1], "a number"))};
  } else if (key == "pointer") {
    s.action = Action::Pointer;
    const std::string& d = String(v, "down or up");
    if (d != "down" && d != "up") Fail(v.mark, "expected down or up, got '" + d + "'");
    s.pointerDown = d == "down";
  } else if (key == "key") {
    s.action = Action::Key;
    const std::optional<Key> k = KeyFromName(String(v, "a key name"));
    if (!k) Fail(v.mark, "unknown key '" + v.AsString() + "' (A..Z, 0..9, Space, Enter, ...)");
    s.key = *k;
  } else if (key == "teleport" || key == "walk") {
    s.action = key == "walk" ? Action::Walk : Action::Teleport;
    Place(v, s);
  } else if (key == "call") {
    s.action = Action::Call;
    Call(v, args, s);
  } else if (key == "set") {
    s.action = Action::Set;
    const meta::Value* path = v.Find("path");
    const meta::Value* value = v.Find("value");
    if (!v.isMap() || path == nullptr || value == nullptr || v.AsMap().size() != 2)
      Fail(v.mark, "expected {path, value}");
    s.paths.push_back(ParsePath(*path));
    // Must be caught here: WriteValue has no branch for service paths and would take this one for
    // a field path, whose `field` was never filled in.
    if (s.paths.back().isService) Fail(path->mark, s.paths.back().text + " can only be read");
    s.values.push_back(*value);
  } else if (key == "click") {
    s.action = Action::Click;
    s.object = String(v, "the path of a button");
  } else if (key == "dump") {
    s.action = Action::Dump;
    if (v.isString()) {
      s.paths.push_back(ParsePath(v));
    } else if (v.isList()) {
      for (const meta::Value& p : v.AsList()) s.paths.push_back(ParsePath(p));
    } else {
      Fail(v.mark, "expected a path or a list of paths");
    }
  } else if (key == "expect") {
    s.action = Action::Expect;
    if (!v.isMap() || v.AsMap().empty()) Fail(v.mark, "expected {path: value, ...}");
    for (const auto& [path, value] : v.AsMap()) {
      // The map key is a plain string with no mark of its own, so it borrows the value's; an error
      // in the path then still points at the right entry.
      meta::Value p = meta::Value::String(path);
      p.mark = value.mark;
      s.paths.push_back(ParsePath(p));
      s.values.push_back(value);
    }
  } else if (key == "restart" || key == "crash") {
    s.action = key == "restart" ? Action::Restart : Action::Crash;
    // `restart: false` is an error, not a step that does nothing.
    if (!v.isBool() || !v.AsBool()) Fail(v.mark, key + " takes true");
  } else {
    Fail(v.mark, "unknown action '" + key +
                     "' (joystick, pointer, key, teleport, walk, call, set, click, dump, expect, "
                     "restart, crash)");
  }
}

// Needs a map with `at` and exactly one action; `args` may stand beside them in any order.
Step ParseStep(const meta::Value& v) {
  if (!v.isMap()) Fail(v.mark, "a step is a map with 'at' and one action");
  Step s;
  s.mark = v.mark;
  const meta::Value* at = v.Find("at");
  if (at == nullptr) Fail(v.mark, "a step needs 'at' (seconds)");
  s.at = Number(*at, "'at' in seconds");
  // Written as a negated test so that NaN, which fails every comparison, is refused too. Both 0
  // and 1e9 are allowed.
  if (!(s.at >= 0) || s.at > 1e9) Fail(at->mark, "'at' must be between 0 and 1e9 seconds");
  const meta::Value* args = v.Find("args");
  int actions = 0;
  for (const auto& [key, value] : v.AsMap()) {
    if (key == "at" || key == "args") continue;
    // Counted before parsing, so a second action, or a misspelled extra key, stops here and never
    // overwrites the fields of the first.
    if (++actions > 1) Fail(value.mark, "a step has one action; '" + key + "' is a second");
    ParseAction(key, value, args, s);
  }
  if (actions == 0) Fail(v.mark, "a step needs an action");
  // Has to wait until the loop is over, when the action is known. The check above comes first
  // because `action` starts as Dump even when no action was given.
  if (args != nullptr && s.action != Action::Call) Fail(args->mark, "only call takes args");
  return s;
}

}  // namespace

std::string Where(const std::string& file, meta::Mark mark) {
  if (!mark.known()) return file;
  return file + ":" + std::to_string(mark.line) + ":" + std::to_string(mark.column);
}

// `out` is emptied first. On failure it holds the steps read before the bad one, still in file
// order, so it should be used only when this returns true.
bool ParseTimeline(const std::string& text, const std::string& file, Timeline& out,
                   std::string& error) {
  out = Timeline{};
  out.file = file;
  try {
    const YAML::Node root = YAML::Load(text);
    // Empty text, or text with only comments, loads as null and makes a valid timeline with no
    // steps.
    if (root.IsNull()) return true;
    if (!root.IsSequence()) Fail(MarkOf(root), "a timeline is a list of steps");
    // One budget for the whole file, sized from the text and drawn down by each ToValue call, so a
    // long list of steps does not get a fresh allowance for each.
    size_t budget = YamlValueBudget(text.size());
    for (const YAML::Node& node : root) out.steps.push_back(ParseStep(ToValue(node, budget)));
  } catch (const ParseError& e) {
    error = Where(file, e.mark.known() ? e.mark : meta::Mark{1, 1}) + ": " + e.message;
    return false;
  } catch (const YAML::Exception& e) {
    const meta::Mark m = MarkOf(e.mark);
    // `msg` is the bare message; what() would repeat the position that Where has already written.
    error = Where(file, m.known() ? m : meta::Mark{1, 1}) + ": YAML: " + e.msg;
    return false;
  }
  // Stable, because steps due at the same time must run as written: times 2, 1 (a), 1 (b) become
  // a, b, 2.
  std::stable_sort(out.steps.begin(), out.steps.end(),
                   [](const Step& a, const Step& b) { return a.at < b.at; });
  return true;
}

bool LoadTimelineFile(const std::string& path, Timeline& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the timeline file";
    return false;
  }
  // An empty file leaves `text` empty, which ParseTimeline accepts as no steps.
  std::stringstream text;
  text << in.rdbuf();
  return ParseTimeline(text.str(), path, out, error);
}

// Writes the same keys that Place, Call and ParseAction read, so a change to the syntax there must
// be made here too. A Set step must have its one path and value, as ParseAction leaves it.
std::string StepText(const Step& s) {
  meta::Value step = meta::Value::MakeMap();
  step.Set("at", meta::Value::Float(s.at));
  switch (s.action) {
    case Action::Teleport: {
      meta::Value place = meta::Value::MakeMap();
      place.Set("object", meta::Value::String(s.object));
      place.Set("to", s.toIsPath ? meta::Value::String(s.toPath)
                                 : meta::DescOf<glm::vec3>().get(&s.toPoint));
      step.Set("teleport", std::move(place));
      break;
    }
    case Action::Set: {
      meta::Value set = meta::Value::MakeMap();
      // The path goes out as it was written, so ParsePath can sort it into prefs or field again.
      set.Set("path", meta::Value::String(s.paths[0].text));
      set.Set("value", s.values[0]);
      step.Set("set", std::move(set));
      break;
    }
    case Action::Call:
      step.Set("call", meta::Value::String(s.object + ":" + s.component + "." + s.method));
      if (!s.args.empty()) step.Set("args", meta::Value::MakeList(s.args));
      break;
    default:
      return "";
  }
  // Wrapped in a list because ParseTimeline refuses a root that is a lone map.
  return meta::Value::MakeList({std::move(step)}).ToJson();
}

}  // namespace cb::sim
