#include "game/state/ui_manager.h"

#include <string>

#include "game/state/prefs.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/format.h"
#include "platform/core/object.h"
#include "platform/tween/preset_tween.h"

namespace cb::game {
namespace {

constexpr std::string_view kCashKey = "Cash";
constexpr float kPanelCloseSeconds = 0.4f;

void Show(const Ref<GameObject>& object, bool shown) {
  if (GameObject* o = object.Get()) o->SetActive(shown);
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
  // The balance is a 32-bit counter: it wraps instead of being undefined.
  cashAmount =
      static_cast<int32_t>(static_cast<uint32_t>(cashAmount) + static_cast<uint32_t>(amount));
}

void UiManager::SetCashText(const std::string& text) {
  if (Label* label = cashText.Get()) label->text = text;
}

void UiManager::Cash(int32_t amount) {
  Add(amount);
  ShowCash();
  SavePrefInt(*this, kCashKey, cashAmount);
}

void UiManager::SetAmount(int32_t amount) {
  Add(amount);
  SetCashText(std::to_string(cashAmount));
  SavePrefInt(*this, kCashKey, cashAmount);
}

void UiManager::ShowCash() {
  SetCashText(FormatN0(cashAmount));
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
  co_await Wait(kAlertSeconds);
  Show(redAlert, false);
}

}  // namespace cb::game
