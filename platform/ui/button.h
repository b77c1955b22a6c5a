// Button: a HUD element that calls a registered method when clicked.
//
// The click is bound in the scene to a target object and "Component.Method": the method registered
// by name (platform/core/methods.h) for that component type, called on the target's first
// component of that type. A method without a component ("Method") goes to every component of the
// target that registered it. Clicking does nothing, silently, when the button is hidden, disabled
// or not interactable. A click that goes through plays the sound "click"
// (platform/services/sound.h) when the world has a sound service. A binding that cannot be followed
// (no target, a target in the template library, no such component, no such method) logs a line
// naming the button and does nothing else.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

struct ButtonBinding {
  Ref<GameObject> target;  // scene field `target`: a path; null once the object is gone
  std::string method;      // "Component.Method" (or "Method" for every component)
};

class Button;

// Told of every click that goes through (see Button::Click), whoever makes it: the window's
// pointer, the runner's `click` step, an autopilot. A world service; a session recorder is one.
class ClickListener {
 public:
  virtual void Clicked(Button& button) = 0;

 protected:
  ~ClickListener() = default;
};

class Button final : public ComponentT<Button> {
 public:
  static constexpr std::string_view kTypeName = "Button";
  bool interactable = true;
  ButtonBinding onClick;

  // What the window does when the button is tapped and the runner's `click` action does. True when
  // a method ran. A click that goes through is first told to the world's ClickListener, if any.
  bool Click();
  // Active, enabled and interactable: a click would go through.
  bool clickable() const { return interactable && isActiveAndEnabled(); }
  // A copied button calls into its own copy: listed here, not left to the meta registry, so a
  // HUD built without the registry copies right too.
  void RemapRefs(const RefRemap& remap) override { remap(onClick.target); }
};

}  // namespace cb
