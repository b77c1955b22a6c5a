// BuyTrigger: a buy zone on the floor, with a price label and a fill bar. The guard's controller
// decides when a purchase starts (a balance strictly greater than `price`: it sets DROPPING,
// throws notes, calls UnlockFunc and stores the holder group's flag); this component does the
// purchase itself.
//
// The purchase (UnlockRoutine, once per zone): if the balance is still strictly greater than the
// price, three linear 1 s tweens start together: the bar fills to 1, the balance moves by -price
// (UiManager::TweenCash: only its own change, so cash gained meanwhile is kept) and the price
// counts down to 0. When the price reaches 0:
//   - the guard goes back to IDLE, which ends its cash notes;
//   - the content (unlockObjects[unlockId] of UnlockManager) is shown;
//   - the balance ("Cash": UiManager::SettledCash, which now includes the price), the content
//     group's flag and, for "BuyStoneMachine", level2's flag are stored in one transaction, so a
//     purchase on disk is all or nothing (a game closed before this keeps its cash, and the
//     holder shows the zone again: Unlockable);
//   - "BuyArea": two more inmates are ordered (spawnQuantity += 2, canSpawn), the pick-prisoner
//     panel shows spawnQuantity, and tutorial objective 1 is announced while buyAreaObjective is
//     set (clearing it and objectiveOnce);
//   - "BuyStoneMachine": "BoughtStoneMachine" in the log, every child of level2 shown, objective 6
//     announced while the tutorial runs;
//   - the zone's object (with its label and bar) is destroyed at the end of the frame.
// If the store refuses that transaction (a full disk), nothing of this happens: the price goes
// back to the balance, the bar and the price back to where they were, and the zone can be
// bought again, so no purchase is shown that a restart would not have.
// "BuyStoneArea" does only the common steps.
//
// The label follows the price every frame (late, so it shows what this frame's tween step left):
// pricePrefix, then "n0" below 1000, else price / 1000 as a 32-bit float in "G" followed by "k"
// (1500: "1.5k").
// It is rewritten only when the price changes, so an idle zone allocates nothing.
// On start the price is read back from what instalments left (FillUnlockObject::PriceKey).
// Not for: the entry test, the notes or the holder's flag (the guard's), the fill-bar shop.
// Limits: the bar's and the price's tweens die with the zone; the balance's belongs to the HUD, so
// a zone removed in the middle of its purchase still takes the whole price and stores nothing (the
// next Cash stores the lower balance). The scene never removes a zone that way.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {

class BuyTrigger : public ComponentT<BuyTrigger> {
 public:
  static constexpr std::string_view kTypeName = "BuyTrigger";
  static constexpr float kPurchaseSeconds = 1.0f;

  int32_t unlockId = 0;       // index into UnlockManager::unlockObjects: what this zone sells
  int32_t price = 0;          // cash; counts down to 0 during the purchase
  Ref<Label> priceText;       // shows `price`
  std::string pricePrefix;    // written before the digits (the level's currency sign)
  Ref<Image> fillBar;         // fills 0..1 during the purchase
  bool once = true;           // no purchase started yet; set on start
  bool objectiveOnce = true;  // cleared when this zone announces the buy-area objective

  // Starts UnlockRoutine the first time; later calls do nothing.
  void UnlockFunc();
  // The purchase: starts the three tweens (see the header) and ends one frame later.
  Routine UnlockRoutine();

  // The content group this zone sells (the parent of its unlockObjects entry, whose name is the
  // group's flag key); null when unlockId names no entry. The pointer lives for the call only.
  GameObject* SoldGroup() const;

  // What the label shows for `price`.
  static std::string PriceLabel(int32_t price);

  void Start() override;
  void LateUpdate() override;

 private:
  GameObject* SoldObject() const;
  // `paid`: the price the purchase took; `fillFrom`: where the bar started.
  void CompletePurchase(int32_t paid, float fillFrom);
  // False when the store refused it.
  bool StorePurchase(const GameObject* sold);
  // A purchase the store refused is not shown as kept: the price goes back to the balance (and
  // to the label), the bar back to where it was, and the zone can be bought again.
  void UndoPurchase(int32_t paid, float fillFrom);
  void OrderInmates();
  void OpenLevel2();

  // The price the label was last written for; none yet at first.
  int64_t shownPrice_ = std::numeric_limits<int64_t>::min();
};

}  // namespace cb::game
