/*
 * Registers the inmate components with the meta system, tying each C++ member to a text name.
 * RegisterInmatesTypes is the entry point and runs one helper per group of types. Member pointers
 * are checked by the compiler but the strings are not, so renaming a member leaves its old text
 * name in force until the string is changed too. Calls made by name, such as the Invoke of
 * CheckStatus in cell_info.cpp, depend on these strings. The platform headers supply the full
 * types that ai_controller.h only forward-declares for its Ref fields.
 */
#include "game/game_types.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/can_trigger.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/check_queue_id.h"
#include "game/inmates/lone_inmate_hint.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "game/inmates/work_trigger.h"
#include "game/routine_method.h"
#include "platform/anim/animator.h"
#include "platform/meta/meta.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/renderer.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {
namespace {

// The inmates and cells read this manager through its static instance: RestRoutine takes sleepTime
// and StartDrain takes workStamina as tween lengths in seconds, and RestoreInmate copies
// prisonerTemplate.
void RegisterNpcManager() {
  // `instance` goes through Static because it belongs to the class and not to one object. Seven
  // values, from stoneCrushSpeed to stoneCollectAsst, each have a partner ending in Count, so a
  // new one of this kind needs both fields listed. Method names follow no single pattern:
  // UpgradestoneCrushSpeed has a small s, and HirePrisonerAsst stands beside the field prisonAsst.
  // Copy them exactly when calling by name.
  meta::Type<NpcManager>()
      .Static("instance", &NpcManager::instance)
      .Field("prisonerTemplate", &NpcManager::prisonerTemplate)
      .Field("busTemplate", &NpcManager::busTemplate)
      .Field("fightCamera", &NpcManager::fightCamera)
      .Field("spawnPosition", &NpcManager::spawnPosition)
      .Field("busSpawnPos", &NpcManager::busSpawnPos)
      .Field("dropPositions", &NpcManager::dropPositions)
      .Field("queuePositions", &NpcManager::queuePositions)
      .Field("currentQueueIndex", &NpcManager::currentQueueIndex)
      .Field("canSpawn", &NpcManager::canSpawn)
      .Field("spawnQuantity", &NpcManager::spawnQuantity)
      .Field("workQueueCoal", &NpcManager::workQueueCoal)
      .Field("workQueueGreenGem", &NpcManager::workQueueGreenGem)
      .Field("restCoalRestQueue", &NpcManager::restCoalRestQueue)
      .Field("restGreenGemQueue", &NpcManager::restGreenGemQueue)
      .Field("currentWorkCoalQueueIndex", &NpcManager::currentWorkCoalQueueIndex)
      .Field("currentWorkGreenGemQueueIndex", &NpcManager::currentWorkGreenGemQueueIndex)
      .Field("currentWorkingCoal", &NpcManager::currentWorkingCoal)
      .Field("currentWorkingGreenGem", &NpcManager::currentWorkingGreenGem)
      .Field("workingLimitCoal", &NpcManager::workingLimitCoal)
      .Field("workingLimitGreenGem", &NpcManager::workingLimitGreenGem)
      .Field("prisoners", &NpcManager::prisoners)
      .Field("fightingPrisoners", &NpcManager::fightingPrisoners)
      .Field("stones", &NpcManager::stones)
      .Field("bus", &NpcManager::bus)
      .Field("canPlayerCheck", &NpcManager::canPlayerCheck)
      .Field("changeCameraOnce", &NpcManager::changeCameraOnce)
      .Field("upgradeButtons", &NpcManager::upgradeButtons)
      .Field("stoneCrushSpeed", &NpcManager::stoneCrushSpeed)
      .Field("sleepTime", &NpcManager::sleepTime)
      .Field("workStamina", &NpcManager::workStamina)
      .Field("playerSpeed", &NpcManager::playerSpeed)
      .Field("prisonAsst", &NpcManager::prisonAsst)
      .Field("fightAsst", &NpcManager::fightAsst)
      .Field("stoneCollectAsst", &NpcManager::stoneCollectAsst)
      .Field("stoneCrushSpeedCount", &NpcManager::stoneCrushSpeedCount)
      .Field("sleepTimeCount", &NpcManager::sleepTimeCount)
      .Field("workStaminaCount", &NpcManager::workStaminaCount)
      .Field("playerSpeedCount", &NpcManager::playerSpeedCount)
      .Field("prisonAsstCount", &NpcManager::prisonAsstCount)
      .Field("fightAsstCount", &NpcManager::fightAsstCount)
      .Field("stoneCollectAsstCount", &NpcManager::stoneCollectAsstCount)
      .Field("cameras", &NpcManager::cameras)
      .Field("upgradeTexts", &NpcManager::upgradeTexts)
      .Field("buyPriceText", &NpcManager::buyPriceText)
      .Field("pricePrefix", &NpcManager::pricePrefix)
      .Field("buyPrice", &NpcManager::buyPrice)
      .Method<&NpcManager::SpawnBus>("SpawnBus")
      .Method<&RoutineMethod<&NpcManager::SpawnPrisoner>::Start>("SpawnPrisoner")
      .Method<&NpcManager::CheckUpgrades>("CheckUpgrades")
      .Method<&NpcManager::UpgradePrices>("UpgradePrices")
      .Method<&NpcManager::UpgradeSleepTime>("UpgradeSleepTime")
      .Method<&NpcManager::UpgradeWorkStamina>("UpgradeWorkStamina")
      .Method<&NpcManager::UpgradePlayerSpeed>("UpgradePlayerSpeed")
      .Method<&NpcManager::UpgradestoneCrushSpeed>("UpgradestoneCrushSpeed")
      .Method<&NpcManager::HirePrisonerAsst>("HirePrisonerAsst")
      .Method<&NpcManager::HireFightAsst>("HireFightAsst")
      .Method<&NpcManager::HireStoneCollectAsst>("HireStoneCollectAsst")
      .Method<&RoutineMethod<&NpcManager::ActivateCamera>::Start>("ActivateCamera");
}

// Covers the public data of the inmate. The private barFill_ and barTween_ are left out: they
// belong to the running sleep or work period, and both routines set the fill afresh when they
// begin.
void RegisterAiController() {
  using S = AiController::State;
  // The enum is stored as int32, so the numbers in ai_controller.h carry the meaning: a stored 2
  // is Resting and a stored 3 is Working. Inserting a state in the middle would shift the values
  // after it; add new ones at the end.
  meta::Enum<S>("AiController.State", {{"IDLE", S::IDLE},
                                       {"FOLLOWING", S::FOLLOWING},
                                       {"Resting", S::Resting},
                                       {"Working", S::Working}});
  // RestRoutine and WorkRoutine return a Routine, a coroutine that has to be started, as EnterLay
  // and EnterWorkSpot do with StartRoutine. They are therefore registered through RoutineMethod's
  // Start, while the void methods are passed directly. GenerateDebris has to stay listed under
  // this name because the working clip's events call it. ChangeClothes is public but not
  // registered, so it is reached from C++ only. StoneTemplate keeps its capital letter, unlike the
  // other field names here.
  meta::Type<AiController>()
      .Field("speed", &AiController::speed)
      .Field("currentQueueIndex", &AiController::currentQueueIndex)
      .Field("currentWorkQueueIndex", &AiController::currentWorkQueueIndex)
      .Field("orange", &AiController::orange)
      .Field("character", &AiController::character)
      .Field("cap", &AiController::cap)
      .Field("smokeParticles", &AiController::smokeParticles)
      .Field("pickAxe", &AiController::pickAxe)
      .Field("rb", &AiController::rb)
      .Field("animator", &AiController::animator)
      .Field("navAgent", &AiController::navAgent)
      .Field("clothesChanged", &AiController::clothesChanged)
      .Field("canLay", &AiController::canLay)
      .Field("readyToWork", &AiController::readyToWork)
      .Field("gotHit", &AiController::gotHit)
      .Field("giveMoney", &AiController::giveMoney)
      .Field("reached", &AiController::reached)
      .Field("isnew", &AiController::isnew)
      .Field("isCoalWorker", &AiController::isCoalWorker)
      .Field("isGreenGemWorker", &AiController::isGreenGemWorker)
      .Field("isBlueGemWorker", &AiController::isBlueGemWorker)
      .Field("assignedCell", &AiController::assignedCell)
      .Field("assignedQueue", &AiController::assignedQueue)
      .Field("assignedRestBlock", &AiController::assignedRestBlock)
      .Field("fillBar", &AiController::fillBar)
      .Field("state", &AiController::state)
      .Field("StoneTemplate", &AiController::StoneTemplate)
      .Field("greenStone", &AiController::greenStone)
      .Field("blueStone", &AiController::blueStone)
      .Field("generationSpeed", &AiController::generationSpeed)
      .Field("currentStone", &AiController::currentStone)
      .Field("workQueueArea", &AiController::workQueueArea)
      .Field("sleepParticles", &AiController::sleepParticles)
      .Field("debrisParticles", &AiController::debrisParticles)
      .Field("debrisPos", &AiController::debrisPos)
      .Field("cellDest", &AiController::cellDest)
      .Field("myCurrentCell", &AiController::myCurrentCell)
      .Field("prisonTrigger", &AiController::prisonTrigger)
      .Field("canGoToPrison", &AiController::canGoToPrison)
      .Method<&AiController::UpdateQueue>("UpdateQueue")
      .Method<&AiController::GoToSleep>("GoToSleep")
      .Method<&RoutineMethod<&AiController::RestRoutine>::Start>("RestRoutine")
      .Method<&RoutineMethod<&AiController::WorkRoutine>::Start>("WorkRoutine")
      .Method<&AiController::RestArea>("RestArea")
      .Method<&AiController::GenerateDebris>("GenerateDebris");
}

// The field checkTimer and the method CheckTimer differ only in the case of their first letter, so
// a lookup by name must keep the case. Countdown, CheckTimer and Fight go through RoutineMethod
// like the inmate's two routines.
void RegisterNpcPrisoner() {
  meta::Type<NpcPrisoner>()
      .Field("animator", &NpcPrisoner::animator)
      .Field("rb", &NpcPrisoner::rb)
      .Field("navAgent", &NpcPrisoner::navAgent)
      .Field("moveSpeed", &NpcPrisoner::moveSpeed)
      .Field("barBell", &NpcPrisoner::barBell)
      .Field("dummyBarBell", &NpcPrisoner::dummyBarBell)
      .Field("lunchAreaPos", &NpcPrisoner::lunchAreaPos)
      .Field("gymArea", &NpcPrisoner::gymArea)
      .Field("lunchArea", &NpcPrisoner::lunchArea)
      .Field("fightArea", &NpcPrisoner::fightArea)
      .Field("canGym", &NpcPrisoner::canGym)
      .Field("canSit", &NpcPrisoner::canSit)
      .Field("canFight", &NpcPrisoner::canFight)
      .Field("checkTimer", &NpcPrisoner::checkTimer)
      .Field("canBeHit", &NpcPrisoner::canBeHit)
      .Field("punchParticles", &NpcPrisoner::punchParticles)
      .Field("timer", &NpcPrisoner::timer)
      .Method<&NpcPrisoner::GoToDestination>("GoToDestination")
      .Method<&NpcPrisoner::GoToExercise>("GoToExercise")
      .Method<&NpcPrisoner::GoToTable>("GoToTable")
      .Method<&RoutineMethod<&NpcPrisoner::Countdown>::Start>("Countdown")
      .Method<&RoutineMethod<&NpcPrisoner::CheckTimer>::Start>("CheckTimer")
      .Method<&RoutineMethod<&NpcPrisoner::Fight>::Start>("Fight")
      .Method<&NpcPrisoner::PunchFunc>("PunchFunc");
}

// Groups the small components the inmates meet in zones with the cell itself. Apart from
// CellInfo's CheckStatus, these registrations list fields only.
void RegisterMarkers() {
  // CheckStatus must stay registered here: CellInfo::Start asks for it by this string, and without
  // the entry a bought cell would not get its inmates back. FirstChildDoor is called directly from
  // CloseCell and needs no entry.
  meta::Type<CellInfo>()
      .Field("current", &CellInfo::current)
      .Field("capacity", &CellInfo::capacity)
      .Field("cellNum", &CellInfo::cellNum)
      .Field("isFull", &CellInfo::isFull)
      .Field("maxText", &CellInfo::maxText)
      .Field("prisoner", &CellInfo::prisoner)
      .Field("layingPos", &CellInfo::layingPos)
      .Field("readyPos", &CellInfo::readyPos)
      .Field("layTrigger", &CellInfo::layTrigger)
      .Field("door", &CellInfo::door)
      .Field("canOpen", &CellInfo::canOpen)
      .Field("counter", &CellInfo::counter)
      .Method<&CellInfo::CheckStatus>("CheckStatus");

  using T = WorkTrigger::Type;
  // WorkRoutine tests for COAL alone, so GREEN_GEM and BLUE_GEM both lead to the green-gem
  // counters and rest spots. A further kind added here would be treated as green gem too until
  // that test changes.
  meta::Enum<T>("WorkTrigger.Type",
                {{"COAL", T::COAL}, {"GREEN_GEM", T::GREEN_GEM}, {"BLUE_GEM", T::BLUE_GEM}});
  // `type` is read at work spots and `serial` at rest zones. An inmate with assignedRestBlock 2
  // runs past a zone with serial 1 and rests in the one with serial 2.
  meta::Type<WorkTrigger>().Field("type", &WorkTrigger::type).Field("serial", &WorkTrigger::serial);

  // EnterQueue compares this id with assignedQueue for equality, without wrapping either number.
  meta::Type<CheckQueueId>().Field("id", &CheckQueueId::id);
  meta::Type<CanTrigger>().Field("canTrigger", &CanTrigger::canTrigger);
  meta::Type<LoneInmateHint>()
      .Field("hint", &LoneInmateHint::hint)
      .Field("hintText", &LoneInmateHint::hintText)
      .Field("text", &LoneInmateHint::text)
      .Field("markerName", &LoneInmateHint::markerName)
      .Field("delay", &LoneInmateHint::delay)
      .Field("shownCell", &LoneInmateHint::shownCell);
}

}  // namespace

// A new component type in this group needs its own registration in one of these helpers. They have
// internal linkage, so this function is the only way to run them from outside.
void RegisterInmatesTypes() {
  RegisterNpcManager();
  RegisterAiController();
  RegisterNpcPrisoner();
  RegisterMarkers();
}

}  // namespace cb::game
