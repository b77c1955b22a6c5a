// The yard inmate in scenes/yard.yaml: its activities, the 120 s fight cycle with the red alert
// and the fight camera, the fight clip's punches, what a broken-up fight leads to, and the zones
// it ignores. The breaking-up is done here as the guard and the fight assistant do it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/fx/particle_system.h"
#include "platform/nav/nav_agent.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

using game::NpcManager;
using game::NpcPrisoner;

constexpr float kFrame = 1.0f / 60.0f;

class YardTest : public GameTest {
 protected:
  void SetUp() override {
    Load("yard.yaml");
    Run(0.05f);
  }

  NpcManager& npcs() { return *NpcManager::instance; }
  NpcPrisoner& Inmate(std::string_view path) { return Get<NpcPrisoner>(path); }
  Animator& Anim(std::string_view path) { return Get<Animator>(path); }
  bool Shown(std::string_view path) { return Object(path).activeSelf(); }
  glm::vec3 At(std::string_view path) { return Object(path).transform().position(); }
  bool Listed(std::string_view path) {
    const GameObject* o = &Object(path);
    return std::count_if(npcs().fightingPrisoners.begin(), npcs().fightingPrisoners.end(),
                         [o](const Ref<GameObject>& r) { return r.Get() == o; }) == 1;
  }
  // Sends the inmate to the fight area now and runs until it fights; whether it did.
  bool FightNow(std::string_view path) {
    NpcPrisoner& p = Inmate(path);
    p.timer = 0.0f;
    return RunUntil([&] { return p.canBeHit; }, 10.0f);
  }
  // What the guard's and the fight assistant's FightResolve do: the hit, then 1.7 s later
  // GoToDestination.
  void BreakUp(std::string_view path) {
    NpcPrisoner& p = Inmate(path);
    ASSERT_TRUE(p.canBeHit) << path << " is not fighting";
    p.canBeHit = false;
    Anim(path).SetBool("Fight", false);
    Anim(path).SetTrigger("Fall");
    Run(1.7f);
    p.GoToDestination();
  }
};

// --- the activities ---

TEST_F(YardTest, FromTheStartEachGoesToItsActivityAndNoFightBegins) {
  for (const char* path : {"/GymGuy", "/LunchGuy", "/Loner"}) {
    EXPECT_TRUE(Inmate(path).checkTimer) << path;
    EXPECT_FALSE(Inmate(path).canFight) << path << ": the start is fight-free";
    EXPECT_NEAR(Inmate(path).timer, 120.0f - 0.05f, 0.05f) << path;
  }
  EXPECT_TRUE(Anim("/GymGuy").GetBool("Run"));
  EXPECT_TRUE(Anim("/LunchGuy").GetBool("Run"));
  EXPECT_FALSE(Anim("/Loner").GetBool("Run")) << "no activity: it stays where it is";
  EXPECT_TRUE(npcs().changeCameraOnce);

  Run(5.0f);
  NpcPrisoner& gym = Inmate("/GymGuy");
  EXPECT_FALSE(gym.canGym);
  EXPECT_TRUE(Anim("/GymGuy").GetBool("Squat"));
  EXPECT_FALSE(Anim("/GymGuy").GetBool("Run"));
  EXPECT_TRUE(Shown("/GymGuy/BarBell"));
  EXPECT_FALSE(Shown("/Gym/Stand"));

  NpcPrisoner& lunch = Inmate("/LunchGuy");
  EXPECT_FALSE(lunch.canSit);
  EXPECT_TRUE(Anim("/LunchGuy").GetBool("Sit"));
  EXPECT_FALSE(Anim("/LunchGuy").GetBool("Run"));
  // On the seat, facing the way the seat faces, and not pulled on to the walk target.
  EXPECT_LT(glm::distance(At("/LunchGuy"), At("/Lunch/Seat")), 0.05f);
  const float turn =
      glm::degrees(glm::angle(Object("/LunchGuy").transform().rotation() *
                              glm::inverse(Object("/Lunch/Seat").transform().rotation())));
  EXPECT_LT(std::min(turn, 360.0f - turn), 1.0f);

  EXPECT_LT(glm::distance(At("/Loner"), glm::vec3(0, 0, 4)), 0.05f);
  EXPECT_TRUE(npcs().fightingPrisoners.empty());
}

// --- the fight cycle ---

// When each inmate began fighting, and what the HUD showed meanwhile.
struct FightLog {
  double started[3] = {-1, -1, -1};  // game time [s]
  double cameraOn = -1, cameraOff = -1, alertOn = -1, alertOff = -1;
};

TEST_F(YardTest, AllLeaveAt120sAndTheFirstFightRaisesTheAlertAndTheCamera) {
  const char* paths[] = {"/GymGuy", "/LunchGuy", "/Loner"};
  Run(119.9f - 0.05f);
  for (const char* path : paths) EXPECT_FALSE(Inmate(path).canFight) << path << " at 119.9 s";
  Run(0.15f);
  for (const char* path : paths) {
    EXPECT_TRUE(Inmate(path).canFight) << path << " at 120.05 s";
    EXPECT_FALSE(Inmate(path).checkTimer) << path;
    EXPECT_TRUE(Anim(path).GetBool("Run")) << path;
  }
  EXPECT_FALSE(Anim("/GymGuy").GetBool("Squat"));
  EXPECT_FALSE(Shown("/GymGuy/BarBell"));
  EXPECT_TRUE(Shown("/Gym/Stand"));
  EXPECT_FALSE(Anim("/LunchGuy").GetBool("Sit"));

  FightLog log;
  while (world().timeExact() < 140.0) {
    Run(kFrame);
    const double t = world().timeExact();
    for (int i = 0; i < 3; ++i)
      if (log.started[i] < 0 && Inmate(paths[i]).canBeHit) log.started[i] = t;
    const bool camera = Shown("/FightCamera"), alert = Shown("/Hud/RedAlert");
    if (camera && log.cameraOn < 0) log.cameraOn = t;
    if (!camera && log.cameraOn >= 0 && log.cameraOff < 0) log.cameraOff = t;
    if (alert && log.alertOn < 0) log.alertOn = t;
    if (!alert && log.alertOn >= 0 && log.alertOff < 0) log.alertOff = t;
  }
  for (int i = 0; i < 3; ++i) ASSERT_GE(log.started[i], 120.0) << paths[i] << " never fought";
  const double first = *std::min_element(std::begin(log.started), std::end(log.started));
  const double last = *std::max_element(std::begin(log.started), std::end(log.started));
  EXPECT_NEAR(log.cameraOn, first, 1e-6) << "the first fighter shows the camera";
  EXPECT_NEAR(log.alertOn, first, 1e-6);
  EXPECT_NEAR(log.alertOff, first + 2.0, kFrame * 1.5);
  // The camera goes 2 s after the first fight began (the later fights hide it again, unseen).
  EXPECT_NEAR(log.cameraOff, first + 2.0, kFrame * 1.5);
  EXPECT_GT(last, first) << "the fixture's inmates arrive one after the other";
  EXPECT_FALSE(npcs().changeCameraOnce);
  EXPECT_EQ(npcs().fightingPrisoners.size(), 3u);
  for (const char* path : paths) {
    EXPECT_TRUE(Listed(path)) << path;
    EXPECT_TRUE(Anim(path).GetBool("Fight")) << path;
    EXPECT_FALSE(Anim(path).GetBool("Run")) << path;
  }
}

TEST_F(YardTest, AFightNobodyBreaksUpLastsForEver) {
  Inmate("/LunchGuy").checkTimer = Inmate("/Loner").checkTimer = false;  // the gym inmate alone
  ASSERT_TRUE(FightNow("/GymGuy"));
  Run(150.0f);
  NpcPrisoner& p = Inmate("/GymGuy");
  EXPECT_TRUE(p.canBeHit);
  EXPECT_TRUE(Anim("/GymGuy").GetBool("Fight"));
  EXPECT_LT(p.timer, -149.0f) << "the clock keeps falling";
  EXPECT_FALSE(p.checkTimer);
  EXPECT_FALSE(p.canFight) << "no second walk to the fight area";
  EXPECT_EQ(npcs().fightingPrisoners.size(), 1u);
  EXPECT_LT(glm::distance(At("/GymGuy"), At("/FightArea/Spot")), 0.5f) << "fights on the spot";
}

TEST_F(YardTest, EveryPunchPlaysBothEffectsAndTheyGoWithTheFight) {
  ASSERT_TRUE(FightNow("/Loner"));
  EXPECT_FALSE(Shown("/Loner/Punch0"));
  Run(0.6f);  // the event sits half a second into the clip
  EXPECT_TRUE(Shown("/Loner/Punch0"));
  EXPECT_TRUE(Shown("/Loner/Punch1"));
  const auto& stars = *world().Find("/Loner/Punch0")->GetComponent<ParticleSystem>();
  EXPECT_EQ(stars.particles().size(), 3u);
  Run(0.5f);
  EXPECT_EQ(stars.particles().size(), 0u) << "the burst is over before the next punch";
  Run(0.5f);
  EXPECT_EQ(stars.particles().size(), 3u) << "the next punch plays the shown effect again";
  BreakUp("/Loner");
  EXPECT_FALSE(Shown("/Loner/Punch0")) << "the fight is over, and so are its effects";
  EXPECT_FALSE(Shown("/Loner/Punch1"));
}

// --- after the break-up ---

struct BackCase {
  const char* inmate;
  const char* activity;     // its bool once back, or none
  bool raisesChangeCamera;  // a lunch inmate heading back opens a new cycle of fights
};
void PrintTo(const BackCase& c, std::ostream* os) {
  *os << c.inmate;
}

class BackToActivity : public YardTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackToActivity, ABrokenUpFightEndsOffTheListAndTheNextComes120sLater) {
  const char* path = GetParam().inmate;
  Run(5.0f);  // at the activity
  ASSERT_TRUE(FightNow(path));
  // Another fighter, so the list's order and its other entries are seen to survive.
  ASSERT_TRUE(FightNow(path == std::string("/Loner") ? "/GymGuy" : "/Loner"));
  BreakUp(path);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const double back = world().timeExact();
  EXPECT_FALSE(Listed(path));
  EXPECT_EQ(npcs().fightingPrisoners.size(), 1u);
  EXPECT_TRUE(Inmate(path).checkTimer);
  EXPECT_EQ(Inmate(path).timer, 120.0f);
  EXPECT_EQ(npcs().changeCameraOnce, GetParam().raisesChangeCamera);
  EXPECT_FALSE(Anim(path).GetBool("Fight"));

  Run(10.0f);
  EXPECT_FALSE(Inmate(path).canBeHit);
  EXPECT_FALSE(Inmate(path).canFight);
  if (const char* activity = GetParam().activity) {
    EXPECT_TRUE(Anim(path).GetBool(activity)) << "back at it";
  }

  NpcPrisoner& p = Inmate(path);
  ASSERT_TRUE(RunUntil([&] { return p.canFight || p.canBeHit; }, 125.0f));
  EXPECT_NEAR(world().timeExact() - back, 120.0, 3 * kFrame) << "counted from GoToDestination";
  // The loner stood in the fight area all along and fights again without leaving it.
  EXPECT_TRUE(RunUntil([&] { return p.canBeHit; }, 10.0f));
  EXPECT_TRUE(Listed(path));
}

INSTANTIATE_TEST_SUITE_P(Yard, BackToActivity,
                         ::testing::Values(BackCase{"/GymGuy", "Squat", false},
                                           BackCase{"/LunchGuy", "Sit", true},
                                           BackCase{"/Loner", nullptr, false}),
                         [](const auto& p) { return std::string(p.param.inmate + 1); });

TEST_F(YardTest, TheAlertComesOncePerCycleOfFights) {
  Run(5.0f);
  ASSERT_TRUE(FightNow("/LunchGuy"));
  EXPECT_TRUE(Shown("/Hud/RedAlert"));
  Run(2.5f);
  ASSERT_FALSE(Shown("/Hud/RedAlert"));
  ASSERT_TRUE(FightNow("/GymGuy"));
  EXPECT_FALSE(Shown("/Hud/RedAlert")) << "the second fight of the cycle is quiet";
  EXPECT_FALSE(Shown("/FightCamera"));
  BreakUp("/LunchGuy");  // heading back to the table opens the next cycle
  ASSERT_TRUE(FightNow("/Loner"));
  EXPECT_TRUE(Shown("/Hud/RedAlert"));
  EXPECT_TRUE(Shown("/FightCamera"));
}

// --- zones whose condition fails ---

struct ZoneCase {
  const char* name;
  const char* inmate;
  const char* zone;  // teleported onto it
  void (*prepare)(NpcPrisoner&);
};
void PrintTo(const ZoneCase& c, std::ostream* os) {
  *os << c.name;
}

class IgnoredZones : public YardTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(IgnoredZones, ChangeNothing) {
  const ZoneCase& c = GetParam();
  Run(5.0f);  // everyone at its activity; the gym inmate squats
  NpcPrisoner& p = Inmate(c.inmate);
  if (c.prepare != nullptr) c.prepare(p);
  // Out of every zone first, so that the zone is entered afresh.
  Get<NavAgent>(c.inmate).ResetPath();
  Object(c.inmate).transform().SetPosition({0, 0, 20});
  Run(0.1f);
  Animator& a = Anim(c.inmate);
  const bool squat = a.GetBool("Squat"), sit = a.GetBool("Sit");
  const bool barBell = Shown(std::string(c.inmate) + "/BarBell");
  Get<NavAgent>(c.inmate).ResetPath();
  Object(c.inmate).transform().SetPosition(At(c.zone));
  Run(0.5f);
  EXPECT_EQ(a.GetBool("Squat"), squat);
  EXPECT_EQ(a.GetBool("Sit"), sit);
  EXPECT_EQ(Shown(std::string(c.inmate) + "/BarBell"), barBell);
  EXPECT_FALSE(p.canBeHit);
  EXPECT_TRUE(npcs().fightingPrisoners.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Yard, IgnoredZones,
    ::testing::Values(
        // On the way to a fight the gym is just a place to cross.
        ZoneCase{"GymOnTheWayToAFight", "/GymGuy", "/Gym/Spot",
                 [](NpcPrisoner& p) {
                   p.timer = 0.0f;
                   p.fightArea = nullptr;  // stays put after setting out
                 }},
        ZoneCase{"GymForALunchInmate", "/LunchGuy", "/Gym/Spot",
                 [](NpcPrisoner& p) { p.canGym = true; }},
        ZoneCase{"TableForAGymInmate", "/GymGuy", "/Lunch/Table",
                 [](NpcPrisoner& p) { p.canSit = true; }},
        ZoneCase{"TableWhenSeatedAlready", "/LunchGuy", "/Lunch/Table", nullptr},
        ZoneCase{"FightAreaBeforeTheTimer", "/Loner", "/FightArea/Spot", nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// --- scene faults ---

TEST_F(YardTest, AnInmateMissingItsPartsSaysSoAndCarriesOn) {
  LogCapture log;
  GameObject& bare = world().CreateObject("Bare");
  bare.SetTag("GymGuy");
  NpcPrisoner& p = bare.AddComponent<NpcPrisoner>();
  Run(kFrame);
  EXPECT_TRUE(log.Contains("/Bare: a yard inmate without a NavAgent stays where it is"));
  p.timer = 0.0f;
  Run(0.1f);
  EXPECT_TRUE(p.canFight) << "sets out, going nowhere";
  StartRoutine(p, p.Fight());
  EXPECT_TRUE(p.canBeHit);
  EXPECT_TRUE(Listed("/Bare"));
  p.PunchFunc();  // no effects set
  p.GoToDestination();
  EXPECT_TRUE(npcs().fightingPrisoners.empty());
  Run(2.5f);  // the fight's camera wait ends without a camera
}

}  // namespace
}  // namespace cb::test
