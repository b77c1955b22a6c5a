/*
 * Turns the player's presence in a trigger zone into payments. Both physics callbacks go to Offer,
 * which works out amount and duration and hands them to FillUnlockObject. Start has to find the
 * BuyTrigger first; without it every offer ends early.
 */
#include "game/economy/fill_pay_trigger.h"

#include <algorithm>
#include <cmath>

#include "game/economy/buy_trigger.h"
#include "game/economy/fill_unlock_object.h"
#include "game/player/player_controller.h"
#include "game/state/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"

namespace cb::game {
namespace {

// A NaN or infinite setting counts as 0, so it cannot reach the payment's duration.
float NonNegative(float seconds) {
  return std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
}

}  // namespace

int32_t FillPayTrigger::Instalment(int32_t balance, int32_t price) {
  if (balance <= 0 || price <= 0) return 0;
  return std::min(balance, price);
}

// With the default settings, 250 takes 2.5 s, while 20 would take 0.2 s and is raised to 0.5 s.
float FillPayTrigger::Seconds(int32_t amount) const {
  const float proportional = static_cast<float>(amount) / 100.0f * NonNegative(secondsPer100);
  return std::max(NonNegative(minSeconds), proportional);
}

void FillPayTrigger::Start() {
  zone_ = GetComponent<BuyTrigger>();
  if (!zone_) Complain("a FillPayTrigger without a BuyTrigger beside it");
}

// One flag serves both complaints, so only the first is ever logged.
void FillPayTrigger::Complain(std::string_view what) {
  if (complained_) return;
  complained_ = true;
  Logf("{}: {}; nothing is paid here", gameObject().path(), what);
}

void FillPayTrigger::OnTriggerEnter(Collider& other) {
  Offer(other);
}

void FillPayTrigger::OnTriggerStay(Collider& other) {
  Offer(other);
}

void FillPayTrigger::Offer(const Collider& other) {
  if (other.gameObject().GetComponentInParent<PlayerController>() == nullptr) return;
  BuyTrigger* zone = zone_.Get();
  if (zone == nullptr) return;
  FillUnlockObject* payments = FillUnlockObject::instance;
  if (payments == nullptr) {
    Complain("no FillUnlockObject in the scene to take the payment");
    return;
  }
  const UiManager* ui = UiManager::instance;
  // Tested on every contact step, so staying in the zone starts the next instalment once the
  // running one has ended.
  if (payments->inLoop || ui == nullptr) return;
  const int32_t amount = Instalment(std::min(ui->cashAmount, ui->SettledCash()), zone->price);
  if (amount <= 0) return;
  const Ref<Image> shown = bar ? bar : zone->fillBar;
  payments->UnlockMe(amount, Seconds(amount), shown, Ref<BuyTrigger>(zone), isShop);
}

}  // namespace cb::game
