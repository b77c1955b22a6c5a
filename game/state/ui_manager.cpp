#include "game/state/ui_manager.h"

#include <string>

#include "game/show.h"
#include "game/state/feedback.h"
#include "game/state/prefs.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/format.h"
#include "platform/core/object.h"
#include "platform/tween/preset_tween.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

constexpr std::string_view kCashKey = "Cash";
constexpr float kPanelCloseSeconds = 0.4f;

// The balance is a 32-bit counter: it wraps instead of being undefined.
int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

void UiManager::Awake() {
  instance = this;
}

void UiManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void UiManager::Start() {
  cashAmount = Prefs(*this).GetInt(kCashKey, cashAmount);
  ShowCash();
}

void UiManager::Add(int32_t amount) {
  cashAmount = WrappingAdd(cashAmount, amount);
}

int32_t UiManager::SettledCash() const {
  return WrappingAdd(cashAmount, -unsettled_);
}

void UiManager::SetCashText(const std::string& text) {
  if (Label* label = cashText.Get()) label->text = text;
}

void UiManager::Cash(int32_t amount) {
  Add(amount);
  ShowCash();
  SavePrefInt(*this, kCashKey, SettledCash());
}

void UiManager::SetAmount(int32_t amount) {
  Add(amount);
  SetCashText(std::to_string(cashAmount));
  SavePrefInt(*this, kCashKey, SettledCash());
}

void UiManager::ShowCash() {
  SetCashText(FormatN0(cashAmount));
}

Tween UiManager::TweenCash(int32_t delta, float seconds, CashSave save) {
  // The tween runs from 0 to delta, so |v - moved| never exceeds |delta| and the share fits.
  // Dies with this object, so the callbacks may hold `this`.
  Tween tween =
      Tweens::Int(gameObject(), 0, delta, seconds, [this, moved = int32_t{0}](int v) mutable {
        const int32_t share = v - moved;
        moved = v;
        Add(share);
        unsettled_ = WrappingAdd(unsettled_, share);
        ShowCash();
      }).SetEase(Ease::Linear);
  tween.OnComplete([this, delta, save] {
    unsettled_ = WrappingAdd(unsettled_, -delta);
    if (save == CashSave::OnComplete) SavePrefInt(*this, kCashKey, SettledCash());
  });
  return tween;
}

void UiManager::StopCashTween(Tween tween, int32_t moved) {
  if (!tween.IsActive()) return;
  tween.Kill();
  unsettled_ = WrappingAdd(unsettled_, -moved);
}

void UiManager::ClosePanelRoutine() {
  StartRoutine(*this, ClosePanel());
}

Routine UiManager::ClosePanel() {
  if (GameObject* panel = upgradePanel.Get())
    if (auto* tweens = panel->GetComponent<PresetTween>()) tweens->Restart("ScaleDown");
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
  StartLoop(world(), sounds::kSiren);
  co_await Wait(kAlertSeconds);
  Show(redAlert, false);
  StopLoop(world(), sounds::kSiren);
}

}  // namespace cb::game
