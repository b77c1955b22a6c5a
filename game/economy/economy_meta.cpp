#include "game/economy/buy_trigger.h"
#include "game/economy/collect_anim.h"
#include "game/game_types.h"
#include "game/routine_method.h"
#include "platform/meta/meta.h"

namespace cb::game {

void RegisterEconomyTypes() {
  meta::Type<BuyTrigger>()
      .Field("price", &BuyTrigger::price)
      .Method<&BuyTrigger::UnlockFunc>("UnlockFunc");

  meta::Type<CollectAnim>()
      .Static("instance", &CollectAnim::instance)
      .Field("endTarget", &CollectAnim::endTarget)
      .Field("itemTemplate", &CollectAnim::itemTemplate)
      .Field("startPos", &CollectAnim::startPos)
      .Field("parentTransform", &CollectAnim::parentTransform)
      .Field("noOfItemsToGenerate", &CollectAnim::noOfItemsToGenerate)
      .Field("spawnRadius", &CollectAnim::spawnRadius)
      .Field("moveRadius", &CollectAnim::moveRadius)
      .Field("timeToAnimate", &CollectAnim::timeToAnimate)
      .Field("isCanvasCamera", &CollectAnim::isCanvasCamera)
      .Field("NoToAddInPlayerPref", &CollectAnim::NoToAddInPlayerPref)
      .Field("templatesReference", &CollectAnim::templatesReference)
      .Method<&CollectAnim::ShowAnim>("ShowAnim")
      .Method<&RoutineMethod<&CollectAnim::MoveRoutine2DCanvas>::Start>("MoveRoutine2DCanvas")
      .Method<&RoutineMethod<&CollectAnim::MoveRoutine3DCanvas>::Start>("MoveRoutine3DCanvas")
      .Method<&RoutineMethod<&CollectAnim::MoveToTarget2D>::Start>("MoveToTarget2D")
      .Method<&RoutineMethod<&CollectAnim::MoveToTarget3D>::Start>("MoveToTarget3D");
}

}  // namespace cb::game
