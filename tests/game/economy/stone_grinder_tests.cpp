// The stone grinder's cash pile: notes made one per delivered stone, landing on the slots in
// turn, and paid to the guard when it walks into the pile.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/economy/stone_grinder.h"
#include "game/player/player_controller.h"
#include "game/state/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/fx/particle_system.h"
#include "platform/routine/routine.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

using game::StoneGrinder;
using game::UiManager;

// Makes notes through the grinder, lets them land and collects them, checking the balance, the
// list of notes and the two counters after each stage. CashGen lists a note at once, but the note
// raises totalCashGenerated and currentPos only when its jump ends. CashPicked empties the list,
// pays 10 for each counted landing and sends the notes to the guard. Listing and counting are thus
// separate steps, and several tests collect, add a note or remove an object between them.
constexpr float kLanding = 0.25f;  // a note's jump is 0.2 s
constexpr int kStartCash = 1000;

class GrinderTest : public GameTest {
 protected:
  void SetUp() override {
    Load("grinder.yaml");
    Run(0.1f);
  }
  StoneGrinder& grinder() { return Get<StoneGrinder>("/Grinder"); }
  GameObject& guard() { return Object("/Guard"); }
  glm::vec3 slot(int i) {
    return Object("/Grinder/Pile/Slot" + std::to_string(i)).transform().position();
  }
  int cash() { return UiManager::instance->cashAmount; }
  // One delivered stone's note, left to land.
  Ref<GameObject> LandNote() {
    grinder().CashGen();
    // The note is already listed when CashGen returns, so the last entry is the new one. The Ref
    // is a copy, because a collection empties the list.
    Ref<GameObject> note = grinder().cashObjects.back();
    Run(kLanding);
    return note;
  }
  int icons() {
    int n = 0;
    // Destroyed children can still be listed for a while, so they are left out of the count.
    for (const GameObject* o : Object("/Hud/Icons").children()) n += !o->destroyed();
    return n;
  }
};

void ExpectAt(const Ref<GameObject>& note, const glm::vec3& at) {
  ASSERT_TRUE(note);
  EXPECT_LT(glm::distance(note->transform().position(), at), 1e-4f)
      << "at " << note->transform().position().x << ", " << note->transform().position().z;
}

TEST_F(GrinderTest, ANoteIsMadeAtTheSpawnPointUnturnedAndCountsOnlyWhenItLands) {
  // Started by hand instead of through CashGen, to have a handle to watch. The routine runs up to
  // its first wait at once, so the note exists before any frame is stepped.
  RoutineHandle run = StartRoutine(grinder(), grinder().LoadMoney());
  ASSERT_EQ(grinder().cashObjects.size(), 1u) << "listed from the moment it is made";
  Ref<GameObject> note = grinder().cashObjects[0];
  ExpectAt(note, Object("/Grinder/Spawn").transform().position());
  // glm::quat takes w first, so this is the identity: the turn of the template is not carried
  // over.
  EXPECT_EQ(note->transform().rotation(), glm::quat(1, 0, 0, 0)) << "the template is turned";
  EXPECT_EQ(note->parent(), nullptr);
  EXPECT_TRUE(run.IsRunning());
  StepFrames(world(), 1);
  EXPECT_FALSE(run.IsRunning()) << "the routine ends one frame later";

  // With the frame above this is about 0.17 s into a jump of 0.2 s; the next Run takes it past the
  // end.
  Run(0.15f);
  EXPECT_EQ(grinder().totalCashGenerated, 0) << "still in the air";
  EXPECT_EQ(grinder().currentPos, 0);
  Run(0.1f);
  EXPECT_EQ(grinder().totalCashGenerated, 1);
  EXPECT_EQ(grinder().currentPos, 1);
  ExpectAt(note, slot(0));
}

TEST_F(GrinderTest, NoteKLandsOnSlotKModTheSlotCount) {
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE("note " + std::to_string(k));
    ExpectAt(LandNote(), slot(k % 3));
  }
  EXPECT_EQ(grinder().totalCashGenerated, 7);
  // currentPos keeps counting and is not wrapped. The modulo is taken when a slot is chosen.
  EXPECT_EQ(grinder().currentPos, 7);
}

TEST_F(GrinderTest, EachRoundOverTheSlotsLandsALayerHigherAndACollectionSparkles) {
  grinder().layerHeight = 0.1f;
  // Switched off first, so that the collection has to switch it on.
  Object("/Grinder/Sparkle").SetActive(false);
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE("note " + std::to_string(k));
    // k / 3 is an integer division: notes 0 to 2 land on the slots, 3 to 5 at 0.1 above, and note
    // 6 at 0.2 above slot 0.
    ExpectAt(LandNote(), slot(k % 3) + glm::vec3(0, 0.1f * static_cast<float>(k / 3), 0));
  }
  grinder().CashPicked();
  EXPECT_TRUE(Object("/Grinder/Sparkle").activeSelf());
  EXPECT_EQ(Get<ParticleSystem>("/Grinder/Sparkle").particles().size(), 4u);
  ExpectAt(LandNote(), slot(0));  // the pile starts again from the bottom
}

// After one landing currentPos is 1, and it is still 1 when the second of the pair is made 0.1 s
// later, so both aim at slot 1. Their landings then bring it to 3, and 3 mod 3 sends the next note
// to slot 0; slot 2 is passed over.
TEST_F(GrinderTest, NotesMadeWithinAJumpOfEachOtherAimAtTheSameSlot) {
  LandNote();
  grinder().CashGen();
  Ref<GameObject> a = grinder().cashObjects.back();
  Run(0.1f);
  grinder().CashGen();
  Ref<GameObject> b = grinder().cashObjects.back();
  Run(kLanding);
  ExpectAt(a, slot(1));
  ExpectAt(b, slot(1));
  EXPECT_EQ(grinder().currentPos, 3);
  ExpectAt(LandNote(), slot(0));
}

TEST_F(GrinderTest, ThreeLandedNotesPayThirtyAndFlyOntoTheGuard) {
  // A braced list is evaluated from left to right, so the notes land one after the other on slots
  // 0, 1 and 2.
  Ref<GameObject> notes[3] = {LandNote(), LandNote(), LandNote()};
  grinder().CashPicked();
  EXPECT_EQ(cash(), kStartCash + 30);
  EXPECT_EQ(store().GetInt("Cash", 0), kStartCash + 30) << "Cash stores the balance";
  EXPECT_EQ(grinder().totalCash, 30);
  EXPECT_EQ(icons(), 3) << "one collect animation per note";
  for (const Ref<GameObject>& note : notes) {
    ASSERT_TRUE(note);
    EXPECT_EQ(note->parent(), &guard());
  }
  EXPECT_TRUE(grinder().cashObjects.empty());
  EXPECT_EQ(grinder().currentPos, 0);
  EXPECT_EQ(grinder().totalCashGenerated, 0);

  Run(0.55f);  // at most 0.3 s of delay, then 0.2 s of flight
  for (const Ref<GameObject>& note : notes) EXPECT_FALSE(note) << "gone once on the guard";
  ExpectAt(LandNote(), slot(0));
}

TEST_F(GrinderTest, ACollectedNoteFliesToTheGuardsChestBeforeItGoes) {
  Ref<GameObject> note = LandNote();
  grinder().CashPicked();
  glm::vec3 last(0.0f);
  // The note may be marked destroyed before the Ref lets go of it, so both are tested. The
  // position is read before each step, because after the last one there is nothing left to read.
  while (note && !note->destroyed()) {
    last = note->transform().localPosition();
    StepFrames(world(), 1);
  }
  // The position is local to the guard, which is the note's parent by now. The last reading is
  // from before the final step, hence the wide tolerance.
  EXPECT_LT(glm::distance(last, glm::vec3(0, 0.5f, 0)), 0.15f) << "near the end of its flight";
}

TEST_F(GrinderTest, ANoteInTheAirIsTakenNowButPaidWithTheNextCollection) {
  LandNote();
  grinder().CashGen();
  Ref<GameObject> flying = grinder().cashObjects.back();
  Run(0.05f);
  grinder().CashPicked();
  EXPECT_EQ(cash(), kStartCash + 10) << "only the landed note";
  EXPECT_EQ(flying->parent(), &guard());

  Run(0.2f);  // its jump ends while it is already on its way to the guard
  // The collection had reset both counters to 0, and this late landing raises them to 1 although
  // the note has left the list.
  EXPECT_EQ(grinder().totalCashGenerated, 1);
  EXPECT_EQ(grinder().currentPos, 1);
  EXPECT_TRUE(grinder().cashObjects.empty());
  Run(0.4f);
  EXPECT_FALSE(flying);

  // An empty pile pays nothing and resets nothing; only totalCash is recomputed.
  const int iconsBefore = icons();
  EXPECT_EQ(iconsBefore, 2) << "both notes of the collection played their animation";
  grinder().CashPicked();
  EXPECT_EQ(cash(), kStartCash + 10);
  // Recomputed from the one landing counted since, 1 × 10, while the balance stays as it was.
  EXPECT_EQ(grinder().totalCash, 10);
  EXPECT_EQ(grinder().totalCashGenerated, 1);
  EXPECT_EQ(grinder().currentPos, 1);
  EXPECT_EQ(icons(), iconsBefore) << "no animation for an empty pile";

  // The late landing moved currentPos to 1, so the new pile starts on slot 1.
  ExpectAt(LandNote(), slot(1));
  grinder().CashPicked();
  // Two landings are counted now, the late one and this one: 10 + 2 × 10 = 30.
  EXPECT_EQ(cash(), kStartCash + 30) << "the earlier flying note's value comes now";
}

TEST_F(GrinderTest, ALandingAfterTheGrinderIsGoneChangesNothing) {
  grinder().CashGen();
  Ref<GameObject> note = grinder().cashObjects.back();
  // The note is in mid-air here, so its jump ends when there is no grinder left to count it.
  world().Destroy(Object("/Grinder"));
  Run(kLanding);
  EXPECT_TRUE(note) << "the note is not the grinder's child";
}

TEST_F(GrinderTest, WithoutAGuardThePileStillPays) {
  LandNote();
  world().Destroy(guard());
  StepFrames(world(), 1);
  LogCapture log;
  grinder().CashPicked();
  EXPECT_TRUE(log.Contains("/Grinder: no guard to collect the cash pile"));
  // The payment depends on the landings counted and not on there being a guard to fly to.
  EXPECT_EQ(cash(), kStartCash + 10);
  Run(0.55f);
  EXPECT_TRUE(grinder().cashObjects.empty());
}

struct SceneFault {
  const char* name;
  // Runs on the loaded, working grinder before it is asked for a note.
  std::function<void(StoneGrinder&)> spoil;
};
void PrintTo(const SceneFault& f, std::ostream* os) {
  *os << f.name;
}

class GrinderSceneFaults : public GrinderTest, public ::testing::WithParamInterface<SceneFault> {};

TEST_P(GrinderSceneFaults, AreSaidAndMakeNoNote) {
  GetParam().spoil(grinder());
  LogCapture log;
  grinder().CashGen();
  // Waiting out a whole jump would also reveal a note that was made but not listed, because its
  // landing would be counted.
  Run(kLanding);
  EXPECT_TRUE(log.Contains(
      "/Grinder: StoneGrinder needs money, SpawnPos and at least one slot in positions; no note is "
      "made"));
  EXPECT_TRUE(grinder().cashObjects.empty());
  EXPECT_EQ(grinder().totalCashGenerated, 0);
}

// Each case takes away one of the three things the message names and leaves the other two in
// place.
INSTANTIATE_TEST_SUITE_P(
    Grinder, GrinderSceneFaults,
    ::testing::Values(SceneFault{"NoSlots", [](StoneGrinder& g) { g.positions.clear(); }},
                      SceneFault{"NoTemplate", [](StoneGrinder& g) { g.money = nullptr; }},
                      SceneFault{"NoSpawnPoint", [](StoneGrinder& g) { g.SpawnPos = nullptr; }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cb::test
