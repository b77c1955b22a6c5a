// The lifecycle contract: creation before start across a load, hidden objects waking at their
// first activation, the frame order of the hooks, and deferred destruction.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

// Short enough that no fixed step runs in the frames of these tests.
constexpr float kTiny = 0.001f;
// Points at the running fixture's journal and is null between tests; probes write through it
// because they hold no link to the fixture.
std::vector<std::string>* g_journal = nullptr;

// Writes "<name>.<hook>" for every hook it receives.
class Probe : public ComponentT<Probe> {
 public:
  static constexpr std::string_view kTypeName = "Probe";
  explicit Probe(std::string n = "") : name(std::move(n)) {}
  std::string name;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* hook) const {
    // The fixture's world is destroyed after TearDown has cleared the pointer, so the last
    // OnDisable and OnDestroy hooks arrive here with no journal and are dropped.
    if (g_journal != nullptr) g_journal->push_back(name + "." + hook);
  }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_journal = &journal; }
  void TearDown() override { g_journal = nullptr; }
  // Hands over the entries and leaves the journal empty, so each check sees only the hooks since
  // the last call.
  std::vector<std::string> Take() { return std::exchange(journal, {}); }
  std::vector<std::string> journal;
  // Declared after the journal and so destroyed before it.
  World world;
};

TEST_F(LifecycleTest, LoadWakesEveryComponentBeforeAnyStarts) {
  world.BeginBatch();
  GameObject& a = world.CreateObject("A");
  a.AddComponent<Probe>("a");
  GameObject& b = world.CreateObject("B", &a);
  b.AddComponent<Probe>("b");
  EXPECT_TRUE(Take().empty()) << "nothing wakes while the load is open";
  // Closing the batch wakes the components in the order they were added, and each gets its Awake
  // and OnEnable together before the next one's turn.
  world.EndBatch();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));

  // 0.02 s is one full fixed step, so FixedUpdate shows up here, after every Start and before the
  // first Update.
  world.Step(0.02f);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate",
                                      "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, HiddenObjectWakesAtItsFirstActivationOnly) {
  GameObject& parent = world.CreateObject("Parent");
  parent.SetActive(false);
  GameObject& child = world.CreateObject("Child", &parent);
  child.AddComponent<Probe>("c");
  world.Step(kTiny);
  EXPECT_TRUE(Take().empty()) << "a hidden object neither wakes nor runs";

  parent.SetActive(true);
  // Waking happens inside SetActive itself, without waiting for a frame; only Start is left for
  // the next Step.
  EXPECT_EQ(Take(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  world.Step(kTiny);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c.Start", "c.Update", "c.LateUpdate"}));

  parent.SetActive(false);
  parent.SetActive(true);
  world.Step(kTiny);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"c.OnDisable", "c.OnEnable", "c.Update", "c.LateUpdate"}))
      << "Awake and Start run once in a component's life";
}

TEST_F(LifecycleTest, ComponentAddedDuringPlayWakesAtOnceAndStartsNextFrame) {
  GameObject& o = world.CreateObject("O");
  world.Step(kTiny);
  o.AddComponent<Probe>("p");
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  world.Step(kTiny);
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentWakesButStartsOnlyWhenEnabled) {
  GameObject& o = world.CreateObject("O");
  world.BeginBatch();
  Probe& p = o.AddComponent<Probe>("p");
  // This has to happen inside the batch. Outside it, AddComponent would already have sent Awake
  // and OnEnable before returning.
  p.SetEnabled(false);
  world.EndBatch();
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.Awake"}));
  world.Step(kTiny);
  EXPECT_TRUE(Take().empty());
  p.SetEnabled(true);
  world.Step(kTiny);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, FixedStepsFollowGameTime) {
  world.CreateObject("O").AddComponent<Probe>("p");
  // Drops Awake and OnEnable, which came with AddComponent.
  Take();
  int fixed = 0;
  for (int frame = 0; frame < 60; ++frame) {
    // A frame of 1/60 s is shorter than a step of 0.02 s, so the time left over has to carry into
    // the next frame. Of the 60 frames 50 run a step and 10 run none; without the carry no step
    // would ever run.
    world.Step(test::kFrame60);
    for (const auto& line : Take()) fixed += line == "p.FixedUpdate";
  }
  EXPECT_EQ(fixed, 50) << "one second of frames at 60 fps holds 50 steps of 0.02 s";
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameDeepestFirst) {
  GameObject& root = world.CreateObject("Root");
  root.AddComponent<Probe>("root");
  GameObject& mid = world.CreateObject("Mid", &root);
  mid.AddComponent<Probe>("mid");
  world.CreateObject("Leaf", &mid).AddComponent<Probe>("leaf");
  world.Step(kTiny);
  Take();

  Ref<GameObject> ref(root);
  world.Destroy(root);
  EXPECT_TRUE(ref) << "the object lives until the end of the frame";
  EXPECT_FALSE(root.activeInHierarchy()) << "but takes part in nothing from now on";
  world.Step(kTiny);
  // Children go before their parents, and each object gets both hooks before the next one does. No
  // Update appears, although Step ran a whole frame after the Destroy call.
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"leaf.OnDisable", "leaf.OnDestroy", "mid.OnDisable",
                                      "mid.OnDestroy", "root.OnDisable", "root.OnDestroy"}));
  EXPECT_FALSE(ref);
  EXPECT_EQ(world.Find("/Root"), nullptr);
}

TEST_F(LifecycleTest, ABrokenFrameTimeAddsNoTime) {
  // Every ordered comparison with NaN is false, so a check for negative time alone would let it
  // through and spoil the clock for good.
  world.Step(std::numeric_limits<float>::quiet_NaN());
  world.Step(-1.0f);
  EXPECT_EQ(world.timeExact(), 0.0);
  world.Step(10.0f);
  EXPECT_NEAR(world.timeExact(), World::kMaxFrameSeconds, 1e-6) << "a stall counts as 1/3 s";
}

TEST_F(LifecycleTest, TimedDestroyWaitsForGameTime) {
  GameObject& o = world.CreateObject("O");
  Ref<GameObject> ref(o);
  world.Destroy(o, 0.5f);
  // Half a second is 30 frames of 1/60 s: the object is still there after 29 and gone at the end
  // of the 30th.
  test::StepFrames(world, 29);
  EXPECT_TRUE(ref);
  test::StepFrames(world, 1);
  EXPECT_FALSE(ref);
}

// A component that destroys an object in Update: the rest of the frame must not touch it.
class Destroyer : public ComponentT<Destroyer> {
 public:
  static constexpr std::string_view kTypeName = "Destroyer";
  Ref<GameObject> victim;
  void Update() override {
    // The Ref turns null once the victim has been removed, so later frames do nothing.
    if (GameObject* v = victim.Get()) world().Destroy(*v);
  }
};

TEST_F(LifecycleTest, ObjectDestroyedMidFrameGetsNoMoreHooks) {
  GameObject& killer = world.CreateObject("Killer");
  GameObject& victim = world.CreateObject("Victim");
  // Hooks follow the order in which components were added, not the age of their objects. The Probe
  // goes in before the Destroyer, so it gets its Update first even though Killer is the older
  // object.
  victim.AddComponent<Probe>("v");
  killer.AddComponent<Destroyer>().victim = &victim;
  world.Step(kTiny);
  EXPECT_EQ(Take(), (std::vector<std::string>{"v.Awake", "v.OnEnable", "v.Start", "v.Update",
                                              "v.OnDisable", "v.OnDestroy"}))
      << "the victim updates before the killer (creation order), then gets no LateUpdate";
}

TEST_F(LifecycleTest, WorldTeardownTellsEveryAwakeComponent) {
  // A world of its own, so that it can be torn down while the journal is still connected.
  auto w = std::make_unique<World>();
  w->CreateObject("A").AddComponent<Probe>("a");
  GameObject& hidden = w->CreateObject("H");
  hidden.SetActive(false);
  hidden.AddComponent<Probe>("h");
  Take();
  w.reset();
  // The hidden probe never had its Awake, so it is not told about the end either.
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
}

class Other : public ComponentT<Other> {
 public:
  static constexpr std::string_view kTypeName = "Other";
};

// The kept list of one type follows the world's components: hidden ones and ones added in play
// are in it, templates never, and a destroyed one stays until the end of its frame, as in
// components().
TEST_F(LifecycleTest, ComponentsOfATypeFollowTheWorld) {
  GameObject& a = world.CreateObject("A");
  Probe& first = a.AddComponent<Probe>("first");
  a.AddComponent<Other>();
  GameObject& hidden = world.CreateObject("Hidden");
  hidden.SetActive(false);
  Probe& asleep = hidden.AddComponent<Probe>("asleep");
  world.CreateObject("T", &world.templateRoot()).AddComponent<Probe>("template");
  // The list keeps the order in which the components were added, and the hidden one is in it
  // although it has not woken.
  EXPECT_EQ(world.ComponentsOfType<Probe>(), (std::vector<Probe*>{&first, &asleep}));
  EXPECT_EQ(world.ComponentsOfType<Other>().size(), 1u);
  world.Step(kTiny);
  GameObject& b = world.CreateObject("B");
  Probe& later = b.AddComponent<Probe>("later");
  EXPECT_EQ(world.ComponentsOfType<Probe>(), (std::vector<Probe*>{&first, &asleep, &later}));
  // Takes both components of A with it, the probe and the Other, so both lists shrink at the end
  // of the next step.
  world.Destroy(a);
  EXPECT_EQ(world.ComponentsOfType<Probe>().size(), 3u) << "until the end of the frame";
  world.Step(kTiny);
  EXPECT_EQ(world.ComponentsOfType<Probe>(), (std::vector<Probe*>{&asleep, &later}));
  EXPECT_TRUE(world.ComponentsOfType<Other>().empty());
}

}  // namespace
}  // namespace cb
