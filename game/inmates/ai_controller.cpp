// The worker inmate's lifecycle, its zone table, the queue, the gate fee and the rest spot. The
// sleep and the work period are in ai_routines.cpp.
#include "game/inmates/ai_controller.h"

#include <array>
#include <string>

#include <glm/glm.hpp>

#include "game/economy/collect_anim.h"
#include "game/inmates/check_queue_id.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/work_trigger.h"
#include "game/show.h"
#include "game/state/prefs.h"
#include "game/state/ui_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/renderer.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {

void AiController::Start() {
  navAgent = GetComponent<NavAgent>();
  animator = GetComponent<Animator>();
  rb = GetComponent<RigidBody>();
  if (NavAgent* agent = navAgent.Get())
    agent->speed = speed;
  else
    Logf("{}: an inmate without a NavAgent stays where it is", gameObject().path());
  if (isnew) UpdateQueue();
}

void AiController::Update() {
  const NavAgent* agent = navAgent.Get();
  const bool walking = agent != nullptr && glm::length(agent->velocity()) > kWalkingSpeed;
  SetAnim("Walk", walking);
}

void AiController::UpdateQueue() {
  const NpcManager* npcs = NpcManager::instance;
  NavAgent* agent = navAgent.Get();
  if (npcs == nullptr || agent == nullptr || npcs->queuePositions.empty()) return;
  const auto count = static_cast<int32_t>(npcs->queuePositions.size());
  // Numbers count up past the spots; the walk wraps, the zone check does not.
  const int32_t index = ((currentQueueIndex % count) + count) % count;
  if (const Transform* spot = npcs->queuePositions[static_cast<size_t>(index)].Get())
    agent->SetDestination(spot->position());
}

// --- zones ---

const AiController::ZoneRoute* AiController::RouteFor(std::string_view tag) {
  static constexpr std::array<ZoneRoute, 5> kRoutes{{
      {"Lay", &AiController::EnterLay},
      {"Worktrigger", &AiController::EnterWorkSpot},
      {"RestTrigger", &AiController::EnterRestSpot},
      {"QueueTrigger", &AiController::EnterQueue},
      {"Gate", &AiController::EnterGate},
  }};
  for (const ZoneRoute& route : kRoutes)
    if (route.tag == tag) return &route;
  return nullptr;
}

void AiController::OnTriggerEnter(Collider& other) {
  GameObject& zone = other.gameObject();
  if (const ZoneRoute* route = RouteFor(zone.tag())) (this->*route->onEnter)(zone);
}

void AiController::EnterWorkSpot(GameObject& zone) {
  // On its way into a cell (canLay) it is jailed already: a lagging follower is carried in on a
  // straight line, and a work spot it crosses would set it working while the cell lists it.
  if (state != State::FOLLOWING || gotHit || canLay) return;
  workQueueArea = &zone;
  state = State::Working;
  StartRoutine(*this, WorkRoutine(Ref<GameObject>(&zone)));
}

void AiController::EnterRestSpot(GameObject& zone) {
  if (state != State::Working) return;
  const WorkTrigger* spot = zone.GetComponent<WorkTrigger>();
  if (spot != nullptr && spot->serial == assignedRestBlock) RestArea();
}

void AiController::EnterQueue(GameObject& zone) {
  const CheckQueueId* spot = zone.GetComponent<CheckQueueId>();
  if (spot != nullptr && spot->id == assignedQueue) reached = true;
}

void AiController::EnterGate(GameObject& /*zone*/) {
  if (giveMoney) PayAtGate();
}

void AiController::PayAtGate() {
  giveMoney = false;
  SavePrefInt(*this, gameObject().name() + "GiveCash", 1);
  if (CollectAnim* fx = CollectAnim::instance)
    for (int i = 0; i < kGateCollectAnims; ++i) fx->ShowAnim();
  UiManager* hud = UiManager::instance;
  if (hud == nullptr) return;
  // A cash tween of the HUD's: overlapping fees and other gains all count, and the balance is
  // stored when it completes. It goes on if the inmate is removed.
  hud->TweenCash(kGateFee, kGateFeeSeconds);
}

// --- the rest spot ---

void AiController::RestArea() {
  SetPrisonTrigger(true);
  if (NpcManager* npcs = NpcManager::instance) {
    if (isCoalWorker)
      --npcs->currentWorkingCoal;
    else if (isGreenGemWorker)
      --npcs->currentWorkingGreenGem;
  }
  SetAnim("Run", false);
  SetAnim("Resting", true);
  Show(sleepParticles, true);
  Show(pickAxe, false);
  readyToWork = false;
  gotHit = false;
  isCoalWorker = false;
  isGreenGemWorker = false;
  isBlueGemWorker = false;
  state = State::Resting;
  Log("Taking Rest");
}

// --- small helpers ---

float AiController::BarFill() const {
  const Image* bar = fillBar.Get();
  return bar != nullptr ? bar->fillAmount : barFill_;
}

void AiController::SetBarFill(float fill) {
  barFill_ = fill;
  if (Image* bar = fillBar.Get()) bar->fillAmount = fill;
}

void AiController::ShowBar(bool shown) {
  if (Image* bar = fillBar.Get()) bar->gameObject().SetActive(shown);
}

void AiController::SetAnim(std::string_view name, bool value) {
  if (Animator* a = animator.Get()) a->SetBool(name, value);
}

void AiController::ChangeClothes() {
  Show(smokeParticles, true);
  Tweens::Rotate(gameObject(), glm::vec3(0.0f, 360.0f, 0.0f), kDressSpinSeconds,
                 RotateMode::Beyond360)
      .SetRelative()
      .SetEase(Ease::OutQuad);
  Show(cap, true);
  if (Renderer* body = character.Get()) body->material = orange;
}

void AiController::SetPrisonTrigger(bool enabled) {
  if (Collider* zone = prisonTrigger.Get()) zone->SetEnabled(enabled);
}

}  // namespace cb::game
