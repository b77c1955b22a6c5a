#include "game/game_types.h"
#include "game/routine_method.h"
#include "game/state/analytics_script.h"
#include "game/state/game_manager.h"
#include "game/state/ui_manager.h"
#include "game/state/unlock_manager.h"
#include "game/state/unlockable.h"
#include "platform/meta/meta.h"

namespace cb::game {

void RegisterStateTypes() {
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

  meta::Type<Unlockable>()
      .Field("prefValue", &Unlockable::prefValue)
      .Method<&Unlockable::CheckValue>("CheckValue")
      .Method<&Unlockable::SetPref>("SetPref");

  meta::Type<UnlockManager>()
      .Static("instance", &UnlockManager::instance)
      .Field("unlockObjects", &UnlockManager::unlockObjects)
      .Field("level2", &UnlockManager::level2);

  meta::Type<GameManager>()
      .Static("instance", &GameManager::instance)
      .Field("stone", &GameManager::stone);

  meta::Type<AnalyticsScript>()
      .Static("instance", &AnalyticsScript::instance)
      .Field("level", &AnalyticsScript::level)
      .Method<&AnalyticsScript::Initialize>("Initialize")
      .Method<&AnalyticsScript::OnPlayAnalytics>("OnPlayAnalytics")
      .Method<&AnalyticsScript::LevelCompleteAnalytics>("LevelCompleteAnalytics")
      .Method<&AnalyticsScript::LevelFailedAnalytics>("LevelFailedAnalytics");
}

}  // namespace cb::game
