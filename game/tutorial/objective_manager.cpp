/*
 * Announces tutorial objectives and keeps the arrow turned towards the current one. An
 * announcement passes through CallCameraFunc, which tests and stores the objective's flag and
 * starts ActiveCamera; that routine starts TutorialActive for the board and handles the camera
 * shot itself. Update works apart from this and reads only currentObjectiveIndex, which
 * AnnounceObjective sets after the call whether or not anything was shown.
 */
#include "game/tutorial/objective_manager.h"

#include <glm/glm.hpp>

#include "game/state/prefs.h"
#include "game/state/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/tween/tween.h"

namespace cb::game {
namespace {

constexpr std::string_view kCanShowTutorialKey = "canShowTutorial";
constexpr float kFirstObjectiveDelay = 1.0f;  // seconds after start
constexpr float kBoardPopSeconds = 0.3f;
constexpr float kBoardShownSeconds = 3.0f;
constexpr int kLastCameraObjective = 5;

// Gives null for an index outside the list as well as for an empty entry, so callers need one
// test. With 12 entries, 11 is the last valid index, while -1 and 12 give null. The sign is tested
// before the cast, which would turn -1 into a huge number.
template <class T>
T* At(const std::vector<Ref<T>>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<size_t>(index)].Get();
}

}  // namespace

void ObjectiveManager::Awake() {
  instance = this;
}

void ObjectiveManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void ObjectiveManager::Start() {
  CheckSceneLists();
  // The method is named by text, which the compiler does not check: a rename of DelayCall has to
  // be repeated here.
  Invoke(*this, "DelayCall", kFirstObjectiveDelay);
  canShowTutorial = Prefs(*this).GetInt(kCanShowTutorialKey, 0);
  if (GameObject* a = arrow.Get(); a != nullptr && canShowTutorial == 1) a->SetActive(false);
}

void ObjectiveManager::CheckSceneLists() const {
  const auto check = [this](std::string_view field, size_t count) {
    // Only short lists are reported: 11 entries are logged, 12 or more pass. The lists are left as
    // they are, since later lookups test their index.
    if (count < kObjectiveCount)
      Logf("{}: ObjectiveManager.{} has {} entries, one per objective (0 to 11) is needed",
           gameObject().path(), field, count);
  };
  check("objectiveTexts", objectiveTexts.size());
  check("cameras", cameras.size());
  check("objectivePositions", objectivePositions.size());
}

void ObjectiveManager::Update() {
  GameObject* a = arrow.Get();
  const Transform* target = At(objectivePositions, currentObjectiveIndex);
  if (a == nullptr || target == nullptr) return;
  Transform& t = a->transform();
  const glm::vec3 from = t.position();
  const glm::vec3 goal = target->position();
  // Only about the vertical axis: the goal is taken at the arrow's own height.
  const glm::vec3 level(goal.x, from.y, goal.z);
  // The limit is a squared distance: 1e-12 stands for 0.000001 units. Closer than that, the level
  // direction is practically zero and gives LookAt nothing to turn to, so the arrow keeps its
  // heading.
  if (glm::dot(level - from, level - from) > 1e-12f) t.LookAt(level);
}

void ObjectiveManager::DelayCall() {
  const GameObject* blocker = checkUnlock.Get();
  // A missing blocker counts as not shown. The call goes straight to CallCameraFunc, not through
  // AnnounceObjective, so an objective number already reached within the first second is not set
  // back to 0.
  if (blocker == nullptr || !blocker->activeSelf()) CallCameraFunc(0, true);
}

void ObjectiveManager::CallCameraFunc(int other, bool cam) {
  if (!gameObject().activeInHierarchy()) return;
  if (other < 0 || static_cast<size_t>(other) >= objectiveTexts.size()) {
    Logf("{}: no text for objective {}; nothing announced", gameObject().path(), other);
    return;
  }
  const std::string& key = objectiveTexts[static_cast<size_t>(other)];
  if (Prefs(*this).GetInt(key, 0) != 0) return;
  StartRoutine(*this, ActiveCamera(other, cam));
  // Stored as soon as the routine is started, not when the board closes, so an announcement cut
  // short by closing the game is not repeated.
  SavePrefInt(*this, key, 1);
}

GameObject* ObjectiveManager::CameraOf(int objective) const {
  return At(cameras, objective);
}

Routine ObjectiveManager::ActiveCamera(int other, bool camBool) {
  // Runs as a routine of its own, so the board's 3 s and the shot's cameraDelay do not add up, and
  // the board does not wait for the upgrade panel to close.
  StartRoutine(*this, TutorialActive());
  if (Label* label = objectiveText.Get();
      label != nullptr && other >= 0 && static_cast<size_t>(other) < objectiveTexts.size())
    label->text = objectiveTexts[static_cast<size_t>(other)];
  // The upgrade panel hides the level: the shot waits until it is closed, then runs in full.
  if (UiManager::UpgradePanelOpen()) co_await WaitWhile(&UiManager::UpgradePanelOpen);
  // The limit is tested against the number current at this moment, not against `other`: if
  // objective 6 became current while the panel was open, the waiting shot for 5 is dropped.
  if (GameObject* shot = CameraOf(other);
      shot != nullptr && camBool && currentObjectiveIndex <= kLastCameraObjective)
    shot->SetActive(true);
  co_await Wait(cameraDelay);
  // Hidden whether or not it was shown: a shot left on by an overlapping call goes too.
  if (GameObject* shot = CameraOf(other)) shot->SetActive(false);
}

Routine ObjectiveManager::TutorialActive() {
  const UiManager* hud = UiManager::instance;
  const Ref<GameObject> board = hud != nullptr ? hud->objectiveBoard : Ref<GameObject>();
  if (!board) co_return;
  board->SetActive(true);
  Tweens::Scale(*board, glm::vec3(1.0f), kBoardPopSeconds).SetEase(Ease::OutBack);
  // The wait starts together with the 0.3 s pop, so the board stands at full size for about 2.7 s
  // and is hidden about 3.3 s after it appeared.
  co_await Wait(kBoardShownSeconds);
  if (!board) co_return;
  // A tween's callbacks run only while its target lives, so the board's address is safe there.
  GameObject* shown = board.Get();
  Tweens::Scale(*shown, glm::vec3(0.0f), kBoardPopSeconds)
      .SetEase(Ease::InBack)
      .OnComplete([shown] { shown->SetActive(false); });
}

void AnnounceObjective(int number, bool camera) {
  ObjectiveManager* tutorial = ObjectiveManager::instance;
  if (tutorial == nullptr) return;
  // The number is not checked here. One out of range is logged and announces nothing, yet still
  // becomes current, and Update then leaves the arrow as it is.
  tutorial->CallCameraFunc(number, camera);
  tutorial->currentObjectiveIndex = number;
}

bool TutorialRunning() {
  return ObjectiveManager::instance != nullptr && ObjectiveManager::instance->isActiveAndEnabled();
}

}  // namespace cb::game
