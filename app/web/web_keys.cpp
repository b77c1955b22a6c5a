/*
 * Turns a browser key code into the game's Key: letters and digits by arithmetic on the last
 * character, the named keys through a table.
 */
#include "app/web/web_keys.h"

#include <array>
#include <utility>

namespace cb::web {

std::optional<Key> KeyOfCode(std::string_view code) {
  // The offset needs Key's letters to run in order without gaps: "KeyC" gives 'C' - 'A' = 2, so
  // Key::A + 2.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
    return static_cast<Key>(static_cast<int>(Key::Digit0) + (code[5] - '0'));
  static constexpr std::array<std::pair<std::string_view, Key>, 8> kNamed{{
      {"Space", Key::Space},
      {"Enter", Key::Enter},
      {"NumpadEnter", Key::Enter},
      {"Escape", Key::Escape},
      {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right},
      {"ArrowUp", Key::Up},
      {"ArrowDown", Key::Down},
  }};
  for (const auto& [name, key] : kNamed)
    if (name == code) return key;
  return std::nullopt;
}

}  // namespace cb::web
