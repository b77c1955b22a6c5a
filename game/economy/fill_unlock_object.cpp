#include "game/economy/fill_unlock_object.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/state/feedback.h"
#include "game/state/prefs.h"
#include "game/state/ui_manager.h"
#include "game/state/unlock_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/store/store_batch.h"

namespace cb::game {
namespace {

// The content a zone sells: its entry of UnlockManager's unlockObjects, or null.
GameObject* SoldEntry(const BuyTrigger& zone) {
  const UnlockManager* unlocks = UnlockManager::instance;
  if (unlocks == nullptr || zone.unlockId < 0 ||
      static_cast<size_t>(zone.unlockId) >= unlocks->unlockObjects.size())
    return nullptr;
  return unlocks->unlockObjects[static_cast<size_t>(zone.unlockId)].Get();
}

// Where the bar ends: it grows by the share of the remaining price that the payment covers, so
// instalments add up (100 and then 100 of 300 fill two thirds) and a full payment fills it.
float BarTarget(float from, int32_t paying, int32_t price) {
  if (paying >= price) return 1.0f;
  return from + (1.0f - from) * static_cast<float>(paying) / static_cast<float>(price);
}

}  // namespace

std::string FillUnlockObject::PriceKey(const GameObject& zone) {
  return zone.path() + ".price";
}

void FillUnlockObject::Awake() {
  instance = this;
}

void FillUnlockObject::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void FillUnlockObject::Start() {
  once = true;
}

bool FillUnlockObject::TakenOver(const BuyTrigger* zone) const {
  return zone == nullptr || zone->gameObject().destroyed() || !zone->once;
}

void FillUnlockObject::Update() {
  // Before this frame's tween steps: a zone whose own purchase began this frame took its price as
  // it stands now, so the instalment stops here and nothing is paid twice.
  if (inLoop && TakenOver(zone_.Get())) StopTweens();
}

void FillUnlockObject::UnlockMe(int32_t totalAmount, float completionTime, Ref<Image> bar,
                                Ref<BuyTrigger> currentObject, bool isShop) {
  if (totalAmount <= 0 || inLoop) return;
  BuyTrigger* zone = currentObject.Get();
  UiManager* ui = UiManager::instance;
  if (zone == nullptr || ui == nullptr) {
    Logf("{}: {}; nothing is paid", gameObject().path(),
         zone == nullptr ? "a payment into no buy zone" : "no UiManager to pay from");
    return;
  }
  const int32_t price = zone->price;
  const int32_t paying = std::min(totalAmount, price);
  // Never more than the price, never for a zone that is paying for itself, never money the
  // balance does not hold.
  if (paying <= 0 || TakenOver(zone) || ui->cashAmount < paying) return;

  inLoop = true;
  _isShop = isShop;
  Image* image = bar.Get();
  if (image != nullptr) image->gameObject().SetActive(true);
  _completionTime = std::isfinite(completionTime) ? std::max(completionTime, 0.0f) : 0.0f;
  _totalAmount = totalAmount;
  _shopAmount = price;
  _bar = bar;
  zone_ = currentObject;
  payerFrom_ = totalAmount;
  priceFrom_ = price;
  paid_ = 0;

  const float fillFrom = image != nullptr ? std::clamp(image->fillAmount, 0.0f, 1.0f) : 0.0f;
  fillFrom_ = fillFrom;
  barTween_ =
      Tweens::Float(gameObject(), fillFrom, BarTarget(fillFrom, paying, price), _completionTime,
                    [bar](float v) {
                      if (Image* i = bar.Get()) i->fillAmount = v;
                    })
          .SetEase(Ease::Linear);
  // The balance's tween first, its twin after it: tweens of a frame step in creation order, so
  // when the twin completes the balance has settled and can be stored with the price.
  cashTween_ = ui->TweenCash(-paying, _completionTime, CashSave::ByCaller);
  paidTween_ = Tweens::Int(gameObject(), 0, paying, _completionTime, [this](int v) { Step(v); })
                   .SetEase(Ease::Linear)
                   .OnComplete([this] { FinishPayment(); });
}

void FillUnlockObject::Step(int32_t paid) {
  BuyTrigger* zone = zone_.Get();
  if (TakenOver(zone)) {
    // The zone's own purchase began after this frame's Update and took the price of the last
    // step; the balance has just moved this step's share too, which goes back.
    Halt(paid_, paid);
    return;
  }
  paid_ = paid;
  _totalAmount = payerFrom_ - paid;
  _shopAmount = priceFrom_ - paid;
  zone->price = _shopAmount;
  if (Label* label = zone->priceText.Get())
    label->text = zone->pricePrefix + std::to_string(_shopAmount);
}

void FillUnlockObject::FinishPayment() {
  inLoop = false;
  BuyTrigger* zone = zone_.Get();
  if (zone == nullptr) return;
  // A shop paid in full stores the balance together with its flag (UnlockShop); every other
  // payment stores the balance together with the price it left.
  if (!_isShop || zone->price > 0) SavePayment(*zone, nullptr);
  CheckUnlock(Ref<GameObject>(&zone->gameObject()));
}

void FillUnlockObject::CheckUnlock(Ref<GameObject> other) {
  if (_isShop) UnlockShop(other);
}

void FillUnlockObject::UnlockShop(Ref<GameObject> other) {
  GameObject* object = other.Get();
  BuyTrigger* zone = object != nullptr ? object->GetComponent<BuyTrigger>() : nullptr;
  if (zone == nullptr) {
    Logf("{}: UnlockShop on {}, which is no buy zone", gameObject().path(),
         object != nullptr ? object->path() : std::string("nothing"));
    return;
  }
  if (zone->price > 0) return;
  GameObject* sold = SoldEntry(*zone);
  GameObject* group = sold != nullptr ? sold->parent() : nullptr;
  if (group == nullptr) {
    Logf(
        "{}: unlockId {} names no content in a group of UnlockManager's unlockObjects; nothing "
        "is unlocked",
        object->path(), zone->unlockId);
    SavePayment(*zone, nullptr);
    return;
  }
  if (SavePayment(*zone, group)) {
    sold->SetActive(true);
    PlaySound(world(), sounds::kRegister);
  }
}

void FillUnlockObject::StopTweens() {
  if (inLoop) Halt(paid_, paid_);
}

// `moved`: what the balance's tween has taken so far; `kept`: what came off the price.
void FillUnlockObject::Halt(int32_t kept, int32_t moved) {
  inLoop = false;
  barTween_.Kill();
  paidTween_.Kill();
  UiManager* ui = UiManager::instance;
  if (ui != nullptr) {
    ui->StopCashTween(cashTween_, -moved);
    if (moved != kept) ui->Cash(moved - kept);
  }
  if (BuyTrigger* zone = zone_.Get(); zone != nullptr && !zone->gameObject().destroyed())
    SavePayment(*zone, nullptr);
  else if (ui != nullptr)
    SavePrefInt(*this, "Cash", ui->SettledCash());
}

bool FillUnlockObject::SavePayment(BuyTrigger& zone, const GameObject* boughtGroup) {
  StoreBatch batch;
  if (const UiManager* ui = UiManager::instance) batch.SetInt("Cash", ui->SettledCash());
  batch.SetInt(PriceKey(zone.gameObject()), zone.price);
  if (boughtGroup != nullptr) batch.SetInt(boughtGroup->name(), 1);
  SettingsStore& store = Prefs(*this);
  if (store.Apply(batch)) {
    paid_ = 0;
    return true;
  }
  Logf("{}: the payment into {} was not saved, so it is given back: {}", gameObject().path(),
       zone.gameObject().path(), store.lastError().message);
  UndoPayment(zone);
  return false;
}

void FillUnlockObject::UndoPayment(BuyTrigger& zone) {
  if (paid_ == 0) return;
  zone.price += paid_;
  if (Label* label = zone.priceText.Get())
    label->text = zone.pricePrefix + std::to_string(zone.price);
  if (Image* image = _bar.Get()) image->fillAmount = fillFrom_;
  const int32_t refund = paid_;
  paid_ = 0;
  if (UiManager* ui = UiManager::instance) ui->Cash(refund);
}

}  // namespace cb::game
