// FillPayTrigger: the till of a shop that is paid in instalments. It sits on a buy zone's object
// (beside its BuyTrigger, under a tag the guard's own purchase does not react to) and, while the
// guard stands in the zone and no instalment runs anywhere (FillUnlockObject::inLoop), hands the
// zone what the balance allows to FillUnlockObject::UnlockMe: the smaller of the balance and the
// zone's remaining price, never when either is 0. An instalment of A takes
// max(minSeconds, A / 100 * secondsPer100) seconds, so a big shop fills visibly and is paid over
// several visits as cash comes in; the guard staying on after an instalment pays the next one
// from whatever came in meanwhile.
//
// The balance it offers is the lower of cashAmount and SettledCash(): money of a running tween
// (a fee coming in, a purchase going out) is not offered before it has settled, so an instalment
// never spends cash the store does not hold yet. The bar is `bar`, else the zone's fillBar.
// Leaving the zone does not stop a running instalment; it ends over its time.
// A scene without a BuyTrigger beside it or without a FillUnlockObject gets one log line naming
// the zone; the zone then takes nothing. Per physics step it allocates nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/ui_elements.h"

namespace cb {
class Collider;
}  // namespace cb

namespace cb::game {

class BuyTrigger;

class FillPayTrigger : public ComponentT<FillPayTrigger> {
 public:
  static constexpr std::string_view kTypeName = "FillPayTrigger";

  bool isShop = true;          // the zone's content is unlocked once its price reaches 0
  float secondsPer100 = 1.0f;  // an instalment's duration per 100 cash [s; >= 0]
  float minSeconds = 0.5f;     // the shortest instalment [s; >= 0]
  Ref<Image> bar;              // the fill bar; the zone's fillBar when not set

  // What the guard pays now with `balance` into a zone priced `price`: 0 when either is 0 or less.
  static int32_t Instalment(int32_t balance, int32_t price);
  // How long an instalment of `amount` takes [s].
  float Seconds(int32_t amount) const;

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;

 private:
  void Offer(const Collider& other);
  void Complain(std::string_view what);

  Ref<BuyTrigger> zone_;  // the BuyTrigger beside it, found on start
  bool complained_ = false;
};

}  // namespace cb::game
