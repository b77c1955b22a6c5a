// The guard's reactions to the zones it walks into: a table from tag to handler, then one small
// handler per tag.
#include <array>

#include "game/assistants/prison_assistant.h"
#include "game/economy/buy_trigger.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/can_trigger.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_manager.h"
#include "game/player/player_controller.h"
#include "game/state/ui_manager.h"
#include "game/state/unlockable.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/tween/preset_tween.h"

namespace cb::game {
namespace {

constexpr float kBusObjectiveDelay = 4.0f;  // seconds after the bus call

// The door's inmate at `current` has slept and may be taken out.
bool ReadyAtDoor(const CellInfo& cell) {
  // The sign is tested before the cast, because a negative index would turn into a huge size_t. An
  // empty cell fails here too: with current 0 and no entries, 0 >= 0 holds.
  if (cell.current < 0 || static_cast<size_t>(cell.current) >= cell.prisoner.size()) return false;
  const AiController* ai = cell.prisoner[static_cast<size_t>(cell.current)].Get();
  return ai != nullptr && ai->readyToWork;
}

}  // namespace

const PlayerController::ZoneRoute* PlayerController::RouteFor(std::string_view tag) {
  // Tags are compared whole, and the two stone tags share one handler. The array is static, so the
  // returned pointer stays valid after the call.
  static constexpr std::array<ZoneRoute, 8> kRoutes{{
      {"Gate", &PlayerController::EnterGate, nullptr},
      {"PrisonDoor", &PlayerController::EnterPrisonDoor, nullptr},
      {"WorkArea", &PlayerController::EnterWorkArea, nullptr},
      {"WorkArea2", &PlayerController::EnterWorkArea2, nullptr},
      {"BuyArea", &PlayerController::EnterBuyArea, nullptr},
      {"BuyStoneMachine", &PlayerController::EnterBuyStoneZone, nullptr},
      {"BuyStoneArea", &PlayerController::EnterBuyStoneZone, nullptr},
      {"Manager", &PlayerController::EnterManager, &PlayerController::ExitManager},
  }};
  for (const ZoneRoute& route : kRoutes)
    if (route.tag == tag) return &route;
  return nullptr;
}

// Entering and leaving share this lookup, and a null handler means that side is ignored. An
// unknown tag passes silently, because the same zone events also reach StackController, which has
// tags of its own.
void PlayerController::DispatchZone(Collider& other, bool entering) {
  GameObject& zone = other.gameObject();
  const ZoneRoute* route = RouteFor(zone.tag());
  if (route == nullptr) return;
  const ZoneHandler handler = entering ? route->onEnter : route->onExit;
  if (handler != nullptr) (this->*handler)(zone);
}

void PlayerController::EnterGate(GameObject& /*zone*/) {
  NpcManager* npcs = NpcManager::instance;
  // Both flags must allow it, the guard's own canSpawn and the manager's. The guard's is cleared
  // below, so another walk through the gate calls no second bus until something sets it again.
  if (!canSpawn || npcs == nullptr || !npcs->canSpawn) return;
  Invoke(*this, "CallFunc", kBusObjectiveDelay);
  npcs->SpawnBus();
  canSpawn = false;
}

void PlayerController::EnterPrisonDoor(GameObject& zone) {
  CellInfo* cell = zone.GetComponentInParent<CellInfo>();
  if (cell == nullptr) {
    Logf("{}: a PrisonDoor zone outside a cell (no CellInfo on it or its parents)", zone.path());
    return;
  }
  const NpcManager* npcs = NpcManager::instance;
  const bool followed = npcs != nullptr && !npcs->prisoners.empty();
  // A full cell is handled as if nobody followed, so its ready inmates come out.
  if (followed && cell->prisoner.size() <= 1) {
    LetFollowersIn(*cell);
    return;
  }
  // Reached with no followers or with two or more entries in the cell. With one ready inmate
  // inside and followers behind the guard, the branch above returns first, so that inmate stays
  // in.
  if (ReadyAtDoor(*cell)) StartRoutine(*this, DoorRoutine(cell));
}

// Relies on EnterPrisonDoor having found a manager with a non-empty list, since the instance is
// dereferenced here without a test. The door opens even when nobody is jailed afterwards.
void PlayerController::LetFollowersIn(CellInfo& cell) {
  if (cell.canOpen) {
    // Cleared first, so the door is opened, or its absence logged, just once for as long as
    // canOpen stays false.
    cell.canOpen = false;
    if (auto* door = cell.gameObject().GetComponentInChildren<PresetTween>())
      door->Restart("Open");
    else
      Logf("{}: no door to open (a PresetTween on the cell or below it)", cell.gameObject().path());
  }
  // Only the last follower's clothes are looked at; a dead entry is looked past.
  const std::vector<Ref<AiController>>& followers = NpcManager::instance->prisoners;
  // With followers A, B and a dead entry, B decides: if B may not go to prison, A is not asked.
  // The return right after JailFunc means the iterator is not used again, whatever that call does
  // to the list.
  for (auto it = followers.rbegin(); it != followers.rend(); ++it) {
    if (const AiController* last = it->Get()) {
      if (last->canGoToPrison) JailFunc(&cell);
      return;
    }
  }
}

void PlayerController::EnterWorkArea(GameObject& /*zone*/) {
  // The new state also ends a take at a rack, whose loop runs only while the state is STACKING.
  playerState = PLAYERSTATE::SENDING_FOR_WORK;
  StartRoutine(*this, SendToWork());
}

void PlayerController::EnterWorkArea2(GameObject& /*zone*/) {
  playerState = PLAYERSTATE::SENDING_FOR_WORK;
  StartRoutine(*this, SendToWork2());
}

BuyTrigger* PlayerController::BuyTriggerOf(GameObject& zone) const {
  BuyTrigger* trigger = zone.GetComponent<BuyTrigger>();
  if (trigger == nullptr) Logf("{}: a {} zone without a BuyTrigger", zone.path(), zone.tag());
  return trigger;
}

// The cash must exceed the price: with a price of 100, 100 is refused and 101 passes. Without a
// UiManager nothing can be bought.
bool PlayerController::CanAfford(const BuyTrigger& trigger) const {
  return UiManager::instance != nullptr && UiManager::instance->cashAmount > trigger.price;
}

void PlayerController::EnterBuyArea(GameObject& zone) {
  BuyTrigger* trigger = BuyTriggerOf(zone);
  if (trigger == nullptr) return;
  if (!CanAfford(*trigger)) {
    StartRoutine(*this, NoMoneyPanel());
    return;
  }
  AskAssistantToReceive();
  StartPurchase(zone, *trigger);
}

void PlayerController::EnterBuyStoneZone(GameObject& zone) {
  BuyTrigger* trigger = BuyTriggerOf(zone);
  if (trigger != nullptr && CanAfford(*trigger)) StartPurchase(zone, *trigger);
}

void PlayerController::AskAssistantToReceive() {
  PrisonAssistant* assistant = pa.Get();
  if (assistant == nullptr || !assistant->isActiveAndEnabled()) return;
  assistant->newlyArrived = true;
  StartRoutine(*assistant, assistant->CheckPrisoners());
}

void PlayerController::StartPurchase(GameObject& zone, BuyTrigger& trigger) {
  playerState = PLAYERSTATE::DROPPING;
  StartRoutine(*this, CashRoutine(Ref<Transform>(&zone.transform())));
  trigger.UnlockFunc();
  // The holder group's flag is written now, before the purchase completes.
  const GameObject* holder = zone.parent();
  // The holder is the zone's direct parent, while the Unlockable may sit higher up. The pref is
  // named after the holder, so renaming that object in the scene changes the key.
  Unlockable* unlockable = zone.GetComponentInParent<Unlockable>();
  if (holder != nullptr && unlockable != nullptr)
    unlockable->SetPref(holder->name(), 1);
  else
    Logf("{}: a buy zone outside an Unlockable group; the purchase is not remembered", zone.path());
}

void PlayerController::EnterManager(GameObject& zone) {
  CanTrigger* rearm = zone.GetComponent<CanTrigger>();
  if (rearm == nullptr) Logf("{}: a Manager zone without a CanTrigger", zone.path());
  if (rearm == nullptr || !rearm->canTrigger) return;
  // Stays false until ExitManager sets it, so the panel opens once per visit. It is cleared before
  // the panel is looked up, so a missing panel does not leave it armed.
  rearm->canTrigger = false;
  GameObject* panel =
      UiManager::instance != nullptr ? UiManager::instance->upgradePanel.Get() : nullptr;
  if (panel == nullptr) return;
  panel->SetActive(true);
  if (auto* tweens = panel->GetComponent<PresetTween>()) tweens->Restart("ScaleUp");
}

void PlayerController::ExitManager(GameObject& zone) {
  if (CanTrigger* rearm = zone.GetComponent<CanTrigger>()) rearm->canTrigger = true;
  if (UiManager::instance != nullptr) UiManager::instance->ClosePanelRoutine();
}

}  // namespace cb::game
