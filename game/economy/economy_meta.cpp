/*
 * Describes the economy components to the meta registry: each entry pairs a text name with a
 * member pointer, a static's address, a method or a small reading function. Everything happens in
 * one call of RegisterEconomyTypes, one chained expression per type, and no component object is
 * needed for it. Methods that return a Routine are entered through RoutineMethod's Start, the
 * others directly. The compiler checks the pointers but not the strings, so renaming a member does
 * not rename its entry.
 */
#include "game/economy/buy_trigger.h"
#include "game/economy/camera_look_at.h"
#include "game/economy/collect_anim.h"
#include "game/economy/fill_pay_trigger.h"
#include "game/economy/fill_unlock_object.h"
#include "game/economy/generate_script.h"
#include "game/economy/liquid_anim.h"
#include "game/economy/product_script.h"
#include "game/economy/self_destroy.h"
#include "game/economy/stone_grinder.h"
#include "game/economy/texture2d.h"
#include "game/game_types.h"
#include "game/routine_method.h"
#include "platform/fx/particle_system.h"
#include "platform/meta/meta.h"

namespace cb::game {

void RegisterEconomyTypes() {
  // price is what is still owed, not a fixed list price: FillUnlockObject lowers it at each step
  // of a payment, so a zone of 300 with 100 paid reads 200. The same class reads once to tell
  // whether the zone's own purchase has begun.
  meta::Type<BuyTrigger>()
      .Field("unlockId", &BuyTrigger::unlockId)
      .Field("price", &BuyTrigger::price)
      .Field("priceText", &BuyTrigger::priceText)
      .Field("pricePrefix", &BuyTrigger::pricePrefix)
      .Field("fillBar", &BuyTrigger::fillBar)
      .Field("once", &BuyTrigger::once)
      .Field("objectiveOnce", &BuyTrigger::objectiveOnce)
      .Method<&BuyTrigger::UnlockFunc>("UnlockFunc")
      .Method<&RoutineMethod<&BuyTrigger::UnlockRoutine>::Start>("UnlockRoutine");

  // instance is a static member, so it is entered by address through Static rather than as a
  // per-object field. The payment's private bookkeeping has no entry; progress shows in the two
  // amounts. For 100 paid into a price of 300, after 40 has moved _totalAmount reads 60 and
  // _shopAmount 260.
  meta::Type<FillUnlockObject>()
      .Static("instance", &FillUnlockObject::instance)
      .Field("_bar", &FillUnlockObject::_bar)
      .Field("_totalAmount", &FillUnlockObject::_totalAmount)
      .Field("_shopAmount", &FillUnlockObject::_shopAmount)
      .Field("_completionTime", &FillUnlockObject::_completionTime)
      .Field("_isShop", &FillUnlockObject::_isShop)
      .Field("inLoop", &FillUnlockObject::inLoop)
      .Field("once", &FillUnlockObject::once)
      .Method<&FillUnlockObject::UnlockMe>("UnlockMe")
      .Method<&FillUnlockObject::CheckUnlock>("CheckUnlock")
      .Method<&FillUnlockObject::UnlockShop>("UnlockShop")
      .Method<&FillUnlockObject::StopTweens>("StopTweens");

  // Settings only: the zone found in Start and the flag for the log line are private run-time
  // state and have no entry.
  meta::Type<FillPayTrigger>()
      .Field("isShop", &FillPayTrigger::isShop)
      .Field("secondsPer100", &FillPayTrigger::secondsPer100)
      .Field("minSeconds", &FillPayTrigger::minSeconds)
      .Field("bar", &FillPayTrigger::bar);

  // ShowAnim is entered directly because it returns at once, having started the routines itself.
  // The four Move methods are routines and go through RoutineMethod. Each handles a single icon
  // passed to it, and the two MoveToTarget ones also remove that icon when their time is up.
  // Scatter is private and is reached only through the MoveRoutine pair.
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

  // LoadMoney is the only routine here, so it alone needs the RoutineMethod wrapper; CashGen and
  // CashPicked are entered as plain methods.
  meta::Type<StoneGrinder>()
      .Field("startPos", &StoneGrinder::startPos)
      .Field("endPos", &StoneGrinder::endPos)
      .Field("SpawnPos", &StoneGrinder::SpawnPos)
      .Field("money", &StoneGrinder::money)
      .Field("positions", &StoneGrinder::positions)
      .Field("currentPos", &StoneGrinder::currentPos)
      .Field("cashObjects", &StoneGrinder::cashObjects)
      .Field("shakeObject", &StoneGrinder::shakeObject)
      .Field("cashValue", &StoneGrinder::cashValue)
      .Field("totalCash", &StoneGrinder::totalCash)
      .Field("totalCashGenerated", &StoneGrinder::totalCashGenerated)
      .Field("layerHeight", &StoneGrinder::layerHeight)
      .Field("collectParticles", &StoneGrinder::collectParticles)
      .Method<&StoneGrinder::CashGen>("CashGen")
      .Method<&RoutineMethod<&StoneGrinder::LoadMoney>::Start>("LoadMoney")
      .Method<&StoneGrinder::CashPicked>("CashPicked");

  meta::Type<SelfDestroy>().Field("timer", &SelfDestroy::timer);

  // The type has no settings of its own, so it is entered without any field; its rotation comes
  // from the view camera each frame.
  meta::Type<CameraLookAt>();

  // A frame's pixels stay out of dumps; its size says what was cut.
  meta::Struct<Texture2D>("Texture2D")
      .Property("width", [](const Texture2D& t) { return t.width; })
      .Property("height", [](const Texture2D& t) { return t.height; });
  // Fields only; no method of this type is entered by name.
  meta::Type<LiquidAnim>()
      .Field("_animationTexture", &LiquidAnim::_animationTexture)
      .Field("AnimTileX", &LiquidAnim::AnimTileX)
      .Field("AnimTileY", &LiquidAnim::AnimTileY)
      .Field("animSpeedFPS", &LiquidAnim::animSpeedFPS)
      .Field("framesCount", &LiquidAnim::framesCount)
      .Field("textureSize", &LiquidAnim::textureSize)
      .Field("scrollSpeed", &LiquidAnim::scrollSpeed)
      .Field("_startTime", &LiquidAnim::_startTime)
      .Field("currentOffset", &LiquidAnim::currentOffset)
      .Field("mainTextureScale", &LiquidAnim::mainTextureScale)
      .Field("mainTextureOffset", &LiquidAnim::mainTextureOffset)
      .Field("mainTextureFrame", &LiquidAnim::mainTextureFrame);

  // gen is a Property because its value is worked out on each read instead of being bound to a
  // member. The function takes a const object, so reading it cannot start or stop the loop.
  meta::Type<GenerateScript>()
      .Field("productTemplate", &GenerateScript::productTemplate)
      .Field("isFull", &GenerateScript::isFull)
      .Field("positions", &GenerateScript::positions)
      .Field("generationSpeed", &GenerateScript::generationSpeed)
      .Field("myObjects", &GenerateScript::myObjects)
      // The loop's handle reads as whether the loop runs.
      .Property("gen", [](const GenerateScript& g) { return g.gen.handle.IsRunning(); })
      .Method<&GenerateScript::GenerateProduct>("GenerateProduct")
      .Method<&RoutineMethod<&GenerateScript::GenerationRot>::Start>("GenerationRot");

  meta::Type<ProductScript>()
      .Field("childProduct", &ProductScript::childProduct)
      .Method<&ProductScript::MoveToDestination>("MoveToDestination");
}

}  // namespace cb::game
