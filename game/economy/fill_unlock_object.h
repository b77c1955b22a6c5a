// FillUnlockObject: pays for a buy zone (BuyTrigger) in instalments, over a chosen time, without
// removing the zone. One per scene, reached through `instance`; one payment at a time.
//
// A payment (UnlockMe) moves min(amount, price) from the HUD balance into the zone: the balance
// goes down through UiManager::TweenCash, the zone's price by the same amount on the same linear
// curve (a twin tween, so at every step what left the balance is exactly what came off the price),
// and the bar grows by the share of the remaining price that the payment covers. When the payment
// ends, the balance (SettledCash) and the zone's remaining price are stored in one transaction,
// under "Cash" and PriceKey(zone); a shop zone whose price has reached 0 also stores its content
// group's flag in that transaction and shows the content. The zone keeps price 0 afterwards and
// BuyTrigger reads the stored price back at start, so a restart neither loses nor repeats a
// payment. A game closed mid-payment stores nothing of it (the cash tween is unsettled until then).
//
// Refused, doing nothing: an amount of 0 or less, a payment while one runs, a zone with nothing
// left to pay, a zone whose own purchase has started (it takes its price itself), a balance
// smaller than the instalment.
//
// A payment the store refuses to keep (a full disk) is given back: the balance gets its share
// back, the zone its price and the bar its fill, and a shop's content stays hidden.
// StopTweens halts the payment where it stands: the tweens are this component's own handles, the
// balance keeps what has left it (settled), the zone keeps its lowered price, and both are stored.
// A payment also halts by itself when its zone's own purchase starts or the zone goes, so a zone
// is never paid for twice.
// Limits: the balance test reads cashAmount, which a buy zone's running purchase has not fully
// lowered yet. If this component's object goes mid-payment the cash tween runs on and the zone
// keeps the price it had; the scene never does that.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/economy/buy_trigger.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {

class FillUnlockObject : public ComponentT<FillUnlockObject> {
 public:
  static constexpr std::string_view kTypeName = "FillUnlockObject";
  static inline FillUnlockObject* instance = nullptr;

  Ref<Image> _bar;               // the bar of the payment in progress (fill 0..1)
  int32_t _totalAmount = 0;      // the payer's remaining amount during a payment
  int32_t _shopAmount = 0;       // the zone's remaining price during a payment
  float _completionTime = 0.0f;  // the payment's duration [s; >= 0]
  bool _isShop = false;          // the payment in progress is for a shop zone
  bool inLoop = false;           // a payment runs; another is refused meanwhile
  bool once = false;             // set on start; read by nothing

  // Starts a payment of `totalAmount` into `currentObject` over `completionTime` seconds, its bar
  // `bar` (may be null). See the header for what is refused.
  void UnlockMe(int32_t totalAmount, float completionTime, Ref<Image> bar,
                Ref<BuyTrigger> currentObject, bool isShop);
  // For a shop payment: UnlockShop.
  void CheckUnlock(Ref<GameObject> other);
  // If the zone on `other` has nothing left to pay: its content group's flag is stored (with the
  // balance and the zone's price) and its content shown.
  void UnlockShop(Ref<GameObject> other);
  // Halts the running payment where it stands (see the header); nothing without one.
  void StopTweens();

  // The settings key under which a zone's remaining price is kept: its path and ".price".
  static std::string PriceKey(const GameObject& zone);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Step(int32_t paid);
  void FinishPayment();
  void Halt(int32_t kept, int32_t moved);
  // False when the store refused it; then the payment is given back (UndoPayment).
  bool SavePayment(BuyTrigger& zone, const GameObject* boughtGroup);
  // The payment's share goes back to the balance, the zone's price and the bar to where they were.
  void UndoPayment(BuyTrigger& zone);
  bool TakenOver(const BuyTrigger* zone) const;

  Ref<BuyTrigger> zone_;   // the zone being paid
  int32_t payerFrom_ = 0;  // _totalAmount at the payment's start
  int32_t priceFrom_ = 0;  // the zone's price at the payment's start
  int32_t paid_ = 0;       // what has come off the price so far and is not yet stored
  float fillFrom_ = 0.0f;  // the bar's fill at the payment's start
  Tween barTween_;
  Tween cashTween_;  // the balance's, owned by the HUD
  Tween paidTween_;  // the twin of the balance's: drives the price and _totalAmount
};

}  // namespace cb::game
