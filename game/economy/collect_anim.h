// CollectAnim: the HUD effect that goes with a cash gain. Each play creates a few icons around
// the parent's origin; each scatters to a random point near this component's object, then flies
// to the cash counter (endTarget) in 2 s and is removed. Purely visual: the balance is not touched.
//
// Two variants, chosen by isCanvasCamera:
//   false (flat): icons move in world x and y with z = 0;
//   true (camera space): the scatter moves the icon's local x and y (z = 0), the flight all three
//   world coordinates.
// Each step moves the icon a fraction k = t / duration of the way left, so it starts slowly and
// settles near the target. Icons are removed when their flight ends in both variants. Plays
// overlap freely. Pressing A plays it once (a debugging aid the designers use). A play makes at
// most 100 icons; a scene asking for more is told so once in the log.
// One per scene, reached through `instance`. The key check allocates nothing.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace cb::game {

class CollectAnim : public ComponentT<CollectAnim> {
 public:
  static constexpr std::string_view kTypeName = "CollectAnim";
  static inline CollectAnim* instance = nullptr;

  Ref<Transform> endTarget;        // where the icons end (the cash counter)
  Ref<GameObject> itemTemplate;    // the icon
  Ref<Transform> startPos;         // set in the scene; read by nothing
  Ref<Transform> parentTransform;  // icons are created under it; spawn offsets are local to it
  int noOfItemsToGenerate = 1;     // icons per play (at most 100: more are said once and cut)
  float spawnRadius = 2.0f;        // spawn disc, in the parent's local units
  float moveRadius = 200.0f;       // scatter disc around this object, world units
  float timeToAnimate = 1.0f;      // scatter phase [s]
  bool isCanvasCamera = false;     // true: the camera-space variant
  int NoToAddInPlayerPref = 50;    // read by nothing
  std::vector<Ref<GameObject>> templatesReference;  // the icons of the latest play

  void ShowAnim();

  // One icon's scatter phase and flight; `waitTime` and `duration` in seconds.
  Routine MoveRoutine2DCanvas(Ref<Transform> obj, float waitTime, float duration);
  Routine MoveRoutine3DCanvas(Ref<Transform> obj, float waitTime, float duration);
  Routine MoveToTarget2D(Ref<Transform> obj, float waitTime, float duration);
  Routine MoveToTarget3D(Ref<Transform> obj, float waitTime, float duration);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The scatter phase's shared body; `local` picks the camera-space variant.
  Routine Scatter(Ref<Transform> obj, float waitTime, float duration, bool local);
  void RemoveIcon(const Ref<Transform>& obj);
  bool saidTooMany_ = false;  // the cut to 100 icons has been logged
};

}  // namespace cb::game
