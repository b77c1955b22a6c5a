// The browser's keys: a KeyboardEvent's `code` (the key's place, whatever the layout prints on
// it: "KeyW" is where W is on a QWERTY board) as the game's Key. Plain C++, checked natively.
#pragma once

#include <optional>
#include <string_view>

#include "platform/services/input.h"

namespace cb::web {

// "KeyA".."KeyZ", "Digit0".."Digit9", "Space", "Enter" and "NumpadEnter", "Escape", the arrows;
// nothing for any other code.
std::optional<Key> KeyOfCode(std::string_view code);

}  // namespace cb::web
