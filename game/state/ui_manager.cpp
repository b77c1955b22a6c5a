/*
 * Keeps the cash balance and its counter, and runs the save warning, the upgrade panel's closing
 * and the red alert. The balance is the sum of settled_, which is what gets saved, and unsettled_,
 * the part that running tweens have shown so far. `cashAmount` can also be written from outside,
 * so each change runs Resync first to take such a write in, then adjusts the parts, then calls
 * Recompute. Keeping that order stops outside writes from being lost and half-run tweens from
 * being saved.
 */
#include "game/state/ui_manager.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "game/show.h"
#include "game/state/feedback.h"
#include "game/state/prefs.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/tween/preset_tween.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

constexpr std::string_view kCashKey = "Cash";
constexpr float kPanelCloseSeconds = 0.4f;

// The balance is a 32-bit counter that stops at its ends instead of wrapping round.
int32_t Saturated(int64_t value) {
  // Callers add in 64 bits, so the sum cannot overflow before it is clamped.
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// From here on the counter shows millions: n0 digits would no longer fit the cash panel.
constexpr int32_t kMillionsFrom = 10'000'000;

}  // namespace

// 9,999,999 is still written in full, while 12,999,999 becomes "12M": the division drops the rest,
// towards zero for debts too.
std::string UiManager::CounterText(int32_t balance, bool plain) {
  if (balance >= kMillionsFrom || balance <= -kMillionsFrom) {
    const int32_t millions = balance / 1'000'000;
    return (plain ? std::to_string(millions) : FormatN0(millions)) + "M";
  }
  return plain ? std::to_string(balance) : FormatN0(balance);
}

std::string UiManager::SaveWarningText(const StoreError& error, bool lines) {
  return "Progress is not being saved:" + std::string(lines ? "\n" : " ") +
         std::string(CauseOf(error.kind)) + (lines ? "\n" : ". ") +
         std::string(AdviceFor(error.kind));
}

void UiManager::Awake() {
  instance = this;
}

void UiManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void UiManager::Start() {
  cashAmount = Prefs(*this).GetInt(kCashKey, cashAmount);
  // Takes the loaded amount into settled_; without this the next Recompute would overwrite it.
  Resync();
  ShowCash();
  Show(saveWarning, false);
}

void UiManager::Update() {
  const SettingsStore* store = world().Find<SettingsStore>();
  if ((store != nullptr && store->writeFailing()) != warned_) ShowSaveWarning(store);
}

void UiManager::ShowSaveWarning(const SettingsStore* store) {
  // Update calls this only when the store's state differs from warned_, so flipping is enough. If
  // it flips to true the store was found failing, hence not null, and lastError below may be read.
  warned_ = !warned_;
  Show(saveWarning, warned_);
  if (!warned_) {
    Log("Progress is saved again");
    return;
  }
  Logf("{}", SaveWarningText(store->lastError(), false));
  if (GameObject* warning = saveWarning.Get())
    if (Label* label = warning->GetComponentInChildren<Label>(true))
      label->text = SaveWarningText(store->lastError(), true);
}

void UiManager::Resync() {
  // A difference from shown_ means someone else wrote the balance. With 30 unsettled and 200
  // written, settled_ becomes 170, so the running tween can still finish correctly.
  if (cashAmount != shown_) settled_ = Saturated(int64_t{cashAmount} - unsettled_);
  shown_ = cashAmount;
}

void UiManager::Recompute() {
  // shown_ must follow, or the next Resync would take this change for an outside one.
  cashAmount = shown_ = Saturated(int64_t{settled_} + unsettled_);
}

void UiManager::Settle(int32_t amount) {
  settled_ = Saturated(int64_t{settled_} + amount);
}

int32_t UiManager::SettledCash() const {
  // Leaves out the tweens' share: with 100 settled and a tween 25 along, the counter shows 125 but
  // 100 is saved.
  return cashAmount != shown_ ? Saturated(int64_t{cashAmount} - unsettled_) : settled_;
}

void UiManager::SetCashText(const std::string& text) {
  if (Label* label = cashText.Get()) label->text = text;
}

void UiManager::Cash(int32_t amount) {
  Resync();
  Settle(amount);
  Recompute();
  ShowCash();
  SavePrefInt(*this, kCashKey, SettledCash());
}

// Adds to the balance as Cash does, despite the name; only the text differs, with digits
// ungrouped.
void UiManager::SetAmount(int32_t amount) {
  Resync();
  Settle(amount);
  Recompute();
  SetCashText(CounterText(cashAmount, /*plain=*/true));
  SavePrefInt(*this, kCashKey, SettledCash());
}

void UiManager::ShowCash() {
  SetCashText(CounterText(cashAmount));
}

Tween UiManager::TweenCash(int32_t delta, float seconds, CashSave save) {
  // The tween runs from 0 to delta, so |v - moved| never exceeds |delta| and the share fits.
  // Dies with this object, so the callbacks may hold `this`.
  Tween tween =
      Tweens::Int(gameObject(), 0, delta, seconds, [this, moved = int32_t{0}](int v) mutable {
        // v is the running total, so only the step since the last call is added: 20 and then 50
        // add 20 and 30.
        const int32_t share = v - moved;
        moved = v;
        Resync();
        unsettled_ += share;
        Recompute();
        ShowCash();
      }).SetEase(Ease::Linear);
  tween.OnComplete([this, delta, save] {
    Resync();
    // Moves the whole delta from unsettled to settled, leaving the sum as it was. This counts on
    // the tween having delivered all of delta.
    unsettled_ -= delta;
    Settle(delta);
    Recompute();
    if (save == CashSave::OnComplete) SavePrefInt(*this, kCashKey, SettledCash());
  });
  return tween;
}

// `moved` must be what the tween has added so far; that part is kept and the remainder never
// arrives. An inactive tween is skipped, so an amount settled on completion is not settled twice.
// Nothing is saved here.
void UiManager::StopCashTween(Tween tween, int32_t moved) {
  if (!tween.IsActive()) return;
  tween.Kill();
  Resync();
  unsettled_ -= moved;
  Settle(moved);
  Recompute();
}

bool UiManager::UpgradePanelOpen() {
  const GameObject* panel = instance != nullptr ? instance->upgradePanel.Get() : nullptr;
  return panel != nullptr && panel->activeInHierarchy();
}

void UiManager::ClosePanelRoutine() {
  StartRoutine(*this, ClosePanel());
}

Routine UiManager::ClosePanel() {
  if (GameObject* panel = upgradePanel.Get())
    if (auto* tweens = panel->GetComponent<PresetTween>()) tweens->Restart("ScaleDown");
  // Leaves the scale-down time to play before the panel is hidden. Without a PresetTween the panel
  // still closes after the same wait.
  co_await Wait(kPanelCloseSeconds);
  Show(upgradePanel, false);
}

void UiManager::AlertFunc() {
  StartRoutine(*this, RedAlert());
}

Routine UiManager::RedAlert() {
  if (GameObject* board = objectiveBoard.Get(); board != nullptr && board->activeSelf())
    board->SetActive(false);
  if (ObjectiveManager* tutorial = ObjectiveManager::instance) {
    Show(tutorial->arrow, true);
    tutorial->currentObjectiveIndex = 9;
  }
  Show(redAlert, true);
  // Runs in the default effects group, so the settings menu holds the siren while it is open.
  StartLoop(world(), sounds::kSiren);
  co_await Wait(kAlertSeconds);
  Show(redAlert, false);
  StopLoop(world(), sounds::kSiren);
}

}  // namespace cb::game
