// The tutorial: announcements once per installation, the board, camera shots and the arrow.
#include <gtest/gtest.h>

#include <ostream>

#include <glm/glm.hpp>

#include "game/tutorial/objective_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/ui/ui_elements.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

using game::AnnounceObjective;
using game::ObjectiveManager;

// The accessors look their objects up by path on every call instead of keeping references, so a
// test can use the same ones before and after Restart().
class TutorialTest : public GameTest {
 protected:
  ObjectiveManager& tutorial() { return Get<ObjectiveManager>("/Tutorial"); }
  GameObject& board() { return Object("/Hud/ObjectiveBoard"); }
  GameObject& camera(int i) { return Object("/Tutorial/Cameras/Cam" + std::to_string(i)); }
  std::string boardText() { return Get<Label>("/Hud/ObjectiveBoard/Text").text; }
};

// The runs add up to points on either side of each change: hidden at 0.95 s, shown at 1.05 s, full
// size at 1.45 s, camera off but board still on at 3.65 s, board gone at 4.65 s.
TEST_F(TutorialTest, ObjectiveZeroComesOneSecondAfterTheFirstStartOnly) {
  Load();
  Run(0.95f);
  EXPECT_FALSE(board().activeSelf());
  Run(0.1f);
  EXPECT_TRUE(board().activeSelf());
  EXPECT_EQ(boardText(), "Objective 0");
  EXPECT_TRUE(camera(0).activeSelf());
  EXPECT_EQ(store().GetInt("Objective 0", 0), 1);
  Run(0.4f);
  EXPECT_NEAR(board().transform().localScale().x, 1.0f, 1e-4f);
  Run(2.2f);  // cameraDelay is 2.5 s
  EXPECT_FALSE(camera(0).activeSelf());
  EXPECT_TRUE(board().activeSelf());
  Run(1.0f);  // 3 s shown, then 0.3 s out
  EXPECT_FALSE(board().activeSelf());

  // The number stored by the first start is still there, so passing the one second mark again
  // shows neither board nor camera.
  Restart();
  Run(1.5f);
  EXPECT_FALSE(board().activeSelf());
  EXPECT_FALSE(camera(0).activeSelf());
}

TEST_F(TutorialTest, NotAnnouncedWhileCheckUnlockIsShown) {
  store().SetInt("Area1", 1);  // the area is bought, so its cells are shown
  Load();
  Run(1.5f);
  EXPECT_TRUE(Object("/Area1/Cells").activeSelf());
  EXPECT_FALSE(board().activeSelf());
  // The missing key shows that the announcement was skipped and not recorded as made.
  EXPECT_FALSE(store().HasKey("Objective 0"));
}

TEST_F(TutorialTest, AnAnnouncedObjectiveOnlyMovesTheArrow) {
  // Objective 0 is marked so that the start itself leaves the board hidden, and 10 so that the
  // call below finds its objective already announced.
  MarkAnnounced(0);
  MarkAnnounced(10);
  Load();
  Run(1.5f);
  AnnounceObjective(10, true);
  EXPECT_EQ(tutorial().currentObjectiveIndex, 10);
  Run(0.1f);
  EXPECT_FALSE(board().activeSelf());
  EXPECT_FALSE(camera(10).activeSelf());
}

struct CameraCase {
  const char* name;
  int indexBefore;  // currentObjectiveIndex when the call comes
  bool wanted;
  bool shown;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages instead of raw bytes.
void PrintTo(const CameraCase& c, std::ostream* os) {
  *os << c.name;
}

class CameraShots : public TutorialTest, public ::testing::WithParamInterface<CameraCase> {};

// The rows with 5 and 6 sit on either side of the limit. The board comes in every row, since only
// the camera depends on the number and on the flag.
TEST_P(CameraShots, OnlyWhileTheCurrentNumberIsAtMostFive) {
  const CameraCase& c = GetParam();
  MarkAnnounced(0);
  Load();
  Run(1.5f);
  tutorial().currentObjectiveIndex = c.indexBefore;
  // Hidden first, so that an active camera after the call can only come from the call.
  camera(3).SetActive(false);
  tutorial().CallCameraFunc(3, c.wanted);
  EXPECT_EQ(camera(3).activeSelf(), c.shown);
  EXPECT_EQ(boardText(), "Objective 3");
  EXPECT_TRUE(board().activeSelf());
  camera(3).SetActive(true);  // whoever showed it, the shot ends after cameraDelay
  // Just past the 2.5 s of cameraDelay, so the timer must end the shot even in the rows where the
  // call left the camera off.
  Run(2.55f);
  EXPECT_FALSE(camera(3).activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Shots, CameraShots,
                         ::testing::Values(CameraCase{"Wanted", 2, true, true},
                                           CameraCase{"WantedAtFive", 5, true, true},
                                           CameraCase{"PastFive", 6, true, false},
                                           CameraCase{"NotWanted", 2, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(TutorialTest, AShotWaitsWhileTheUpgradePanelHidesTheLevel) {
  MarkAnnounced(0);
  Load();
  Run(1.5f);
  tutorial().currentObjectiveIndex = 2;
  camera(3).SetActive(false);
  Object("/Hud/UpgradePanel").SetActive(true);
  tutorial().CallCameraFunc(3, true);
  EXPECT_EQ(boardText(), "Objective 3") << "the board still comes at once";
  // Longer than cameraDelay, so a timer that ran behind the panel would have used up the shot by
  // now.
  Run(3.0f);
  EXPECT_FALSE(camera(3).activeSelf()) << "behind the open panel nobody would see it";
  Object("/Hud/UpgradePanel").SetActive(false);
  // A single frame is enough for the waiting shot to begin once the panel is gone.
  Run(1.0f / 60.0f);
  EXPECT_TRUE(camera(3).activeSelf());
  Run(2.0f);
  EXPECT_TRUE(camera(3).activeSelf()) << "the shot runs in full once the panel is closed";
  // Together with the frame and the 2 s above this makes about 2.62 s since the panel closed, just
  // over cameraDelay.
  Run(0.6f);
  EXPECT_FALSE(camera(3).activeSelf());
}

TEST_F(TutorialTest, TheArrowTurnsAboutTheVerticalTowardsTheCurrentObjective) {
  MarkAnnounced(0);
  Load();
  Run(0.1f);
  GameObject& arrow = Object("/Tutorial/Arrow");
  // The first, a middle and the last of the objectives 0 to 11.
  for (int i : {0, 5, 11}) {
    tutorial().currentObjectiveIndex = i;
    Run(1.0f / 60.0f);
    const glm::vec3 spot =
        Object("/Tutorial/Spots/Spot" + std::to_string(i)).transform().position();
    const glm::vec3 from = arrow.transform().position();
    // The height difference is dropped before normalizing, so a spot above or below the arrow's
    // level must not tilt it. The spot has to be off the arrow's vertical, because a zero vector
    // has no direction.
    const glm::vec3 want = glm::normalize(glm::vec3(spot.x - from.x, 0, spot.z - from.z));
    // Both are unit vectors, so the distance is 0 only for the same direction and reaches 2 for
    // the opposite one.
    EXPECT_NEAR(glm::distance(arrow.transform().forward(), want), 0.0f, 1e-4f) << "objective " << i;
  }
}

TEST_F(TutorialTest, AStoredCanShowTutorialHidesTheArrowAtStart) {
  store().SetInt("canShowTutorial", 1);
  Load();
  Run(0.1f);
  EXPECT_EQ(tutorial().canShowTutorial, 1);
  EXPECT_FALSE(Object("/Tutorial/Arrow").activeSelf());
}

TEST_F(TutorialTest, AHiddenTutorialAnnouncesNothingAndStoresNothing) {
  MarkAnnounced(0);
  Load();
  Run(0.1f);
  Object("/Tutorial").SetActive(false);
  // While the tutorial is hidden the call still moves the index but leaves no key, so the same
  // call after showing it again counts as the first announcement.
  AnnounceObjective(4, true);
  EXPECT_EQ(tutorial().currentObjectiveIndex, 4);
  EXPECT_FALSE(store().HasKey("Objective 4"));
  Object("/Tutorial").SetActive(true);
  AnnounceObjective(4, true);
  EXPECT_EQ(store().GetInt("Objective 4", 0), 1);
}

TEST_F(TutorialTest, ShortSceneListsAreSaidAtStartAndSkipped) {
  MarkAnnounced(0);
  Load();
  // Shortened after Load() but before the first frame, in time for the check at start, which the
  // capture below then records. Three entries cover objectives 0 to 2, so 8 is out of range.
  tutorial().objectiveTexts.resize(3);
  tutorial().objectivePositions.resize(3);
  LogCapture log;
  Run(0.1f);
  EXPECT_TRUE(log.Contains(
      "/Tutorial: ObjectiveManager.objectiveTexts has 3 entries, one per objective (0 to 11) is "
      "needed"));
  tutorial().currentObjectiveIndex = 8;
  AnnounceObjective(8, true);
  Run(0.1f);
  EXPECT_FALSE(board().activeSelf());
  EXPECT_TRUE(log.Contains("/Tutorial: no text for objective 8; nothing announced"));
}

}  // namespace
}  // namespace cb::test
