// Methods callable by name: the small table behind delayed calls (Invoke), animation clip events
// and button clicks. Methods are registered per component type; a call finds the method on the
// component's own type. The meta registry (platform/meta) fills this table for every method it
// registers without arguments; it also keeps the richer, typed form for calls with arguments.
#pragma once

#include <string_view>

namespace cb {

class Component;

using MethodFn = void (*)(Component& self);

// Registers `method` for components whose TypeName() is `type`; a later registration replaces.
void RegisterMethod(std::string_view type, std::string_view method, MethodFn fn);
// The registered method, or nullptr.
MethodFn FindMethod(std::string_view type, std::string_view method);
// Calls `method` on `self` if its type registered it; false otherwise.
bool CallMethod(Component& self, std::string_view method);
// Calls `method` on every component of the object that registered it; how many were called.
int SendMessage(class GameObject& object, std::string_view method);

}  // namespace cb
