// UiManager: the cash balance and the HUD elements that belong to it (the cash counter, the
// upgrade panel, the objective board, the red alert, the pick-prisoner panel).
//
// The balance is cashAmount, a 32-bit signed integer that saturates: past the largest (or the
// smallest) value it stays there instead of wrapping round. Cash and SetAmount add to it, redraw
// the counter and store it under "Cash" at once. Money that moves over time (the
// gate fee, a buy zone's price) goes through TweenCash: each step adds only its own share, so
// cash that arrives during the tween is kept, and the balance is stored when the tween completes
// (or, for a purchase, by the buyer together with its unlock flags). What is stored is always
// SettledCash(): the balance without the shares of unfinished tweens, so a game closed in the
// middle of one neither keeps half a payment nor loses the cash that came in meanwhile.
// On start the balance is loaded from "Cash", with the scene's cashAmount as the first run's
// default.
// Counter formats: "n0" (thousands separator; start-up, Cash, ShowCash, TweenCash's steps) and
// plain digits (SetAmount only), so after an upgrade the counter shows plain digits until the
// next change. From 10,000,000 on the counter shows whole millions and "M" ("2,147M"), which
// still fits the panel at the saturated balance.
// Saving: while the settings store refuses writes (a full disk), `saveWarning` is shown, its
// Label (on it or its first child with one) saying why, and the same line goes to the log; it
// hides again once a write succeeds. The store keeps the refused values and retries them with
// every later write.
// Nothing here checks the sign of the balance: spenders test it first.
// One per scene, reached through `instance`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"
#include "platform/store/settings_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {

// Who stores the balance at the end of a cash tween.
enum class CashSave : uint8_t {
  OnComplete,  // the tween stores "Cash" when it completes
  ByCaller,    // the caller stores it with other keys in one transaction (a purchase's flags)
};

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
  Ref<GameObject> saveWarning;            // shown while progress cannot be saved; may be null

  // cashAmount += amount, counter in "n0", stored.
  void Cash(int32_t amount);
  // cashAmount += amount, counter in plain digits, stored.
  void SetAmount(int32_t amount);
  // Redraws the counter in "n0" without storing.
  void ShowCash();
  // Moves the balance by `delta` over `seconds` [s; >= 0], linearly. Each step adds only the
  // difference between this step's interpolated amount and the previous step's, so Cash, SetAmount
  // or another tween during it are kept and the total moved is exactly `delta`. Every step redraws
  // the counter in "n0". On completion the tween's amount is settled and, with
  // CashSave::OnComplete, SettledCash() is stored; with ByCaller the caller stores it (in the same
  // frame, after this tween's completion). The tween dies with this component's object; a tween
  // killed before it completes never settles, so what it moved stays out of the store (unless it
  // is stopped through StopCashTween).
  Tween TweenCash(int32_t delta, float seconds, CashSave save = CashSave::OnComplete);
  // The balance without what unfinished cash tweens have moved so far: what a save should hold.
  int32_t SettledCash() const;
  // The counter's text for `balance`: "n0", or with `plain` digits only; millions from 10^7 on.
  static std::string CounterText(int32_t balance, bool plain = false);
  // What the HUD shows while the store refuses writes: on three `lines`, or on one for the log.
  static std::string SaveWarningText(const StoreError& error, bool lines);
  // Ends a TweenCash tween before it completes. `moved` is what its steps have added so far (the
  // caller follows them with a twin tween of the same curve); that much stays in the balance and
  // counts as settled from now on, so the next save includes it. A tween that is no longer active
  // has settled already and is left alone.
  void StopCashTween(Tween tween, int32_t moved);

  void ClosePanelRoutine();
  Routine ClosePanel();  // "ScaleDown" on the upgrade panel, hidden 0.4 s later
  void AlertFunc();
  Routine RedAlert();  // hides the board, shows the arrow and the banner for 2 s

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Takes a cashAmount written from outside (a scene, a timeline) as the new balance.
  void Resync();
  // cashAmount = the settled balance plus the unfinished tweens' shares, saturated.
  void Recompute();
  void Settle(int32_t amount);
  void SetCashText(const std::string& text);
  void ShowSaveWarning(const SettingsStore* store);

  int32_t settled_ = 0;    // the balance without the unfinished tweens' shares, saturated
  int64_t unsettled_ = 0;  // what unfinished cash tweens have moved so far, exactly
  int32_t shown_ = 0;      // cashAmount as last computed here
  bool warned_ = false;    // saveWarning is up
};

}  // namespace cb::game
