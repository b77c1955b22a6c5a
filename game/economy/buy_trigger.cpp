/*
 * Carries out the sale of a floor zone: it takes the price, shows what was bought and removes the
 * zone. UnlockFunc lets one UnlockRoutine through, which starts the tweens; the price tween's
 * completion then calls CompletePurchase, and LateUpdate keeps the label in step with the
 * countdown. CompletePurchase asks StorePurchase before it shows anything, and its answer decides
 * between the visible effects and UndoPurchase. `price` is both the amount due and the running
 * countdown, so the sum to give back travels separately as `paid`.
 */
#include "game/economy/buy_trigger.h"

#include <string>

#include "game/economy/fill_unlock_object.h"
#include "game/inmates/npc_manager.h"
#include "game/player/player_controller.h"
#include "game/state/feedback.h"
#include "game/state/prefs.h"
#include "game/state/ui_manager.h"
#include "game/state/unlock_manager.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/store/store_batch.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

constexpr int32_t kThousand = 1000;
constexpr int32_t kInmatesPerArea = 2;
constexpr int kBuyAreaObjective = 1;
constexpr int kStoneMachineObjective = 6;

// Takes null, so callers can pass an unresolved Ref's pointer straight in.
void Show(GameObject* object) {
  if (object != nullptr) object->SetActive(true);
}

}  // namespace

// 999 still goes through the first branch; 1000 is the first price to get the "k".
std::string BuyTrigger::PriceLabel(int32_t price) {
  if (price < kThousand) return FormatN0(price);
  // The quotient is a 32-bit float on purpose: 12345678 shows as 12345.68k, not 12345.678k.
  const float thousands = static_cast<float>(price) / static_cast<float>(kThousand);
  return FormatG(static_cast<double>(thousands)) + "k";
}

void BuyTrigger::Start() {
  once = true;
  // The scene's price is the fallback, so it stands until an instalment has been stored.
  objectiveOnce = true;
  // What instalments have paid in an earlier run stays paid.
  price = Prefs(*this).GetInt(FillUnlockObject::PriceKey(gameObject()), price);
}

void BuyTrigger::LateUpdate() {
  // `shownPrice_` starts at the 64-bit minimum, which no 32-bit price can equal, so the first
  // frame with a label writes it, even for a price of 0.
  if (price == shownPrice_) return;
  Label* label = priceText.Get();
  // Leaves `shownPrice_` untouched, so a label that turns up later is still written.
  if (label == nullptr) return;
  label->text = pricePrefix + PriceLabel(price);
  shownPrice_ = price;
}

void BuyTrigger::UnlockFunc() {
  if (!once) return;
  // Cleared before the routine starts, so a second call while the tweens run cannot charge twice.
  once = false;
  StartRoutine(*this, UnlockRoutine());
}

// `paid` copies the price while the tween is being created; by the time the completion runs,
// `price` itself has reached 0.
Routine BuyTrigger::UnlockRoutine() {
  UiManager* ui = UiManager::instance;
  if (ui == nullptr) Logf("{}: no UiManager to pay with; nothing is bought", gameObject().path());
  if (ui == nullptr || ui->cashAmount <= price) co_return;
  GameObject& zone = gameObject();
  const float fillFrom = fillBar ? fillBar->fillAmount : 0.0f;
  // The step holds the bar by Ref and looks it up each time, so a bar destroyed midway is skipped.
  Tweens::Float(zone, fillFrom, 1.0f, kPurchaseSeconds, [bar = fillBar](float v) {
    if (Image* image = bar.Get()) image->fillAmount = v;
  }).SetEase(Ease::Linear);
  // Stored with the flags at completion, not by the tween: one transaction for the whole purchase.
  ui->TweenCash(-price, kPurchaseSeconds, CashSave::ByCaller);
  // Made after the balance's tween, so the balance has taken its last step when this completes
  // (tweens of one frame advance in creation order).
  Tweens::Int(zone, price, 0, kPurchaseSeconds, [this](int v) { price = v; })
      .SetEase(Ease::Linear)
      .OnComplete([this, paid = price, fillFrom] { CompletePurchase(paid, fillFrom); });
  // Nothing here waits for the tweens; the rest of the purchase hangs on the price tween's
  // completion.
  co_await NextFrame();
}

// Null for a missing manager, an index out of range, or an entry whose object is gone.
GameObject* BuyTrigger::SoldObject() const {
  const UnlockManager* unlocks = UnlockManager::instance;
  if (unlocks == nullptr || unlockId < 0 ||
      static_cast<size_t>(unlockId) >= unlocks->unlockObjects.size())
    return nullptr;
  return unlocks->unlockObjects[static_cast<size_t>(unlockId)].Get();
}

GameObject* BuyTrigger::SoldGroup() const {
  GameObject* sold = SoldObject();
  return sold != nullptr ? sold->parent() : nullptr;
}

void BuyTrigger::CompletePurchase(int32_t paid, float fillFrom) {
  // Comes before the store is asked, so the guard is released whether the purchase is kept or
  // undone.
  if (PlayerController* guard = PlayerController::instance) guard->playerState = PLAYERSTATE::IDLE;
  GameObject* sold = SoldObject();
  if (sold == nullptr)
    Logf("{}: unlockId {} names nothing in UnlockManager's unlockObjects; nothing is shown",
         gameObject().path(), unlockId);
  if (!StorePurchase(sold)) {
    UndoPurchase(paid, fillFrom);
    return;
  }
  Show(sold);
  PlaySound(world(), sounds::kRegister);
  if (gameObject().CompareTag("BuyArea")) OrderInmates();
  if (gameObject().CompareTag("BuyStoneMachine")) OpenLevel2();
  world().Destroy(gameObject());
}

// Gathers up to three entries: the cash, the group's flag and level2's flag. Each is left out when
// its source is missing, and an empty batch counts as success without touching the store.
bool BuyTrigger::StorePurchase(const GameObject* sold) {
  StoreBatch batch;
  if (const UiManager* ui = UiManager::instance) batch.SetInt("Cash", ui->SettledCash());
  if (const GameObject* group = sold != nullptr ? sold->parent() : nullptr)
    batch.SetInt(group->name(), 1);
  if (gameObject().CompareTag("BuyStoneMachine") && UnlockManager::instance != nullptr)
    if (const GameObject* level2 = UnlockManager::instance->level2.Get())
      batch.SetInt(level2->name(), 1);
  SettingsStore& store = Prefs(*this);
  if (batch.empty() || store.Apply(batch)) return true;
  Logf("{}: the purchase was not saved, so it is given back: {}", gameObject().path(),
       store.lastError().message);
  return false;
}

void BuyTrigger::UndoPurchase(int32_t paid, float fillFrom) {
  // With a price of 1500, the countdown has left 0 here; setting 1500 again makes the next
  // LateUpdate rewrite the label.
  price = paid;
  if (Image* bar = fillBar.Get()) bar->fillAmount = fillFrom;
  if (UiManager* ui = UiManager::instance) ui->Cash(paid);
  // Lets UnlockFunc start a new purchase.
  once = true;
}

void BuyTrigger::OrderInmates() {
  NpcManager* npcs = NpcManager::instance;
  if (npcs == nullptr) {
    Logf("{}: no NpcManager; no inmates are ordered", gameObject().path());
  } else {
    // Adds to whatever is still on order, so 2 outstanding become 4, and the panel shows that
    // total.
    npcs->spawnQuantity += kInmatesPerArea;
    npcs->canSpawn = true;
    if (UiManager* ui = UiManager::instance) {
      Show(ui->pickPrisonerPanel.Get());
      if (Label* count = ui->pickPrisonerText.Get())
        count->text = std::to_string(npcs->spawnQuantity);
    }
  }
  ObjectiveManager* tutorial = ObjectiveManager::instance;
  if (!TutorialRunning() || !tutorial->buyAreaObjective) return;
  // This flag sits on the shared ObjectiveManager, so once one zone clears it, other zones stay
  // silent; `objectiveOnce` only marks this one.
  tutorial->buyAreaObjective = false;
  objectiveOnce = false;
  AnnounceObjective(kBuyAreaObjective, true);
}

// Activates level2's direct children, not level2 itself. Without a level2 the loop is skipped, but
// the objective is still announced.
void BuyTrigger::OpenLevel2() {
  Log("BoughtStoneMachine");
  GameObject* level2 =
      UnlockManager::instance != nullptr ? UnlockManager::instance->level2.Get() : nullptr;
  if (level2 == nullptr) Logf("{}: UnlockManager has no level2 to open", gameObject().path());
  // By index: a child that wakes may add objects under the group.
  for (size_t i = 0; level2 != nullptr && i < level2->childCount(); ++i)
    level2->GetChild(i)->SetActive(true);
  if (TutorialRunning()) AnnounceObjective(kStoneMachineObjective, true);
}

}  // namespace cb::game
