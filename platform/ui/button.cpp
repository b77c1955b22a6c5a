/*
 * Runs a button click as a chain of checks that returns false at the first failure; true means a
 * registered method was called. The sound and the listener come before the target is looked up, so
 * both still happen when the binding leads nowhere.
 */
#include "platform/ui/button.h"

#include "platform/core/log.h"
#include "platform/core/methods.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/services/sound.h"

namespace cb {

bool Button::Click() {
  if (!clickable()) return false;
  if (Sound* sound = world().Find<Sound>()) sound->Play("click");
  if (ClickListener* listener = world().Find<ClickListener>()) listener->Clicked(*this);
  GameObject* target = onClick.target.Get();
  // Checked after the listener has run, so a target it destroyed is caught here.
  if (target == nullptr || target->destroyed()) {
    Logf("{}: Button's click target is gone", gameObject().path());
    return false;
  }
  // Nothing in the template library has woken, and nothing may run there (tweens assert on it).
  if (target->isTemplate()) {
    Logf("{}: Button's click target {} is a template", gameObject().path(), target->path());
    return false;
  }
  const std::string_view binding = onClick.method;
  const size_t dot = binding.find('.');
  if (dot == std::string_view::npos) {
    if (SendMessage(*target, binding) > 0) return true;
    Logf("{}: Button's click: no component of {} answers '{}'", gameObject().path(), target->path(),
         binding);
    return false;
  }
  // Splits at the first dot: "Door.Open" has dot at 4, giving "Door" and "Open"; a second dot
  // would stay in the method name.
  const std::string_view type = binding.substr(0, dot);
  const std::string_view method = binding.substr(dot + 1);
  Component* component = target->GetComponentByName(type);
  if (component == nullptr) {
    Logf("{}: Button's click: {} has no {}", gameObject().path(), target->path(), type);
    return false;
  }
  if (!CallMethod(*component, method)) {
    Logf("{}: Button's click: {} has no method '{}'", gameObject().path(), type, method);
    return false;
  }
  return true;
}

}  // namespace cb
