// GameManager: publishes itself and holds the scene's stone object; nothing more.
#pragma once

#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb::game {

class GameManager : public ComponentT<GameManager> {
 public:
  static constexpr std::string_view kTypeName = "GameManager";
  static inline GameManager* instance = nullptr;

  Ref<GameObject> stone;  // set in the scene; read by nothing yet

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace cb::game
