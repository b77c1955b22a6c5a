// The guard's stone stack on scenes/stack.yaml: picking stones up (each once, each into its own
// slot, on the pile shared with the goods) and unloading them into the grinder one every 0.25 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/economy/generate_script.h"
#include "game/economy/product_script.h"
#include "game/economy/stone_grinder.h"
#include "game/inmates/npc_manager.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

using game::PLAYERSTATE;
using game::StackController;

// Follows stones onto the guard's pile and off it again into the grinder, checking slots, timing
// and the cash notes that come back. The pile's top is StackController's currentPosition, which
// picking up raises by 0.5 a stone and unloading lowers again. SetUp and MakeStone list their
// stones in NpcManager, because a landed stone must leave that list for stoneStack. The unloading
// tests skip the picking up: Load(n) fills the pile, and the references it returns turn null as
// the grinder uses up the stones, which is how the tests time each one.
class StoneTest : public GameTest {
 protected:
  void SetUp() override {
    MarkAnnounced(0);
    Load("stack.yaml");
    Run(0.5f);
    npcs().stones.emplace_back(&Object("/Stone"));
  }

  StackController& stack() { return Get<StackController>("/Guard"); }
  game::PlayerController& guard() { return Get<game::PlayerController>("/Guard"); }
  game::NpcManager& npcs() { return *game::NpcManager::instance; }
  game::StoneGrinder& grinder() { return Get<game::StoneGrinder>("/Grinder"); }
  bool Announced(int objective) {
    return store().GetInt("Objective " + std::to_string(objective), 0) == 1;
  }
  // A mined stone lying at `at`, listed in NpcManager's stones.
  GameObject& MakeStone(const std::string& name, glm::vec3 at) {
    GameObject& stone = world().CreateObject(name);
    stone.SetTag("CoalStone");
    stone.transform().SetPosition(at);
    stone.AddComponent<Collider>().isTrigger = true;
    npcs().stones.emplace_back(&stone);
    return stone;
  }
  // `n` stones already on the guard, as picked up.
  std::vector<Ref<GameObject>> Load(int n) {
    std::vector<Ref<GameObject>> stones;
    for (int i = 0; i < n; ++i) {
      GameObject& stone = world().CreateObject("Carried" + std::to_string(i), &Object("/Guard"));
      stone.transform().SetLocalPosition(stack().currentPosition);
      stack().currentPosition += stack().stoneThreshold;
      stack().stoneStack.emplace_back(&stone);
      stones.emplace_back(&stone);
    }
    return stones;
  }
  using GameTest::Load;
  // Frames stepped until `done()` holds, or -1.
  template <class F>
  int FramesUntil(F done, int limit = 120) {
    for (int frames = 0; frames <= limit; ++frames) {
      if (done()) return frames;
      StepFrames(world(), 1);
    }
    return -1;
  }
  // The tolerance absorbs rounding in heights that are summed from float steps.
  static bool Near(glm::vec3 a, glm::vec3 b) { return glm::distance(a, b) < 1e-4f; }
};

// --- picking up ---

TEST_F(StoneTest, AStoneHopsOntoTheTopAndIsListedWhenItLands) {
  // Held as a reference because the stone's path changes once it hangs under the guard.
  Ref<GameObject> stone = &Object("/Stone");
  MoveGuardTo("/Stone");
  EXPECT_EQ(stone->parent(), &Object("/Guard"));
  EXPECT_TRUE(stack().stoneStack.empty()) << "still in the air";
  EXPECT_EQ(npcs().stones.size(), 1u);
  EXPECT_TRUE(Near(stack().currentPosition, glm::vec3(0, 0.5f, 0))) << "raised at once";
  EXPECT_EQ(haptics.Count(HapticImpact::Soft), 1u);
  // Outlasts the hop but not the scale punch that follows the landing, hence the further 0.2 s
  // before the scale is checked.
  Run(0.25f);
  ASSERT_EQ(stack().stoneStack.size(), 1u);
  EXPECT_EQ(stack().stoneStack[0].Get(), stone.Get());
  EXPECT_TRUE(npcs().stones.empty());
  EXPECT_TRUE(Near(stone->transform().localPosition(), glm::vec3(0)));
  Run(0.2f);
  EXPECT_TRUE(Near(stone->transform().localScale(), glm::vec3(1))) << "the punch settles";
}

TEST_F(StoneTest, AStoneWalkedThroughTwiceIsPickedUpOnce) {
  // Read before the pick-up, because afterwards the stone moves with the guard.
  const glm::vec3 lying = Object("/Stone").transform().position();
  MoveGuardTo("/Stone");
  MoveGuardHome();
  Object("/Guard").transform().SetPosition(lying);  // riding on the guard, in its zone all along
  Run(0.3f);
  EXPECT_EQ(stack().stoneStack.size(), 1u);
  EXPECT_TRUE(Near(stack().currentPosition, glm::vec3(0, 0.5f, 0)));
}

// The top is raised when a hop starts, not when it lands, so a second stone taken in mid-flight
// finds the next slot free.
TEST_F(StoneTest, StonesInFlightTogetherTakeSlotsOfTheirOwn) {
  MakeStone("Near", glm::vec3(0, 0, -10.3f));  // both zones touched at once
  MoveGuardTo("/Stone");
  Run(0.3f);
  ASSERT_EQ(stack().stoneStack.size(), 2u);
  // True when exactly one of the two stones lies in the bottom slot, whichever landed first. Two
  // stones sharing a slot would make both sides equal.
  EXPECT_TRUE(Near(stack().stoneStack[0]->transform().localPosition(), glm::vec3(0)) !=
              Near(stack().stoneStack[1]->transform().localPosition(), glm::vec3(0)));
  EXPECT_TRUE(Near(stack().currentPosition, glm::vec3(0, 1, 0)));
}

// Goods raise the top by 0.2 and stones by 0.5, both through currentPosition. From 1, the three
// additions give 1.2, 1.7 and 1.9, so each kind has to see the raise made by the other.
TEST_F(StoneTest, StonesAndGoodsPileOnOneTop) {
  stack().currentPosition = glm::vec3(0, 1, 0);
  const GameObject& stone = Object("/Stone");
  auto& rack = Get<game::GenerateScript>("/Rack");
  stack().AddProduct(rack.TakeTop());  // goods: raise, then place -> 1.2
  MoveGuardTo("/Stone");               // stones: place, then raise -> 1.2, top 1.7
  MoveGuardHome();
  stack().AddProduct(rack.TakeTop());  // -> 1.9
  Run(0.5f);
  EXPECT_TRUE(Near(stone.transform().localPosition(), glm::vec3(0, 1.2f, 0)));
  EXPECT_TRUE(Near(stack().playerStack[1]->transform().localPosition(), glm::vec3(0, 1.9f, 0)));
  EXPECT_TRUE(Near(stack().currentPosition, glm::vec3(0, 1.9f, 0)));
}

// --- unloading ---

TEST_F(StoneTest, ThreeStonesGoAQuarterSecondApartThenObjective10) {
  // Vector index 2 is the top of the pile, so the stones are expected to vanish in the order 2, 1,
  // 0.
  std::vector<Ref<GameObject>> stones = Load(3);
  LogCapture log;
  MoveGuardTo("/Grinder");  // two frames: the unloading began in one of them
  EXPECT_EQ(guard().playerState, PLAYERSTATE::DROPPING);
  EXPECT_EQ(stones[2]->parent(), nullptr) << "the top one leaves first";
  EXPECT_EQ(stones[1]->parent(), &Object("/Guard"));
  MoveGuardHome();  // leaving does not stop it
  // 0.2 s to the end of the first stone's move, then 0.25 s a stone.
  const int first = FramesUntil([&] { return !stones[2]; });
  // A move of 0.2 s is 12 frames at 60 a second. The guard's moves above have already used some of
  // them, which leaves 9 to 12.
  EXPECT_GE(first, 9);
  EXPECT_LE(first, 12);
  EXPECT_EQ(grinder().cashObjects.size(), 1u) << "one note a stone";
  EXPECT_EQ(stack().stoneStack.size(), 2u);
  // 0.25 s from one stone to the next is exactly 15 frames.
  EXPECT_EQ(FramesUntil([&] { return !stones[1]; }), 15);
  EXPECT_EQ(FramesUntil([&] { return !stones[0]; }), 15);
  EXPECT_FALSE(Announced(10));
  const int end = FramesUntil([&] { return Announced(10); });
  // The last stone is gone 0.2 s into its 0.25 s turn. The remaining 0.05 s is about 3 frames, and
  // one frame either way is allowed.
  EXPECT_GE(end, 2);
  EXPECT_LE(end, 4);
  EXPECT_EQ(grinder().cashObjects.size(), 3u);
  EXPECT_TRUE(stack().stoneStack.empty());
  EXPECT_EQ(log.Count("Stone Calling"), 3u);
  EXPECT_EQ(guard().playerState, PLAYERSTATE::DROPPING) << "the unloading does not set it back";
  // Three stones lowered the top by 0.5 each, from 1.5 to 0.
  EXPECT_TRUE(Near(stack().currentPosition, glm::vec3(0)));
  EXPECT_EQ(haptics.Count(HapticImpact::Light), 3u);
}

TEST_F(StoneTest, AStoneEntersTheGrinderThroughItsMouth) {
  std::vector<Ref<GameObject>> stones = Load(1);
  MoveGuardTo("/Grinder");
  const glm::vec3 mouth = Object("/Grinder/Mouth").transform().position();
  const glm::vec3 inside = Object("/Grinder/Inside").transform().position();
  // Starts out huge so that the first sample replaces it.
  float nearestMouth = 1e9f;
  glm::vec3 last(0);
  while (stones[0]) {
    // Sampled before each step, so when the stone is gone this still holds the last place it was
    // seen.
    last = stones[0]->transform().position();
    nearestMouth = std::min(nearestMouth, glm::distance(last, mouth));
    StepFrames(world(), 1);
  }
  EXPECT_LT(nearestMouth, 0.05f);
  EXPECT_LT(glm::distance(last, inside), 0.4f) << "a frame before it arrived";
  // The note is made when the stone is used up, but the total counts it only after it has landed.
  Run(0.3f);
  EXPECT_EQ(grinder().totalCashGenerated, 1) << "its note landed";
}

TEST_F(StoneTest, LeavingDroppingEndsTheUnloadingAfterTheCurrentStone) {
  std::vector<Ref<GameObject>> stones = Load(3);
  MoveGuardTo("/Grinder");
  MoveGuardHome();
  // Changed while the top stone is on its way. The state is looked at between stones, so that one
  // is finished and the other two stay, with the top down from 1.5 to 1.
  guard().playerState = PLAYERSTATE::STACKING;  // a rack entered on the way
  Run(0.5f);
  EXPECT_FALSE(stones[2]) << "the stone on its way was finished";
  EXPECT_TRUE(stones[1] && stones[0]);
  EXPECT_EQ(stack().stoneStack.size(), 2u);
  EXPECT_EQ(stones[1]->parent(), &Object("/Guard"));
  EXPECT_EQ(grinder().cashObjects.size(), 1u);
  EXPECT_TRUE(Announced(10)) << "every end asks for it";
  EXPECT_TRUE(Near(stack().currentPosition, glm::vec3(0, 1.0f, 0)));
}

TEST_F(StoneTest, AGrinderWithoutItsPointsSaysSoAndKeepsTheStones) {
  // An empty reference takes the place of the start point. The stone must then still be listed and
  // still hang under the guard, so nothing may come off the pile first.
  grinder().startPos = Ref<Transform>();
  std::vector<Ref<GameObject>> stones = Load(1);
  LogCapture log;
  MoveGuardTo("/Grinder");
  Run(0.5f);
  EXPECT_TRUE(log.Contains("/Grinder: a StoneGrinder without startPos or endPos takes no stone"));
  EXPECT_EQ(stack().stoneStack.size(), 1u);
  EXPECT_EQ(stones[0]->parent(), &Object("/Guard"));
}

TEST_F(StoneTest, AStoneDestroyedOnTheGuardIsSkipped) {
  std::vector<Ref<GameObject>> stones = Load(2);
  // Index 1 is the top, so the unloading meets the dead entry first. It has to pass over it and go
  // on to the stone below, and only the live stone earns a note.
  world().Destroy(*stones[1]);
  StepFrames(world(), 1);
  MoveGuardTo("/Grinder");
  Run(0.6f);
  EXPECT_FALSE(stones[0]);
  EXPECT_EQ(grinder().cashObjects.size(), 1u);
  EXPECT_TRUE(Announced(10));
}

}  // namespace
}  // namespace cb::test
