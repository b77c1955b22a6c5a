/*
 * Converts easing curves to and from their scene-file names through one table, searched by exact,
 * case-sensitive match.
 */
#include "platform/tween/ease.h"

#include <array>

namespace cb {

namespace {

// Indexed by the enum's value, so it must keep Ease's order.
constexpr std::array<std::string_view, 4> kNames = {"Linear", "InBack", "OutBack", "OutQuad"};

}  // namespace

std::string_view EaseName(Ease ease) {
  const auto i = static_cast<size_t>(ease);
  return i < kNames.size() ? kNames[i] : std::string_view("?");
}

std::optional<Ease> EaseFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<Ease>(i);
  return std::nullopt;
}

}  // namespace cb
