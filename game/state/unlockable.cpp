#include "game/state/unlockable.h"

#include "game/economy/buy_trigger.h"
#include "game/state/prefs.h"
#include "platform/core/object.h"

namespace cb::game {

void Unlockable::Awake() {
  prefValue = Prefs(*this).GetInt(gameObject().name(), 0);
}

void Unlockable::Start() {
  CheckValue();
}

void Unlockable::CheckValue() {
  GameObject& group = gameObject();
  GameObject* first = group.GetChild(0);
  const bool holdsBuyZone = group.layer() == kBuyZoneLayer;
  const bool bought = Bought(first);
  // The buy zone and the content it sells are never shown together.
  if (first != nullptr) first->SetActive(bought != holdsBuyZone);
  if (!bought || !group.CompareTag("Level2")) return;
  // By index: a child that wakes may add objects under the group.
  for (size_t i = 0; i < group.childCount(); ++i) group.GetChild(i)->SetActive(true);
}

bool Unlockable::Bought(const GameObject* first) const {
  if (prefValue != 1) return false;
  if (gameObject().layer() != kBuyZoneLayer || first == nullptr) return true;
  const BuyTrigger* zone = first->GetComponent<BuyTrigger>();
  const GameObject* sold = zone != nullptr ? zone->SoldGroup() : nullptr;
  return sold == nullptr || Prefs(*this).GetInt(sold->name(), 0) == 1;
}

void Unlockable::SetPref(const std::string& objectName, int value) {
  SavePrefInt(*this, objectName, value);
}

}  // namespace cb::game
