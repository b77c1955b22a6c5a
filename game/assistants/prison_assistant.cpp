// The prison assistant's life, its zones, the arrival check, the take at the rack and the
// hand-over of clothes. Leading the batch and jailing it are in prison_assistant_jail.cpp.
#include "game/assistants/prison_assistant.h"

#include <algorithm>

#include "game/economy/generate_script.h"
#include "game/economy/product_script.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/npc_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/scene/renderer.h"
#include "platform/tween/tween.h"

namespace cb::game {
void PrisonAssistant::Start() {
  if (NpcManager* npcs = NpcManager::instance)
    npcs->canPlayerCheck = false;
  else
    Logf("{}: a prison assistant without an NpcManager has nobody to receive", gameObject().path());
  animator = GetComponent<Animator>();
  navAgent = GetComponent<NavAgent>();
  if (NavAgent* agent = navAgent.Get())
    agent->speed = moveSpeed;
  else
    Logf("{}: a prison assistant without a NavAgent stays where it is", gameObject().path());
  newlyArrived = true;
  StartRoutine(*this, CheckPrisoners());
}

void PrisonAssistant::Update() {
  const NavAgent* agent = navAgent.Get();
  if (Animator* a = animator.Get())
    a->SetFloat("Blend", agent != nullptr ? glm::length(agent->velocity()) : 0.0f);
}

void PrisonAssistant::CheckAnimation() {
  if (Animator* a = animator.Get()) a->SetBool("Carrying", !playerStack.empty());
}

std::vector<Ref<AiController>>& PrisonAssistant::Waiting() {
  static std::vector<Ref<AiController>> none;
  NpcManager* npcs = NpcManager::instance;
  if (npcs == nullptr) {
    none.clear();
    return none;
  }
  std::erase_if(npcs->prisoners, [](const Ref<AiController>& ai) { return !ai; });
  return npcs->prisoners;
}

size_t PrisonAssistant::ClothesNeeded() {
  const std::vector<Ref<AiController>>& waiting = Waiting();
  return static_cast<size_t>(
      std::count_if(waiting.begin(), waiting.end(),
                    [](const Ref<AiController>& ai) { return !ai->clothesChanged; }));
}

bool PrisonAssistant::AtHome() const {
  return state == State::IDLE && !canDrop && !canLead && !own_.fetching;
}

void PrisonAssistant::DropDeadGoods() {
  std::erase_if(playerStack, [](const Ref<ProductScript>& item) { return !item; });
}

void PrisonAssistant::WalkTo(const Ref<Transform>& where, std::string_view what) {
  NavAgent* agent = navAgent.Get();
  const Transform* to = where.Get();
  if (to == nullptr) {
    Logf("{}: the prison assistant has no {} to walk to", gameObject().path(), what);
    return;
  }
  if (agent != nullptr) agent->SetDestination(to->position());
}

// --- zones ---

void PrisonAssistant::OnTriggerEnter(Collider& other) {
  GameObject& zone = other.gameObject();
  const std::string_view tag = zone.tag();
  if (tag == "Generator")
    EnterGenerator(zone);
  else if (tag == "PrisonerTrigger")
    EnterPrisoner(zone);
  else if (tag == "PrisonDoor")
    EnterPrisonDoor(zone);
}

void PrisonAssistant::OnTriggerStay(Collider& other) {
  GameObject& zone = other.gameObject();
  const std::string_view tag = zone.tag();
  // Sent to a rack or a cell it already stands at, no entry comes: the stay begins the work.
  if (tag == "PrisonDoor") EnterPrisonDoor(zone);
  if (tag != "Generator" && tag != "PrisonerTrigger") return;
  CheckAnimation();
  if (tag == "Generator" && own_.fetching) EnterGenerator(zone);
}

void PrisonAssistant::EnterGenerator(GameObject& zone) {
  // Only a rack it was sent to: walking past one while leading or going home takes nothing.
  if (!own_.fetching) return;
  GenerateScript* rack = zone.GetComponent<GenerateScript>();
  if (rack == nullptr) {
    Logf("{}: a Generator zone without a GenerateScript", zone.path());
    return;
  }
  own_.fetching = false;
  state = State::STACKING;
  StartRoutine(*this, StackingRoutine(rack));
}

void PrisonAssistant::EnterPrisoner(GameObject& zone) {
  AiController* ai = zone.GetComponentInParent<AiController>();
  if (ai == nullptr) {
    Logf("{}: a PrisonerTrigger zone without an inmate (no AiController on it or its parents)",
         zone.path());
    return;
  }
  DropDeadGoods();
  if (playerStack.empty() || ai->clothesChanged) return;
  ai->clothesChanged = true;
  // As the guard's hand-over does: left on, the zone would let the guard hit the inmate out of its
  // cell while it sleeps (a sleeper is Resting and not yet ready to work).
  if (Collider* own = ai->prisonTrigger.Get()) own->SetEnabled(false);
  StartRoutine(*this, DroppingRoutine(ai));
}

// --- waiting and fetching ---

Routine PrisonAssistant::CheckPrisoners() {
  while (newlyArrived) {
    // Started again by a purchase while a batch is in hand, the check waits for that batch to
    // end rather than sending the assistant off to the rack in the middle of it.
    std::vector<Ref<AiController>>& waiting = Waiting();
    if (AtHome() && !waiting.empty()) {
      reachedPrisoners = static_cast<int32_t>(std::count_if(
          waiting.begin(), waiting.end(), [](const Ref<AiController>& ai) { return ai->reached; }));
      if (static_cast<size_t>(reachedPrisoners) == waiting.size()) {
        MoveToClothes();
        newlyArrived = false;
      }
    }
    co_await NextFrame();
  }
}

void PrisonAssistant::CallCheckFunc() {
  StartRoutine(*this, CheckPrisoners());
}

void PrisonAssistant::MoveToClothes() {
  own_.fetching = true;
  WalkTo(ClothesTable, "ClothesTable");
}

void PrisonAssistant::MoveToStart() {
  WalkTo(startPos, "startPos");
}

Routine PrisonAssistant::StackingRoutine(Ref<GenerateScript> gen) {
  while (state == State::STACKING) {
    DropDeadGoods();
    // Enough for everyone still in their own clothes, counting what it carried here: off to hand
    // them out. (Waiting at the rack with enough in hand would wait for ever.)
    if (playerStack.size() >= ClothesNeeded()) {
      state = State::IDLE;
      canDrop = true;
      StartRoutine(*this, MoveToPrisoners());
      co_return;
    }
    GenerateScript* rack = gen.Get();
    if (rack == nullptr) {
      Logf("{}: the prison assistant's rack is gone", gameObject().path());
      co_return;
    }
    // An empty rack refills; the assistant cannot come back later, so it waits here.
    ProductScript* item = rack->TakeTop();
    if (item == nullptr) {
      co_await NextFrame();
      continue;
    }
    AddProduct(item);
    co_await Wait(stackingSpeed);
    co_await NextFrame();
  }
}

void PrisonAssistant::AddProduct(Ref<ProductScript> prod) {
  ProductScript* item = prod.Get();
  if (item == nullptr) return;
  playerStack.emplace_back(item);
  item->gameObject().SetParent(&gameObject(), true);
  currentPosition += threshold;
  item->MoveToDestination(currentPosition);
}

// --- the hand-over ---

AiController* PrisonAssistant::NextToDress() {
  std::vector<Ref<AiController>>& waiting = Waiting();
  if (currentPrisoner >= 0 && static_cast<size_t>(currentPrisoner) < waiting.size()) {
    AiController* next = waiting[static_cast<size_t>(currentPrisoner)].Get();
    if (!next->clothesChanged) return next;
  }
  // Inmates touched on the way are dressed out of turn, so the one at the index may be done.
  for (const Ref<AiController>& ai : waiting)
    if (!ai->clothesChanged) return ai.Get();
  return nullptr;
}

Routine PrisonAssistant::MoveToPrisoners() {
  while (canDrop) {
    NavAgent* agent = navAgent.Get();
    AiController* next = NextToDress();
    DropDeadGoods();
    if (next != nullptr && playerStack.empty()) {
      // Out of clothes with an inmate still in its own: the batch grew after the clothes were
      // counted (a purchase as the bus left lets more out), so back to the rack for the rest.
      // Waiting here would hold the whole batch at the queue for good.
      canDrop = false;
      MoveToClothes();
      co_return;
    }
    if (next != nullptr && agent != nullptr) agent->SetDestination(next->transform().position());
    co_await Wait(kFollowInterval);
  }
}

Routine PrisonAssistant::DroppingRoutine(Ref<AiController> ai) {
  DropDeadGoods();
  AiController* inmate = ai.Get();
  if (playerStack.empty() || inmate == nullptr) co_return;
  GameObject& item = playerStack.back()->gameObject();
  item.SetParent(nullptr, true);
  // The callback dies with the item, the tween's target; the assistant and the inmate may go
  // first.
  Tweens::Jump(item, inmate->transform().position(), kHandOverPower, 1, kHandOverSeconds)
      .OnComplete([self = Ref<PrisonAssistant>(this), dressed = ai, &item] {
        AiController* to = dressed.Get();
        PrisonAssistant* assistant = self.Get();
        if (assistant != nullptr && to != nullptr)
          assistant->Landed(item, *to);
        else
          item.world().Destroy(item);
      });
  playerStack.pop_back();  // at once: the pile's top goes down only when the item lands
}

void PrisonAssistant::Landed(GameObject& item, AiController& ai) {
  if (static_cast<size_t>(currentPrisoner) < Waiting().size()) {
    ++currentPrisoner;
    ++cellRefIndex;
  }
  currentPosition -= threshold;
  world().Destroy(item);
  ChangePrisoner(&ai);
}

void PrisonAssistant::ChangePrisoner(Ref<AiController> ai) {
  AiController* inmate = ai.Get();
  if (inmate == nullptr) return;
  ++droppedClothes;
  inmate->ChangeClothes();
  if (static_cast<size_t>(droppedClothes) != Waiting().size()) return;
  Log("Reached");
  canDrop = false;
  canLead = true;
  state = State::LEADING;
  droppedClothes = 0;
  // The guard's hand-over renumbers the queue from 0 for the next bus; without it numbers would
  // grow past the queue spots, whose zones then never see their inmate arrive.
  if (NpcManager* npcs = NpcManager::instance) npcs->currentQueueIndex = 0;
  StartRoutine(*this, LeadingPrisonersRoutine());
  StartRoutine(*this, MoveToPrison());
}

}  // namespace cb::game
