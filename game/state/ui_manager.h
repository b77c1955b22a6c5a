// UiManager: the cash balance and the HUD elements that belong to it (the cash counter, the
// upgrade panel, the objective board, the red alert, the pick-prisoner panel).
//
// The balance is cashAmount, a 32-bit signed integer that wraps like one. Cash and SetAmount add
// to it, redraw the counter and store it under "Cash" at once; the cash tweens of the gate fee and
// the buy zones write cashAmount on every step and redraw with ShowCash, but do not store it, so
// the stored value catches up at the next Cash or SetAmount. On start the balance is loaded from
// "Cash", with the scene's cashAmount as the first run's default.
// Counter formats: "n0" (thousands separator; start-up, Cash, ShowCash) and plain digits
// (SetAmount only), so after an upgrade the counter shows plain digits until the next change.
// Nothing here checks the sign of the balance: spenders test it first.
// One per scene, reached through `instance`.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {

class UiManager : public ComponentT<UiManager> {
 public:
  static constexpr std::string_view kTypeName = "UiManager";
  static constexpr float kAlertSeconds = 2.0f;
  static inline UiManager* instance = nullptr;

  Ref<Label> cashText;                    // the cash counter
  int32_t cashAmount = 0;                 // the balance; the scene's value starts a new game
  Ref<GameObject> upgradePanel;           // carries the preset tweens "ScaleUp" and "ScaleDown"
  Ref<GameObject> objectivePanel;         // set in the scene; used by nothing
  Ref<GameObject> objectiveBoard;         // the tutorial's board
  Ref<GameObject> redAlert;               // the alert banner
  float alertTimer = 0.0f;                // set in the scene; the alert always lasts kAlertSeconds
  Ref<Label> currentCoalWorkingText;      // set in the scene; written by nothing
  Ref<Label> currentGreenGemWorkingText;  // set in the scene; written by nothing
  Ref<GameObject> pickPrisonerPanel;      // asks the player to pick up new inmates
  Ref<Label> pickPrisonerText;            // the number to pick up (placed in the world)

  // cashAmount += amount, counter in "n0", stored.
  void Cash(int32_t amount);
  // cashAmount += amount, counter in plain digits, stored.
  void SetAmount(int32_t amount);
  // Redraws the counter in "n0" without storing (the cash tweens' step).
  void ShowCash();

  void ClosePanelRoutine();
  Routine ClosePanel();  // "ScaleDown" on the upgrade panel, hidden 0.4 s later
  void AlertFunc();
  Routine RedAlert();  // hides the board, shows the arrow and the banner for 2 s

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Add(int32_t amount);
  void SetCashText(const std::string& text);
};

}  // namespace cb::game
