/*
 * Describes ObjectiveManager to the meta layer by giving its shared instance, its fields and four
 * of its methods text names. The two methods that return a Routine are registered through
 * RoutineMethod's Start, the other two directly.
 */
#include "game/game_types.h"
#include "game/routine_method.h"
#include "game/tutorial/objective_manager.h"
#include "platform/meta/meta.h"

namespace cb::game {

void RegisterTutorialTypes() {
  // The names are plain strings that the compiler does not tie to the members, so renaming a
  // member leaves its registered name unchanged until it is edited here.
  meta::Type<ObjectiveManager>()
      .Static("instance", &ObjectiveManager::instance)
      .Field("currentObjectiveIndex", &ObjectiveManager::currentObjectiveIndex)
      .Field("objectivePositions", &ObjectiveManager::objectivePositions)
      .Field("cameras", &ObjectiveManager::cameras)
      .Field("objectiveTexts", &ObjectiveManager::objectiveTexts)
      .Field("objectiveText", &ObjectiveManager::objectiveText)
      .Field("cameraDelay", &ObjectiveManager::cameraDelay)
      .Field("arrow", &ObjectiveManager::arrow)
      .Field("canShowTutorial", &ObjectiveManager::canShowTutorial)
      .Field("buyAreaObjective", &ObjectiveManager::buyAreaObjective)
      .Field("checkUnlock", &ObjectiveManager::checkUnlock)
      .Method<&ObjectiveManager::CallCameraFunc>("CallCameraFunc")
      .Method<&RoutineMethod<&ObjectiveManager::ActiveCamera>::Start>("ActiveCamera")
      .Method<&RoutineMethod<&ObjectiveManager::TutorialActive>::Start>("TutorialActive")
      .Method<&ObjectiveManager::DelayCall>("DelayCall");
}

}  // namespace cb::game
