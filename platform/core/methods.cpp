/*
 * Keeps one process-wide table from type and method name to a plain function. CallMethod looks a
 * method up under the component's own TypeName, so a method registered for a base type is not
 * found for a derived one. SendMessage repeats that for each component of an object.
 */
#include "platform/core/methods.h"

#include <map>
#include <string>
#include <utility>

#include "platform/core/object.h"

namespace cb {

namespace {

// Keyed by (type, method); transparent so look-ups by string_view do not allocate.
using Key = std::pair<std::string, std::string>;
struct KeyLess {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    // Orders by type, then method. Both stored strings and string views convert to views here, so
    // the two kinds of key compare alike.
    return std::pair<std::string_view, std::string_view>(a.first, a.second) <
           std::pair<std::string_view, std::string_view>(b.first, b.second);
  }
};
std::map<Key, MethodFn, KeyLess>& Table() {
  static std::map<Key, MethodFn, KeyLess> table;
  return table;
}

}  // namespace

void RegisterMethod(std::string_view type, std::string_view method, MethodFn fn) {
  // Assigning through operator[] is what makes a later registration replace an earlier one.
  Table()[Key(type, method)] = fn;
}

MethodFn FindMethod(std::string_view type, std::string_view method) {
  const auto& table = Table();
  auto it = table.find(std::pair<std::string_view, std::string_view>(type, method));
  return it != table.end() ? it->second : nullptr;
}

bool CallMethod(Component& self, std::string_view method) {
  MethodFn fn = FindMethod(self.TypeName(), method);
  if (fn == nullptr) return false;
  fn(self);
  return true;
}

int SendMessage(GameObject& object, std::string_view method) {
  int called = 0;
  // By index: a method may add components to the object.
  for (size_t i = 0; i < object.components().size(); ++i)
    if (CallMethod(*object.components()[i], method)) ++called;
  return called;
}

}  // namespace cb
