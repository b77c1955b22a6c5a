/*
 * Registers the state components with the meta system, so their fields, operations and `instance`
 * pointers can be reached by name. Each name is a plain string next to a member pointer: renaming
 * the C++ member leaves the registered name as it was, and whatever refers to that name depends on
 * it staying the same.
 */
#include "game/game_types.h"
#include "game/routine_method.h"
#include "game/state/analytics_script.h"
#include "game/state/game_manager.h"
#include "game/state/game_settings.h"
#include "game/state/ui_manager.h"
#include "game/state/unlock_manager.h"
#include "game/state/unlockable.h"
#include "platform/meta/meta.h"

namespace cb::game {

void RegisterStateTypes() {
  // ClosePanel and RedAlert return a Routine, so they are wrapped to be started on the component.
  // ClosePanelRoutine and AlertFunc start the same two routines themselves and return void, so
  // they are registered directly.
  meta::Type<UiManager>()
      .Static("instance", &UiManager::instance)
      .Field("cashText", &UiManager::cashText)
      .Field("cashAmount", &UiManager::cashAmount)
      .Field("upgradePanel", &UiManager::upgradePanel)
      .Field("objectivePanel", &UiManager::objectivePanel)
      .Field("objectiveBoard", &UiManager::objectiveBoard)
      .Field("redAlert", &UiManager::redAlert)
      .Field("alertTimer", &UiManager::alertTimer)
      .Field("currentCoalWorkingText", &UiManager::currentCoalWorkingText)
      .Field("currentGreenGemWorkingText", &UiManager::currentGreenGemWorkingText)
      .Field("pickPrisonerPanel", &UiManager::pickPrisonerPanel)
      .Field("pickPrisonerText", &UiManager::pickPrisonerText)
      .Field("saveWarning", &UiManager::saveWarning)
      .Method<&UiManager::Cash>("Cash")
      .Method<&UiManager::SetAmount>("SetAmount")
      .Method<&UiManager::ClosePanelRoutine>("ClosePanelRoutine")
      .Method<&RoutineMethod<&UiManager::ClosePanel>::Start>("ClosePanel")
      .Method<&UiManager::AlertFunc>("AlertFunc")
      .Method<&RoutineMethod<&UiManager::RedAlert>::Start>("RedAlert");

  // Only the operations that buttons can sensibly trigger are methods here. The queries such as
  // isOpen and the private key handling are left out, while `focus` is open to outside writes,
  // which PressFocused allows for with its range check.
  meta::Type<GameSettings>()
      .Static("instance", &GameSettings::instance)
      .Field("panel", &GameSettings::panel)
      .Field("confirmPanel", &GameSettings::confirmPanel)
      .Field("soundText", &GameSettings::soundText)
      .Field("musicText", &GameSettings::musicText)
      .Field("hapticsText", &GameSettings::hapticsText)
      .Field("panelButtons", &GameSettings::panelButtons)
      .Field("confirmButtons", &GameSettings::confirmButtons)
      .Field("musicVolume", &GameSettings::musicVolume)
      .Field("focus", &GameSettings::focus)
      .Method<&GameSettings::OpenSettings>("OpenSettings")
      .Method<&GameSettings::CloseSettings>("CloseSettings")
      .Method<&GameSettings::ToggleSettings>("ToggleSettings")
      .Method<&GameSettings::ToggleSound>("ToggleSound")
      .Method<&GameSettings::ToggleMusic>("ToggleMusic")
      .Method<&GameSettings::ToggleHaptics>("ToggleHaptics")
      .Method<&GameSettings::AskReset>("AskReset")
      .Method<&GameSettings::ConfirmReset>("ConfirmReset")
      .Method<&GameSettings::CancelReset>("CancelReset");

  // Has no `instance` entry, unlike the other types registered here.
  meta::Type<Unlockable>()
      .Field("prefValue", &Unlockable::prefValue)
      .Method<&Unlockable::CheckValue>("CheckValue")
      .Method<&Unlockable::SetPref>("SetPref");

  // ProgressSummary reads these two fields to find the names of what can be bought.
  meta::Type<UnlockManager>()
      .Static("instance", &UnlockManager::instance)
      .Field("unlockObjects", &UnlockManager::unlockObjects)
      .Field("level2", &UnlockManager::level2);

  meta::Type<GameManager>()
      .Static("instance", &GameManager::instance)
      .Field("stone", &GameManager::stone);

  // `level` is reachable by name, but Awake overwrites a value set before it with the saved one.
  meta::Type<AnalyticsScript>()
      .Static("instance", &AnalyticsScript::instance)
      .Field("level", &AnalyticsScript::level)
      .Method<&AnalyticsScript::Initialize>("Initialize")
      .Method<&AnalyticsScript::OnPlayAnalytics>("OnPlayAnalytics")
      .Method<&AnalyticsScript::LevelCompleteAnalytics>("LevelCompleteAnalytics")
      .Method<&AnalyticsScript::LevelFailedAnalytics>("LevelFailedAnalytics");
}

}  // namespace cb::game
