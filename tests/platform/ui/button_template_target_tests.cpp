// A button bound to an object in the template library: templates never run, so the click is a
// binding that cannot be followed (a log line, nothing called), not a call into a template that
// would start tweens or routines there.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/core/methods.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace cb {
namespace {

class Door : public ComponentT<Door> {
 public:
  static constexpr std::string_view kTypeName = "Door";
  int opened = 0;
};

TEST(ButtonTemplateTarget, ClickIntoATemplateCallsNothingAndSaysSo) {
  RegisterMethod("Door", "Open", [](Component& c) { ++static_cast<Door&>(c).opened; });
  World world;
  GameObject& prefab = world.CreateObject("DoorPrefab", &world.templateRoot());
  const Door& door = prefab.AddComponent<Door>();
  Button& button = world.CreateObject("OpenButton").AddComponent<Button>();
  for (const char* method : {"Door.Open", "Open"}) {
    SCOPED_TRACE(method);
    button.onClick = {&prefab, method};
    LogCapture log;
    EXPECT_FALSE(button.Click());
    EXPECT_EQ(door.opened, 0);
    EXPECT_TRUE(log.Contains("/OpenButton: Button's click target @DoorPrefab is a template"))
        << (log.lines().empty() ? "(no log)" : log.lines().front());
  }
}

}  // namespace
}  // namespace cb
