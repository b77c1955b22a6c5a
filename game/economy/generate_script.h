// GenerateScript: a clothes rack. It fills its slots (positions, in order) with copies of
// productTemplate, one every generationSpeed seconds, and once full polls every 0.2 s for a slot
// that a carrier emptied, so the first refill comes at most 0.2 s after a take and the next ones
// generationSpeed apart.
//
// Carriers (the guard's stack, the prison assistant) find the rack through its "Generator" zone
// and take items from the end of myObjects only (TakeTop), so the slots empty from the top down
// and refill from the lowest free one up: entry i of myObjects is the item in slot i.
//
// The loop starts on start (GenerateProduct) and ends with the rack's object. A rack without
// slots, without a template or with a template that carries no ProductScript says so in the log
// and makes nothing; a slot that is gone when its turn comes stops the rack with a log line.
// The loop allocates only when it makes an item (a new object); polling a full rack allocates
// nothing.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace cb::game {

class ProductScript;

class GenerateScript : public ComponentT<GenerateScript> {
 public:
  static constexpr std::string_view kTypeName = "GenerateScript";
  static constexpr float kFullPollSeconds = 0.2f;

  Ref<GameObject> productTemplate;            // the item; its root carries a ProductScript
  bool isFull = false;                        // every slot holds an item
  std::vector<Ref<Transform>> positions;      // the slots, in filling order
  float generationSpeed = 0.0f;               // pause after each item made [s]
  std::vector<Ref<ProductScript>> myObjects;  // the items on the rack; entry i is in slot i

  // A copy of the rack starts with no routine of its own (the handle is engine bookkeeping).
  struct OwnRoutine {
    OwnRoutine() = default;
    OwnRoutine(const OwnRoutine&) {}
    OwnRoutine& operator=(const OwnRoutine&) = delete;
    RoutineHandle handle;
  };
  OwnRoutine gen;  // the running generation loop, if any

  // (Re)starts the generation loop.
  void GenerateProduct();
  Routine GenerationRot();
  // The carriers' take: removes and returns the last live item (dead entries at the end are
  // dropped on the way), or nullptr when the rack is empty.
  ProductScript* TakeTop();

  void Start() override;

 private:
  // Whether the scene gave what the loop needs; says what is missing in the log.
  bool CanProduce() const;
  // Puts a new item into the lowest free slot; false (said in the log) when that slot is gone.
  bool MakeOne();
};

}  // namespace cb::game
