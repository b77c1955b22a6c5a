// UnlockManager: the scene's list of what buy zones sell. A zone's unlockId indexes
// unlockObjects; each entry is the first child of a content group whose name is the entry's
// unlock flag key. level2 is the second-level group (tagged "Level2"), keyed by its own name.
// Plain data for the buy zones; one per scene, reached through `instance`.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb::game {

class UnlockManager : public ComponentT<UnlockManager> {
 public:
  static constexpr std::string_view kTypeName = "UnlockManager";
  static inline UnlockManager* instance = nullptr;

  std::vector<Ref<GameObject>> unlockObjects;  // by a buy zone's unlockId; filled in the scene
  Ref<GameObject> level2;

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace cb::game
