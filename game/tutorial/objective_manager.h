// ObjectiveManager: the tutorial's twelve numbered objectives (0 to 11) and the arrow that points
// at the current one.
//
// The components where a step of the first loop happens (the guard's stack and cells, the buy
// zones, the worker inmates) announce its objective with AnnounceObjective(n, camera): the
// objective's text pops up on the HUD's objective board for 3 s and, while the current number is
// at most 5 and a camera is wanted, its camera shot shows for cameraDelay seconds. Each objective
// is announced once per installation: the announcement stores 1 under the objective's text (so
// the texts must be distinct from each other and from every other settings key). Every frame the
// arrow turns about the vertical axis towards the current objective's position.
// Objective 0 is announced 1 s after start unless checkUnlock is shown then.
// While the manager's object is hidden, announcements do nothing and store nothing.
// The scene must give objectiveTexts, cameras and objectivePositions an entry for every number;
// missing entries are said in the log at start and skipped. The arrow's turning allocates nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {

class ObjectiveManager : public ComponentT<ObjectiveManager> {
 public:
  static constexpr std::string_view kTypeName = "ObjectiveManager";
  static constexpr int kObjectiveCount = 12;
  static inline ObjectiveManager* instance = nullptr;

  // The arrow points at this objective; camera shots only while it is at most 5. Set by
  // AnnounceObjective right after its call (and by UiManager's red alert), never by this
  // component.
  int currentObjectiveIndex = 0;
  std::vector<Ref<Transform>> objectivePositions;  // by objective number
  std::vector<Ref<GameObject>> cameras;            // the camera shot of each objective
  std::vector<std::string> objectiveTexts;         // the text, and the key of its announced flag
  Ref<Label> objectiveText;                        // the board's label
  float cameraDelay = 0.0f;                        // how long a camera shot stays on [s]
  Ref<GameObject> arrow;
  int canShowTutorial = 0;        // "canShowTutorial" as read on start; 1 hides the arrow
  bool buyAreaObjective = false;  // objective 1 may still be announced
  Ref<GameObject> checkUnlock;    // shown 1 s after start: objective 0 is not announced

  // Announces objective `other` unless its flag is already stored; `cam`: a camera shot is wanted.
  void CallCameraFunc(int other, bool cam);
  Routine ActiveCamera(int other, bool camBool);
  Routine TutorialActive();
  void DelayCall();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  GameObject* CameraOf(int objective) const;
  void CheckSceneLists() const;
};

// What every announcing component calls: announce objective `number` (if not yet shown), then
// make it the current one, so the arrow follows the latest event either way. Does nothing while
// there is no tutorial manager.
void AnnounceObjective(int number, bool camera);

// Whether the tutorial manager exists and is active and enabled (several callers announce only
// then).
bool TutorialRunning();

}  // namespace cb::game
