/*
 * Moves stones from the level onto a carrier's stack and from there into the grinder. Pick starts
 * the hop and its landing callback lists the stone in stoneStack; Unload works through that list
 * from the back, and SendIntoGrinder starts each stone's last move, whose callback takes it off
 * the list. Objects may vanish while a routine waits or a tween runs, so references are tested
 * again afterwards.
 */
#include "game/stone_carry.h"

#include <algorithm>
#include <vector>

#include "game/assistants/stone_collect_asst.h"
#include "game/economy/stone_grinder.h"
#include "game/inmates/npc_manager.h"
#include "game/player/stack_controller.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

void Erase(std::vector<Ref<GameObject>>& list, const GameObject& stone) {
  std::erase_if(list, [&](const Ref<GameObject>& entry) { return entry.Get() == &stone; });
}

}  // namespace

template <class C>
Routine StoneCarry<C>::Pick(C& self, Ref<GameObject> other) {
  GameObject* stone = other.Get();
  if (stone == nullptr) co_return;
  self.StoneTouched();
  Tweens::Kill(*stone);
  // Parented before the hop starts, because currentPosition is a point in the carrier's local
  // space.
  stone->SetParent(&self.gameObject(), true);
  // The callback dies with the stone, the tween's target, and the stone with its carrier.
  Tweens::LocalJump(*stone, self.currentPosition, C::kStoneTimes.power, 1, C::kStoneTimes.pick)
      .OnComplete([carrier = Ref<C>(&self), stone] {
        if (NpcManager* npcs = NpcManager::instance) Erase(npcs->stones, *stone);
        C* c = carrier.Get();
        if (c == nullptr) return;
        c->StoneLanded(*stone);
        c->stoneStack.emplace_back(stone);
        c->CheckAnimation();
      });
  self.currentPosition += self.stoneThreshold;  // at once: a stone touched meanwhile goes higher
}

template <class C>
bool StoneCarry<C>::GoesOn(C& self) {
  // Entries of destroyed stones go first, so that a non-empty list has a live stone at its back
  // for Unload.
  std::erase_if(self.stoneStack, [](const Ref<GameObject>& stone) { return !stone; });
  return self.Dropping() && !self.stoneStack.empty();
}

template <class C>
Routine StoneCarry<C>::Unload(C& self, Ref<StoneGrinder> grinder) {
  // This exit skips Unloaded(), whereas a null grinder only skips the loop and still reaches it.
  if (grinder && (!grinder->startPos || !grinder->endPos)) {
    Logf("{}: a StoneGrinder without startPos or endPos takes no stone",
         grinder->gameObject().path());
    co_return;
  }
  while (grinder && grinder->startPos && GoesOn(self)) {
    self.StoneLeaving();
    // The stone is read, not popped: it leaves stoneStack in the arrival callback, so the next
    // pass finds a different stone here only if the `into` move ends before the `next` wait does.
    Ref<GameObject> stone = self.stoneStack.back();
    Log("Stone Calling");
    stone->SetParent(nullptr, true);
    Tweens::Jump(*stone, grinder->startPos->position(), C::kStoneTimes.power, 1,
                 C::kStoneTimes.mouth);
    co_await Wait(C::kStoneTimes.mouth);
    if (stone && grinder && grinder->endPos) SendIntoGrinder(self, *stone, *grinder);
    // Takes back the step that Pick added, even if this stone vanished during the wait.
    self.currentPosition -= self.stoneThreshold;
    co_await Wait(C::kStoneTimes.next);
  }
  self.Unloaded();
}

// The stone's last move; a stone destroyed meanwhile (its tween with it) makes no note. It has
// left the carrier, so it arrives even if the carrier is gone by then.
template <class C>
void StoneCarry<C>::SendIntoGrinder(C& self, GameObject& stone, StoneGrinder& grinder) {
  Tweens::Move(stone, grinder.endPos->position(), C::kStoneTimes.into)
      .OnComplete([carrier = Ref<C>(&self), machine = Ref<StoneGrinder>(&grinder), &stone] {
        StoneGrinder* into = machine.Get();
        if (into != nullptr) C::StoneArrived(*into);
        stone.world().Destroy(stone);
        if (C* c = carrier.Get()) Erase(c->stoneStack, stone);
        if (into != nullptr) into->CashGen();
      });
}

// The template bodies live in this source file, so each carrier type needs its own line here;
// without it the program does not link.
template struct StoneCarry<StackController>;
template struct StoneCarry<StoneCollectAsst>;

}  // namespace cb::game
