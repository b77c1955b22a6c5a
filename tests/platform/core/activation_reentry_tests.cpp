// Hooks that change the hierarchy while it is being shown or hidden: one that hides the object it
// is being shown with, one that moves its own object out. The rest of the change must follow the
// hierarchy as the hook left it, and reach every object that is still in it.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/world.h"

namespace cb {
namespace {

// Hides `victim` (its own object when unset) as soon as it is enabled.
class HideOnEnable : public ComponentT<HideOnEnable> {
 public:
  static constexpr std::string_view kTypeName = "HideOnEnable";
  GameObject* victim = nullptr;
  void OnEnable() override { (victim != nullptr ? *victim : gameObject()).SetActive(false); }
};

class Counter : public ComponentT<Counter> {
 public:
  static constexpr std::string_view kTypeName = "Counter";
  int awakes = 0;
  int updates = 0;
  void Awake() override { ++awakes; }
  void Update() override { ++updates; }
};

struct Case {
  const char* name;
  bool hiderOnChild;  // the first child hides the parent, instead of the parent hiding itself
};

class ActivationReentry : public ::testing::TestWithParam<Case> {};

TEST_P(ActivationReentry, ObjectsUnderAnObjectHiddenByItsOwnActivationStayHidden) {
  World world;
  GameObject& parent = world.CreateObject("Parent");
  parent.SetActive(false);
  GameObject& first = world.CreateObject("First", &parent);
  GameObject& second = world.CreateObject("Second", &parent);
  GameObject& grandchild = world.CreateObject("Grandchild", &second);
  HideOnEnable& hider = (GetParam().hiderOnChild ? first : parent).AddComponent<HideOnEnable>();
  hider.victim = &parent;
  const Counter& onParent = parent.AddComponent<Counter>();
  const Counter& onSecond = second.AddComponent<Counter>();
  const Counter& onGrandchild = grandchild.AddComponent<Counter>();

  parent.SetActive(true);
  world.Step(0.001f);

  EXPECT_FALSE(parent.activeInHierarchy());
  EXPECT_FALSE(second.activeInHierarchy());
  EXPECT_FALSE(grandchild.activeInHierarchy());
  EXPECT_EQ(onSecond.awakes + onGrandchild.awakes, 0) << "nothing under a hidden parent wakes";
  EXPECT_EQ(onParent.updates + onSecond.updates + onGrandchild.updates, 0);

  // Shown again for good (the hider has already had its OnEnable), everything takes part.
  hider.SetEnabled(false);
  parent.SetActive(true);
  world.Step(0.001f);
  EXPECT_TRUE(grandchild.activeInHierarchy());
  EXPECT_EQ(onGrandchild.awakes, 1);
  EXPECT_EQ(onGrandchild.updates, 1);
}

INSTANTIATE_TEST_SUITE_P(Hiders, ActivationReentry,
                         ::testing::Values(Case{"ParentHidesItself", false},
                                           Case{"ChildHidesItsParent", true}),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           return std::string(p.param.name);
                         });

// Leaves its parent (a spawned effect detaching itself) when it is shown, or when it is hidden.
class Detach : public ComponentT<Detach> {
 public:
  static constexpr std::string_view kTypeName = "Detach";
  explicit Detach(bool whenShown = true) : onEnable(whenShown) {}
  bool onEnable;
  void OnEnable() override {
    if (onEnable) gameObject().SetParent(nullptr);
  }
  void OnDisable() override {
    if (!onEnable) gameObject().SetParent(nullptr);
  }
};

TEST(ActivationReentry, ChildThatLeavesAsItIsShownDoesNotHideItsSiblings) {
  World world;
  GameObject& parent = world.CreateObject("Parent");
  parent.SetActive(false);
  GameObject& leaving = world.CreateObject("Leaving", &parent);
  GameObject& sibling = world.CreateObject("Sibling", &parent);
  leaving.AddComponent<Detach>();
  const Counter& counter = sibling.AddComponent<Counter>();
  parent.SetActive(true);
  EXPECT_EQ(leaving.parent(), nullptr);
  EXPECT_TRUE(sibling.activeInHierarchy());
  EXPECT_EQ(counter.awakes, 1);
}

TEST(ActivationReentry, ChildThatLeavesAsItIsHiddenDoesNotKeepItsSiblingsShown) {
  World world;
  GameObject& parent = world.CreateObject("Parent");
  GameObject& leaving = world.CreateObject("Leaving", &parent);
  GameObject& sibling = world.CreateObject("Sibling", &parent);
  leaving.AddComponent<Detach>(false);
  const Counter& counter = sibling.AddComponent<Counter>();
  parent.SetActive(false);
  world.Step(0.001f);
  EXPECT_TRUE(leaving.activeInHierarchy()) << "it left for the root, where it is shown";
  EXPECT_FALSE(sibling.activeInHierarchy());
  EXPECT_EQ(counter.updates, 0);
}

}  // namespace
}  // namespace cb
