/*
 * Keeps a rack stocked with one coroutine. GenerateProduct starts it, CanProduce checks the setup
 * once, and the loop then alternates MakeOne with a pause until isFull is set. MakeOne and TakeTop
 * use myObjects as a stack whose size is also the next slot index. TakeTop leaves isFull alone, so
 * the loop learns of a take from the shorter list at its next poll.
 */
#include "game/economy/generate_script.h"

#include <glm/glm.hpp>

#include "game/economy/product_script.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace cb::game {

void GenerateScript::Start() {
  GenerateProduct();
}

void GenerateScript::GenerateProduct() {
  // Stopping the earlier loop first keeps a repeated call from leaving two loops that fill the
  // same rack.
  StopRoutine(gen.handle);
  gen.handle = StartRoutine(*this, GenerationRot());
}

Routine GenerateScript::GenerationRot() {
  if (!CanProduce()) co_return;
  for (;;) {
    if (isFull) {
      co_await Wait(kFullPollSeconds);
      // Once the flag is cleared, the loop goes straight to MakeOne; the generationSpeed pause
      // comes only after that item.
      if (myObjects.size() != positions.size()) isFull = false;
      continue;
    }
    if (!MakeOne()) co_return;
    co_await Wait(generationSpeed);
  }
}

bool GenerateScript::CanProduce() const {
  const GameObject* item = productTemplate.Get();
  if (positions.empty()) {
    Logf("{}: a rack without slots (GenerateScript.positions) makes nothing", gameObject().path());
    return false;
  }
  if (item == nullptr) {
    Logf("{}: a rack without a productTemplate makes nothing", gameObject().path());
    return false;
  }
  if (item->GetComponent<ProductScript>() == nullptr) {
    Logf("{}: the rack's productTemplate {} has no ProductScript; the rack makes nothing",
         gameObject().path(), item->name());
    return false;
  }
  return true;
}

bool GenerateScript::MakeOne() {
  // Takes come off the end, so with 3 items in 5 slots entries 0 to 2 are used and slot 3 is next.
  const size_t slotIndex = myObjects.size();
  if (slotIndex >= positions.size()) {
    // Only a scene that listed items of its own gets here; it is as full as it gets.
    isFull = true;
    return true;
  }
  Transform* slot = positions[slotIndex].Get();
  const GameObject* item = productTemplate.Get();
  if (slot == nullptr || slot->gameObject().destroyed() || item == nullptr) {
    Logf("{}: slot {} of the rack (or its productTemplate) is gone; the rack stops",
         gameObject().path(), slotIndex);
    return false;
  }
  // The copy keeps the template's local rotation and scale under the slot.
  GameObject& copy = world().Instantiate(*item, &slot->gameObject());
  copy.transform().SetLocalPosition(glm::vec3(0.0f));
  myObjects.emplace_back(copy.GetComponent<ProductScript>());
  if (myObjects.size() == positions.size()) isFull = true;
  return true;
}

ProductScript* GenerateScript::TakeTop() {
  while (!myObjects.empty()) {
    ProductScript* top = myObjects.back().Get();
    myObjects.pop_back();
    if (top != nullptr) return top;
  }
  return nullptr;
}

}  // namespace cb::game
