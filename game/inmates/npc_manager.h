// NpcManager: the one owner of the inmates' shared state. It holds what the guard reads (the speed
// factor and whether a bus may come) and takes the gate's bus call (SpawnBus).
// Not for: per-inmate behaviour (each inmate's own component). One per scene, reached through
// `instance` (set on creation, cleared when its object goes).
#pragma once

#include <string_view>

#include "platform/core/component.h"

namespace cb::game {

class NpcManager : public ComponentT<NpcManager> {
 public:
  static constexpr std::string_view kTypeName = "NpcManager";
  static inline NpcManager* instance = nullptr;

  // A bus may be called / the bus still has inmates to let out; the scene gives the start value.
  bool canSpawn = false;
  // The guard's speed factor: its velocity is deflection x playerSpeed x physics step [m/s].
  float playerSpeed = 500.0f;

  // Called by the guard at the gate when both its own and this manager's canSpawn are set.
  void SpawnBus() {}

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace cb::game
