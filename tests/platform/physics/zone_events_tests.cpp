// Zone events as the game relies on them: the enter/stay/exit sequence step by step, which pairs
// count, who hears an event, and contacts that end silently when a collider is disabled, hidden
// or destroyed (also from inside a handler).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

// One frame of 0.02 s is exactly one physics step, so frameCount() numbers the steps.
constexpr float kStep = 0.02f;

std::vector<std::string>* g_journal = nullptr;

// Writes "<step> <object> <event> <other object>" for every zone event it hears, and runs an
// optional reaction after writing.
class Journal : public ComponentT<Journal> {
 public:
  static constexpr std::string_view kTypeName = "Journal";
  std::function<void(const char* kind, Collider& other)> react;

  void OnTriggerEnter(Collider& other) override { Note("enter", other); }
  void OnTriggerStay(Collider& other) override { Note("stay", other); }
  void OnTriggerExit(Collider& other) override { Note("exit", other); }

 private:
  void Note(const char* kind, Collider& other) {
    g_journal->push_back(fmt::format("{} {} {} {}", world().frameCount(), gameObject().name(), kind,
                                     other.gameObject().name()));
    if (react) react(kind, other);
  }
};

class ZoneEvents : public ::testing::Test {
 protected:
  void SetUp() override { g_journal = &journal; }
  void TearDown() override { g_journal = nullptr; }

  // A static trigger box, `size` metres on a side.
  GameObject& Zone(const std::string& name, glm::vec3 at, float size = 2.0f) {
    GameObject& o = world.CreateObject(name);
    o.transform().SetPosition(at);
    auto& c = o.AddComponent<Collider>();
    c.shape = ColliderShape::Box;
    c.size = glm::vec3(size);
    c.isTrigger = true;
    o.AddComponent<Journal>();
    return o;
  }
  // A rigid body with a solid sphere of radius 0.5 m.
  GameObject& Mover(const std::string& name, glm::vec3 at, glm::vec3 velocity = {}) {
    GameObject& o = world.CreateObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<RigidBody>().velocity = velocity;
    auto& c = o.AddComponent<Collider>();
    c.shape = ColliderShape::Sphere;
    c.radius = 0.5f;
    o.AddComponent<Journal>();
    return o;
  }
  void Steps(int n) { test::StepFrames(world, n, kStep); }
  std::vector<std::string> Take() { return std::exchange(journal, {}); }
  static std::vector<std::string> Both(int step, const std::string& a, const char* kind,
                                       const std::string& b) {
    return {fmt::format("{} {} {} {}", step, a, kind, b),
            fmt::format("{} {} {} {}", step, b, kind, a)};
  }

  std::vector<std::string> journal;
  World world;
};

TEST_F(ZoneEvents, EnterStayExitFollowTheOverlapStepByStep) {
  Zone("Zone", {0, 0, 0});  // x in [-1, 1]; with the sphere's 0.5 m, overlap for x in [-1.5, 1.5]
  Mover("Guard", {-3.05f, 0, 0}, {5, 0, 0});  // 0.1 m a step: x = -3.05 + 0.1 k after step k
  Steps(50);

  std::vector<std::string> expected;
  auto add = [&](int step, const char* kind) {
    for (auto& line : Both(step, "Zone", kind, "Guard")) expected.push_back(line);
  };
  add(16, "enter");  // x = -1.45
  for (int k = 17; k <= 45; ++k) add(k, "stay");
  add(46, "exit");  // x = 1.55
  EXPECT_EQ(Take(), expected);
}

// A pair that stood still is not tested again while both sides are as they were; a change to
// either side that leaves every bound where it was must still be seen the very next step.
TEST_F(ZoneEvents, AChangeThatKeepsTheBoundsStillEndsAStandingContact) {
  struct Case {
    const char* what;
    std::function<void(Collider& zone, Collider& body)> change;
  };
  const Case cases[] = {
      {"the zone becomes a sphere of the same bounds",
       [](Collider& zone, Collider&) {
         zone.shape = ColliderShape::Sphere;
         zone.radius = 1.0f;
       }},
      {"the zone stops being a trigger", [](Collider& zone, Collider&) { zone.isTrigger = false; }},
      {"the body's sphere shrinks", [](Collider&, Collider& body) { body.radius = 0.1f; }},
  };
  for (const Case& c : cases) {
    World fresh;
    GameObject& zone = fresh.CreateObject("Zone");
    auto& box = zone.AddComponent<Collider>();
    box.size = glm::vec3(2.0f);  // x and z in [-1, 1]
    box.isTrigger = true;
    zone.AddComponent<Journal>();
    GameObject& body = fresh.CreateObject("Body");
    body.transform().SetPosition({1.2f, 0, 1.2f});  // 0.28 m from the box's corner, 1.7 m out
    body.AddComponent<RigidBody>();
    auto& sphere = body.AddComponent<Collider>();
    sphere.shape = ColliderShape::Sphere;
    sphere.radius = 0.5f;
    body.AddComponent<Journal>();
    test::StepFrames(fresh, 3, kStep);
    ASSERT_EQ(Take().size(), 6u) << c.what << ": an enter and two stays";
    c.change(box, sphere);
    test::StepFrames(fresh, 2, kStep);
    EXPECT_EQ(Take(), Both(4, "Zone", "exit", "Body")) << c.what;
  }
}

// Stays go out only where some component overrides OnTriggerStay; one that listens on the
// body's object, above a collider whose own object has no listener, still hears every one, and
// the silent side's lack of a listener does not stop them.
TEST_F(ZoneEvents, AStayReachesAListenerOnTheBodysObjectOnly) {
  GameObject& zone = world.CreateObject("Zone");
  auto& box = zone.AddComponent<Collider>();
  box.size = glm::vec3(2.0f);
  box.isTrigger = true;
  GameObject& guard = world.CreateObject("Guard");
  guard.AddComponent<RigidBody>();
  guard.AddComponent<Journal>();
  GameObject& feet = world.CreateObject("Feet", &guard);
  feet.AddComponent<Collider>().shape = ColliderShape::Sphere;
  Steps(3);
  EXPECT_EQ(Take(), (std::vector<std::string>{"1 Guard enter Zone", "2 Guard stay Zone",
                                              "3 Guard stay Zone"}));
}

TEST_F(ZoneEvents, ComingBackIsANewEnter) {
  Zone("Zone", {0, 0, 0});
  GameObject& guard = Mover("Guard", {0, 0, 0});
  Steps(2);
  guard.transform().SetPosition({5, 0, 0});
  Steps(1);
  guard.transform().SetPosition({0, 0, 0});
  Steps(1);
  std::vector<std::string> expected;
  for (auto [step, kind] : {std::pair{1, "enter"}, {2, "stay"}, {3, "exit"}, {4, "enter"}})
    for (auto& line : Both(step, "Zone", kind, "Guard")) expected.push_back(line);
  EXPECT_EQ(Take(), expected);
}

struct PairRule {
  const char* name;
  bool triggerA, bodyA, triggerB, bodyB;
  bool events;
};
void PrintTo(const PairRule& rule, std::ostream* os) {
  *os << rule.name;
}

class PairRules : public ZoneEvents, public ::testing::WithParamInterface<PairRule> {};

TEST_P(PairRules, APairNeedsATriggerAndARigidBody) {
  const PairRule& rule = GetParam();
  auto make = [&](const char* name, bool trigger, bool body) {
    GameObject& o = world.CreateObject(name);
    if (body) o.AddComponent<RigidBody>();
    o.AddComponent<Collider>().isTrigger = trigger;
    o.AddComponent<Journal>();
  };
  make("A", rule.triggerA, rule.bodyA);
  make("B", rule.triggerB, rule.bodyB);
  Steps(1);
  EXPECT_EQ(Take(), rule.events ? Both(1, "A", "enter", "B") : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Zones, PairRules,
    ::testing::Values(PairRule{"TriggerMeetsBody", true, false, false, true, true},
                      PairRule{"BodyTriggerMeetsStaticSolid", true, true, false, false, true},
                      PairRule{"TwoTriggerBodies", true, true, true, true, true},
                      PairRule{"TwoStaticTriggers", true, false, true, false, false},
                      PairRule{"TwoSolidBodies", false, true, false, true, false},
                      PairRule{"SolidBodyMeetsStaticSolid", false, true, false, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZoneEvents, CollidersOfOneBodyNeverPairWithEachOther) {
  GameObject& guard = Mover("Guard", {0, 0, 0});
  GameObject& reach = world.CreateObject("Reach", &guard);
  reach.AddComponent<Collider>().isTrigger = true;
  Steps(3);
  EXPECT_TRUE(Take().empty());
}

TEST_F(ZoneEvents, TheBodysObjectHearsForItsChildColliders) {
  // The zone's collider sits on a child of a bodiless holder: the holder hears nothing.
  GameObject& area = Zone("Area", {0, 0, 0});
  GameObject& holder = world.CreateObject("Holder");
  holder.AddComponent<Journal>();
  area.SetParent(&holder);
  // Body on the grandparent; the child's collider belongs to it through a bodiless middle object.
  GameObject& guard = world.CreateObject("Guard");
  guard.AddComponent<RigidBody>();
  guard.AddComponent<Journal>();
  GameObject& middle = world.CreateObject("Middle", &guard);
  middle.AddComponent<Journal>();
  GameObject& feet = world.CreateObject("Feet", &middle);
  feet.AddComponent<Collider>();
  feet.AddComponent<Journal>();
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"1 Area enter Feet", "1 Feet enter Area",
                                              "1 Guard enter Area"}));
}

TEST_F(ZoneEvents, OnlyStartedActiveEnabledComponentsHear) {
  Zone("Zone", {0, 0, 0});
  GameObject& guard = Mover("Guard", {0, 0, 0});
  auto& asleep = guard.AddComponent<Journal>();
  asleep.SetEnabled(false);
  Steps(1);
  EXPECT_EQ(Take(), Both(1, "Zone", "enter", "Guard")) << "one Journal each, not two on Guard";
}

TEST_F(ZoneEvents, TwoZonesAtOnceAreTrackedApart) {
  Zone("Left", {-1, 0, 0});                          // x in [-2, 0]
  Zone("Right", {1.5f, 0, 0});                       // x in [0.5, 2.5]
  GameObject& guard = Mover("Guard", {0.2f, 0, 0});  // x in [-0.3, 0.7]: touches both
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"1 Left enter Guard", "1 Guard enter Left",
                                              "1 Right enter Guard", "1 Guard enter Right"}));
  guard.transform().SetPosition({1.5f, 0, 0});  // leaves Left, stays in Right
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"2 Left exit Guard", "2 Guard exit Left",
                                              "2 Right stay Guard", "2 Guard stay Right"}));
}

TEST_F(ZoneEvents, ExitsComeBeforeEntersInOneStep) {
  // Right was made first, so by id alone its enter would come before Left's exit.
  Zone("Right", {3, 0, 0});
  Zone("Left", {0, 0, 0});
  GameObject& guard = Mover("Guard", {0, 0, 0});
  Steps(1);
  Take();
  guard.transform().SetPosition({3, 0, 0});
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"2 Left exit Guard", "2 Guard exit Left",
                                              "2 Right enter Guard", "2 Guard enter Right"}));
}

// How a collider stops taking part while inside a zone.
enum class Leave { DisableCollider, HideParent, Destroy };
void PrintTo(Leave leave, std::ostream* os) {
  *os << static_cast<int>(leave);
}

std::string LeaveName(const ::testing::TestParamInfo<Leave>& p) {
  switch (p.param) {
    case Leave::DisableCollider:
      return "DisableCollider";
    case Leave::HideParent:
      return "HideParent";
    case Leave::Destroy:
      return "Destroy";
  }
  return "";
}

class LeavingInside : public ZoneEvents, public ::testing::WithParamInterface<Leave> {
 protected:
  // The guard's collider sits on a child so that hiding the parent is a real hierarchy change.
  void SetUp() override {
    ZoneEvents::SetUp();
    Zone("Zone", {0, 0, 0});
    guard = &world.CreateObject("Guard");
    guard->AddComponent<RigidBody>();
    feet = &world.CreateObject("Feet", guard);
    auto& collider = feet->AddComponent<Collider>();
    collider.shape = ColliderShape::Sphere;
    collider.radius = 0.5f;
    feet->AddComponent<Journal>();
  }
  void LeaveNow() {
    switch (GetParam()) {
      case Leave::DisableCollider:
        feet->GetComponent<Collider>()->SetEnabled(false);
        break;
      case Leave::HideParent:
        guard->SetActive(false);
        break;
      case Leave::Destroy:
        world.Destroy(*guard);
        break;
    }
  }
  void ComeBack() {
    switch (GetParam()) {
      case Leave::DisableCollider:
        feet->GetComponent<Collider>()->SetEnabled(true);
        break;
      case Leave::HideParent:
        guard->SetActive(true);
        break;
      case Leave::Destroy:
        break;
    }
  }
  GameObject* guard = nullptr;
  GameObject* feet = nullptr;
};

TEST_P(LeavingInside, EndsTheContactWithoutAnExit) {
  Steps(2);
  ASSERT_EQ(Take().size(), 4u);  // enter and stay, both sides
  LeaveNow();
  EXPECT_EQ(world.System<PhysicsSystem>().contactCount(), 0u) << "the contact ends at once";
  Steps(3);
  EXPECT_TRUE(Take().empty()) << "no exit, no stay, for either side";
}

TEST_P(LeavingInside, LeavingFromAHandlerDropsTheRestOfTheStep) {
  // The zone (lower id) hears the enter first and makes the guard leave: the guard's side of
  // that enter is never delivered, and nothing follows.
  world.Find("/Zone")->GetComponent<Journal>()->react = [&](const char*, Collider&) { LeaveNow(); };
  Steps(3);
  EXPECT_EQ(Take(), (std::vector<std::string>{"1 Zone enter Feet"}));
}

INSTANTIATE_TEST_SUITE_P(Zones, LeavingInside,
                         ::testing::Values(Leave::DisableCollider, Leave::HideParent,
                                           Leave::Destroy),
                         LeaveName);

// A destroyed object never comes back, so only the other two ways.
class ComingBack : public LeavingInside {};

TEST_P(ComingBack, WhileInsideEntersAgain) {
  Steps(2);
  Take();
  LeaveNow();
  Steps(2);
  ComeBack();
  Steps(1);
  EXPECT_EQ(Take(), Both(5, "Zone", "enter", "Feet"));
}

INSTANTIATE_TEST_SUITE_P(Zones, ComingBack,
                         ::testing::Values(Leave::DisableCollider, Leave::HideParent), LeaveName);

TEST_F(ZoneEvents, LeavingUnseenMeansNoEventsAtAll) {
  Zone("Zone", {0, 0, 0});
  GameObject& guard = Mover("Guard", {0, 0, 0});
  Steps(1);
  Take();
  auto& collider = *guard.GetComponent<Collider>();
  collider.SetEnabled(false);
  guard.transform().SetPosition({10, 0, 0});
  Steps(1);
  collider.SetEnabled(true);
  Steps(2);
  EXPECT_TRUE(Take().empty());
}

TEST_F(ZoneEvents, AHandlerDisablingItsOwnColliderSilencesTheRestOfItsObject) {
  Zone("Zone", {0, 0, 0});
  GameObject& guard = Mover("Guard", {0, 0, 0});
  guard.GetComponent<Journal>()->react = [&](const char*, Collider&) {
    guard.GetComponent<Collider>()->SetEnabled(false);
  };
  guard.AddComponent<Journal>();  // second listener on the same object: must not hear it
  Steps(2);
  EXPECT_EQ(Take(), Both(1, "Zone", "enter", "Guard"));
}

TEST_F(ZoneEvents, ACopiedZoneTakesPartOnItsOwn) {
  // A template's collider never runs; each copy registers for itself.
  GameObject& pattern = world.CreateObject("Pad", &world.templateRoot());
  pattern.AddComponent<Collider>().isTrigger = true;
  pattern.AddComponent<Journal>();
  world.Instantiate(pattern, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  world.Instantiate(pattern, {20, 0, 0}, glm::quat(1, 0, 0, 0));
  GameObject& guard = Mover("Guard", {0, 0, 0});
  Steps(1);
  EXPECT_EQ(Take(), Both(1, "Pad", "enter", "Guard"));
  guard.transform().SetPosition({20, 0, 0});
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"2 Pad exit Guard", "2 Guard exit Pad",
                                              "2 Pad enter Guard", "2 Guard enter Pad"}));
  EXPECT_EQ(world.System<PhysicsSystem>().colliderCount(), 3u);
}

TEST_F(ZoneEvents, ACopyOfARunningZoneTakesPartOnItsOwn) {
  GameObject& original = Zone("Pad", {0, 0, 0});
  Steps(1);  // the original has registered by now
  world.Instantiate(original, {20, 0, 0}, glm::quat(1, 0, 0, 0));
  Mover("Guard", {20, 0, 0});
  Steps(1);
  EXPECT_EQ(Take(), Both(2, "Pad", "enter", "Guard"));
}

TEST_F(ZoneEvents, AHandlerMayBringBackMoreCollidersThanEverTookPartAtOnce) {
  // Sleepers take part a batch at a time, so the system's tables only ever held one batch; a
  // handler then brings them all back at once, growing those tables in the middle of delivery.
  std::vector<Collider*> sleepers;
  for (int batch = 0; batch < 3; ++batch) {
    for (int i = 0; i < 8; ++i) {
      GameObject& o = world.CreateObject("Sleeper");
      o.transform().SetPosition({100.0f + 3.0f * float(sleepers.size()), 0, 0});
      sleepers.push_back(&o.AddComponent<Collider>());
    }
    Steps(1);
    for (size_t i = sleepers.size() - 8; i < sleepers.size(); ++i) sleepers[i]->SetEnabled(false);
  }
  GameObject& zone = Zone("Zone", {0, 0, 0});
  Mover("Guard", {0, 0, 0});
  zone.GetComponent<Journal>()->react = [&](const char*, Collider&) {
    for (Collider* c : sleepers) c->SetEnabled(true);
  };
  Steps(2);
  EXPECT_EQ(Take(), (std::vector<std::string>{"4 Zone enter Guard", "4 Guard enter Zone",
                                              "5 Zone stay Guard", "5 Guard stay Zone"}));
  EXPECT_EQ(world.System<PhysicsSystem>().colliderCount(), 26u);
}

}  // namespace
}  // namespace cb
