// Destroying follows the hierarchy as it is at the end of the frame: an object moved out of a
// destroyed subtree, moved into one, or made under one while it is being removed, goes with it and
// is never left behind running.
#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace cb {
namespace {

// Counts into a tally outside itself, which outlives the object.
class Counter : public ComponentT<Counter> {
 public:
  static constexpr std::string_view kTypeName = "Counter";
  int* updates = nullptr;
  void Update() override {
    if (updates != nullptr) ++*updates;
  }
};

// Makes a copy of `spawn` under its own, dying object (debris left by something destroyed).
class SpawnOnDestroy : public ComponentT<SpawnOnDestroy> {
 public:
  static constexpr std::string_view kTypeName = "SpawnOnDestroy";
  GameObject* spawn = nullptr;
  void OnDestroy() override { world().Instantiate(*spawn, &gameObject()); }
};

int LiveCounters(const World& world) {
  int n = 0;
  for (const Component* c : world.components()) n += c->TypeName() == Counter::kTypeName;
  return n;
}

class DestroyedSubtree : public ::testing::Test {
 protected:
  World world;
  GameObject& parent = world.CreateObject("Parent");
  GameObject& child = world.CreateObject("Child", &parent);
};

TEST_F(DestroyedSubtree, ChildMovedOutOfADestroyedParentIsStillRemoved) {
  world.Step(0.001f);
  const Ref<GameObject> ref(child);
  world.Destroy(parent);
  child.SetParent(nullptr);
  EXPECT_TRUE(child.destroyed());
  world.Step(0.001f);
  EXPECT_FALSE(ref) << "the child was destroyed with its parent, wherever it was moved";
  EXPECT_TRUE(world.roots().empty());
}

TEST_F(DestroyedSubtree, ObjectMovedUnderADestroyedParentGoesWithIt) {
  GameObject& other = world.CreateObject("Other");
  int updates = 0;
  other.AddComponent<Counter>().updates = &updates;
  world.Step(0.001f);
  const Ref<GameObject> ref(other);
  world.Destroy(parent);
  other.SetParent(&parent);
  EXPECT_TRUE(other.destroyed());
  EXPECT_FALSE(other.activeInHierarchy());
  world.Step(0.001f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(updates, 1) << "no Update after it joined the destroyed subtree";
  EXPECT_TRUE(world.roots().empty());
}

TEST_F(DestroyedSubtree, CopyMadeUnderADyingObjectInOnDestroyIsNotOrphaned) {
  GameObject& debris = world.CreateObject("Debris", &world.templateRoot());
  debris.AddComponent<Counter>();
  child.AddComponent<SpawnOnDestroy>().spawn = &debris;
  world.Step(0.001f);
  world.Destroy(parent);
  world.Step(0.001f);
  world.Step(0.001f);
  EXPECT_EQ(LiveCounters(world), 0) << "a copy made under a removed object must not run on";
  EXPECT_TRUE(world.roots().empty());
}

}  // namespace
}  // namespace cb
