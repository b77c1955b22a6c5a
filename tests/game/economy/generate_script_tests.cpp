// The clothes rack: items made one every generationSpeed into the lowest free slot, a full rack
// polled every 0.2 s, the carriers' take from the top, the placement slide of a carried item, and
// racks the scene got wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/economy/generate_script.h"
#include "game/economy/product_script.h"
#include "game/player/stack_controller.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

using game::GenerateScript;
using game::ProductScript;

// Drives clothes racks by stepping game frames and reads the state they leave behind: the list of
// items, the full flag and the handle of the generating loop. Most tests use the three-slot
// /SlowRack, which makes one item a second, so the moments when the item count changes show
// whether the rack is pausing or polling. Carriers are played by TakeTop, which removes an entry
// and thereby frees a slot. The carried-item tests go on from there with MoveToDestination, and
// the parameterised ones build a faulty rack by hand and look for its log line.
constexpr float kFrame = 1.0f / 60.0f;

class RackTest : public GameTest {
 protected:
  void SetUp() override {
    MarkAnnounced(0);
    Load("stack.yaml");
  }
  GenerateScript& slow() { return Get<GenerateScript>("/SlowRack"); }
  GameObject& slot(int i) { return Object("/SlowRack/Slot" + std::to_string(i)); }
  // Steps frames until the rack holds `count` items; the game time then (or -1 after `limit` s).
  double TimeWhenHolding(const GenerateScript& rack, size_t count, float limit) {
    // The limit is game time, not wall time. It is checked before each step, so a wait that fails
    // can run over by up to one frame.
    const double end = world().timeExact() + limit;
    // The test is for an exact count, so it also works for a rack that is emptying. If the rack
    // already holds the count, no frame is stepped and the current time comes back.
    while (rack.myObjects.size() != count) {
      if (world().timeExact() >= end) return -1.0;
      StepFrames(world(), 1);
    }
    return world().timeExact();
  }
  // A carrier's take: the top item off the rack, gone.
  void TakeOne(GenerateScript& rack) {
    ProductScript* top = rack.TakeTop();
    // An ASSERT leaves only this helper, not the test that called it. It is here to keep the next
    // line from using a null item.
    ASSERT_NE(top, nullptr);
    world().Destroy(top->gameObject());
  }
};

TEST_F(RackTest, AnUntouchedRackMakesAnItemASecondUntilFullThenOnlyPolls) {
  // Later times are measured from this one, so the start-up of the scene does not enter into the
  // one-second spacing.
  const double first = TimeWhenHolding(slow(), 1, 0.1f);
  ASSERT_GE(first, 0.0) << "the first item comes with the first frame";
  EXPECT_FALSE(slow().isFull);
  // Items can only appear on a frame, hence the tolerance of one frame.
  EXPECT_NEAR(TimeWhenHolding(slow(), 2, 1.5f) - first, 1.0, kFrame);
  EXPECT_FALSE(slow().isFull);
  EXPECT_NEAR(TimeWhenHolding(slow(), 3, 1.5f) - first, 2.0, kFrame);
  EXPECT_TRUE(slow().isFull) << "set with the third item";

  // Three seconds is fifteen polls of a full rack, and long enough for three more items if being
  // full did not stop it.
  Run(3.0f);
  ASSERT_EQ(slow().myObjects.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const ProductScript* item = slow().myObjects[static_cast<size_t>(i)].Get();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->gameObject().parent(), &slot(i)) << "entry " << i << " sits in slot " << i;
    EXPECT_EQ(item->transform().localPosition(), glm::vec3(0.0f));
  }
  // The list could still hold three entries with an extra copy stacked in the last slot, so the
  // slot's own children are counted too.
  EXPECT_EQ(slot(2).children().size(), 1u) << "nothing more is made";
}

TEST_F(RackTest, ACopyKeepsTheTemplatesLocalTurnUnderItsSlot) {
  Run(0.1f);
  const ProductScript* item = slow().myObjects.at(0).Get();
  ASSERT_NE(item, nullptr);
  EXPECT_NEAR(item->transform().localEulerAngles().y, 30.0f, 1e-3f);
  // Both turns are about the y axis, so they add up: 30 of its own plus 90 from the rack. A copy
  // that kept its world turn would read 30 here.
  EXPECT_NEAR(item->transform().eulerAngles().y, 120.0f, 1e-3f) << "the rack is turned by 90";
}

TEST_F(RackTest, TakingFromAFullRackRefillsTheSameSlotWithinAPoll) {
  ASSERT_GE(TimeWhenHolding(slow(), 3, 3.0f), 0.0);
  Run(1.5f);  // past the pause after the third item: the rack only polls now
  TakeOne(slow());
  const double taken = world().timeExact();
  // The limit is below the one-second generation interval, so a refill that waited out a whole
  // interval would return -1.
  const double refilled = TimeWhenHolding(slow(), 3, 0.5f);
  ASSERT_GE(refilled, 0.0);
  // The worst case is a take just after a poll: 0.2 s until the next one, plus one frame to see
  // it.
  EXPECT_LE(refilled - taken, GenerateScript::kFullPollSeconds + kFrame);
  EXPECT_TRUE(slow().isFull) << "full again at once";
  EXPECT_EQ(slow().myObjects.back()->gameObject().parent(), &slot(2));
}

// With the first item at t, the second comes at t + 1 and its pause lasts until t + 2. The takes
// at about t + 1.4 neither shorten nor restart that pause, so slot 0 is filled at t + 2 and slot 1
// at t + 3.
TEST_F(RackTest, TwoTakenDuringThePauseRefillFromTheLowestSlotAtThePausesEnd) {
  const double first = TimeWhenHolding(slow(), 1, 0.1f);
  ASSERT_GE(TimeWhenHolding(slow(), 2, 1.5f), 0.0);
  Run(0.4f);  // in the pause after the second item
  TakeOne(slow());
  TakeOne(slow());
  ASSERT_TRUE(slow().myObjects.empty());
  EXPECT_NEAR(TimeWhenHolding(slow(), 1, 1.0f) - first, 2.0, kFrame) << "when the pause ends";
  EXPECT_EQ(slow().myObjects[0]->gameObject().parent(), &slot(0));
  EXPECT_NEAR(TimeWhenHolding(slow(), 2, 1.5f) - first, 3.0, kFrame);
  EXPECT_EQ(slow().myObjects[1]->gameObject().parent(), &slot(1));
}

TEST_F(RackTest, TheTakeSkipsItemsThatAreGoneAndAnEmptyRackGivesNothing) {
  ASSERT_GE(TimeWhenHolding(slow(), 3, 3.0f), 0.0);
  Ref<ProductScript> bottom = slow().myObjects[0];
  // These two are destroyed behind the rack's back, without TakeTop, so the rack is left to find
  // out for itself that they are gone.
  world().Destroy(slow().myObjects[2]->gameObject());
  world().Destroy(slow().myObjects[1]->gameObject());
  // One frame lets the destruction finish. The rack is still in the pause after its third item, so
  // it cannot refill the slots meanwhile.
  StepFrames(world(), 1);
  EXPECT_EQ(slow().TakeTop(), bottom.Get());
  EXPECT_EQ(slow().TakeTop(), nullptr);
  EXPECT_TRUE(slow().myObjects.empty());
}

TEST_F(RackTest, ACopiedRackRunsALoopOfItsOwn) {
  Run(0.1f);
  GameObject& copy = world().Instantiate(Object("/SlowRack"));
  StepFrames(world(), 1);
  auto& copied = *copy.GetComponent<GenerateScript>();
  EXPECT_TRUE(copied.gen.handle.IsRunning());
  EXPECT_TRUE(slow().gen.handle.IsRunning()) << "starting the copy's loop leaves the original's";
  Run(1.0f);
  // The original made its first item at the start and its second a second later, and about 1.1 s
  // have passed. Any other count would mean the copy had disturbed its loop.
  EXPECT_EQ(slow().myObjects.size(), 2u);
}

// --- the carried item's slide ---

TEST_F(RackTest, APlacedItemSlidesInStackingSpeedAndSettlesAtAWholeYawInRange) {
  // Half a second has to leave at least five items on /Rack, because the loop below takes that
  // many.
  Run(0.5f);
  GenerateScript& rack = Get<GenerateScript>("/Rack");
  GameObject& carrier = world().CreateObject("Carrier");
  std::vector<Ref<ProductScript>> items;
  for (int k = 1; k <= 5; ++k) {
    ProductScript* item = rack.TakeTop();
    ASSERT_NE(item, nullptr);
    item->gameObject().SetParent(&carrier, true);
    // The destination is in the carrier's local space. Items 1 to 5 aim at heights 0.2 to 1.0, so
    // each must settle at a place of its own.
    item->MoveToDestination(glm::vec3(0.0f, 0.2f * static_cast<float>(k), 0.0f));
    items.emplace_back(item);
  }
  Run(0.2f);
  EXPECT_GT(glm::distance(items[0]->transform().localPosition(), glm::vec3(0, 0.2f, 0)), 1e-3f)
      << "still sliding";
  // That makes 0.35 s in all, three frames more than the slide needs.
  Run(0.15f);  // stackingSpeed is 0.3 s
  for (size_t k = 0; k < items.size(); ++k) {
    SCOPED_TRACE("item " + std::to_string(k + 1));
    const Transform& root = items[k]->transform();
    EXPECT_NEAR(
        glm::distance(root.localPosition(), glm::vec3(0, 0.2f * static_cast<float>(k + 1), 0)), 0,
        1e-5f);
    float yaw = root.localEulerAngles().y;
    // An angle just below zero can be reported as nearly 360, so 345 becomes -15 before the range
    // is checked.
    if (yaw > 180.0f) yaw -= 360.0f;
    EXPECT_NEAR(yaw, std::round(yaw), 1e-3f) << "a whole number of degrees";
    EXPECT_GE(yaw, -15.0f - 1e-3f);
    EXPECT_LE(yaw, 14.0f + 1e-3f);
    EXPECT_NEAR(root.localEulerAngles().x, 0.0f, 1e-3f);
    EXPECT_NEAR(root.localEulerAngles().z, 0.0f, 1e-3f);
    EXPECT_EQ(items[k]->childProduct->transform().localPosition(), glm::vec3(0.0f))
        << "the model has hopped onto its root";
  }
}

TEST_F(RackTest, WithoutTheGuardsStackAnItemLandsOnTheNextFrame) {
  Run(0.5f);
  ProductScript* item = Get<GenerateScript>("/Rack").TakeTop();
  ASSERT_NE(item, nullptr);
  world().Destroy(Object("/Guard"));
  // The guard's stack has to be gone before the item is sent off, and the assertion below makes
  // sure of it.
  StepFrames(world(), 1);
  ASSERT_EQ(game::StackController::instance, nullptr);
  item->MoveToDestination(glm::vec3(1, 2, 3));
  StepFrames(world(), 1);
  EXPECT_EQ(item->transform().localPosition(), glm::vec3(1, 2, 3));
}

// --- racks the scene got wrong ---

struct BadRack {
  const char* name;
  // Runs before the rack's first frame, on a rack with one slot, a short interval and no template.
  // The clothes are the working template of /Rack.
  std::function<void(GenerateScript&, GameObject& clothes)> setUp;
  const char* said;  // in the log line
};
// GoogleTest finds this by argument type and prints the case's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const BadRack& c, std::ostream* os) {
  *os << c.name;
}

class BadRacks : public RackTest, public ::testing::WithParamInterface<BadRack> {};

TEST_P(BadRacks, MakeNothingAndSaySoNamingTheRack) {
  LogCapture log;
  GameObject& holder = world().CreateObject("Broken");
  // Held by Ref because the SlotGone case destroys it. The check further down must test the
  // reference before it asks for children.
  const Ref<GameObject> slotObject = &world().CreateObject("Slot", &holder);
  auto& rack = holder.AddComponent<GenerateScript>();
  rack.positions.emplace_back(&slotObject->transform());
  // At this speed a working rack would fill its slot well within the half second, so an empty list
  // means something.
  rack.generationSpeed = 0.1f;
  GetParam().setUp(rack, *Get<GenerateScript>("/Rack").productTemplate);
  Run(0.5f);
  EXPECT_TRUE(rack.myObjects.empty());
  EXPECT_TRUE(!slotObject || slotObject->children().empty());
  EXPECT_FALSE(rack.gen.handle.IsRunning());
  // Both the path and the reason must stand in the same line, so a message about another object
  // does not count.
  bool said = false;
  for (const std::string& line : log.lines())
    said = said || (line.find("/Broken") != std::string::npos &&
                    line.find(GetParam().said) != std::string::npos);
  EXPECT_TRUE(said) << "no log line about /Broken saying '" << GetParam().said << "'";
}

INSTANTIATE_TEST_SUITE_P(Scene, BadRacks,
                         ::testing::Values(BadRack{"NoSlots",
                                                   [](GenerateScript& r, GameObject& clothes) {
                                                     r.positions.clear();
                                                     // The template is set so that the missing slots are
                                                     // the only fault.
                                                     r.productTemplate = &clothes;
                                                   },
                                                   "without slots"},
                                           BadRack{"NoTemplate",
                                                   [](GenerateScript&, GameObject&) {},
                                                   "without a productTemplate"},
                                           BadRack{"TemplateWithoutProductScript",
                                                   [](GenerateScript& r, GameObject& clothes) {
                                                     // The ProductScript sits on the template's root, so
                                                     // its child is an object without one.
                                                     r.productTemplate = clothes.FindChild("Model");
                                                   },
                                                   "has no ProductScript"},
                                           BadRack{"SlotGone",
                                                   [](GenerateScript& r, GameObject& clothes) {
                                                     r.productTemplate = &clothes;
                                                     // The list still has its entry here, which sets this
                                                     // case apart from the one without slots.
                                                     r.world().Destroy(
                                                         r.positions[0]->gameObject());
                                                   },
                                                   "is gone"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RackTest, TheRackWithoutSlotsInTheSceneMakesNothing) {
  Run(1.0f);
  EXPECT_TRUE(Get<GenerateScript>("/BareRack").myObjects.empty());
  // No items in no slots must not pass for a full rack.
  EXPECT_FALSE(Get<GenerateScript>("/BareRack").isFull);
}

}  // namespace
}  // namespace cb::test
