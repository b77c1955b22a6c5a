// Unlock flags: read on creation, applied on start by the group's layer and tag.
#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <vector>

#include "game/state/unlockable.h"
#include "platform/core/object.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

using game::Unlockable;

struct FlagCase {
  const char* name;
  const char* group;
  std::optional<int> stored;  // the group's flag before the start; nullopt: never written
  std::vector<bool> shown;    // each child's activeSelf after the start
};
void PrintTo(const FlagCase& c, std::ostream* os) {
  *os << c.name;
}

class UnlockFlags : public GameTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(UnlockFlags, ShowOrHideTheGroupOnStart) {
  const FlagCase& c = GetParam();
  // Must come before Load, since the flag is read on creation. An empty case leaves the key
  // unwritten, which is a different state from a stored 0.
  if (c.stored) store().SetInt(c.group, *c.stored);
  Load("unlocks.yaml");
  Run(0.05f);
  GameObject& group = Object(std::string("/") + c.group);
  // Stops here on a mismatch, because the loop below uses the same index for both lists. For
  // EmptyHolder both are empty, so the case passes if the start leaves the group alone.
  ASSERT_EQ(group.childCount(), c.shown.size());
  for (size_t i = 0; i < c.shown.size(); ++i)
    EXPECT_EQ(group.GetChild(i)->activeSelf(), c.shown[i]) << group.GetChild(i)->path();
}

// Only a stored 1 means bought; 0, 2 and a missing key all act alike. The groups differ in what 1
// does: ZoneHolder hides its first child, Content shows its first child and leaves the second off,
// and Upstairs shows all three.
INSTANTIATE_TEST_SUITE_P(
    Groups, UnlockFlags,
    ::testing::Values(
        FlagCase{"FreshBuyZoneShowsItsZoneOnly", "ZoneHolder", std::nullopt, {true, false}},
        FlagCase{"BoughtBuyZoneHidesItsZone", "ZoneHolder", 1, {false, false}},
        FlagCase{"FreshContentHidesItsFirstChildOnly", "Content", std::nullopt, {false, false}},
        FlagCase{"BoughtContentShowsItsFirstChildOnly", "Content", 1, {true, false}},
        FlagCase{"ZeroIsNotBought", "Content", 0, {false, false}},
        FlagCase{"OtherValuesAreNotBought", "Content", 2, {false, false}},
        FlagCase{"FreshLevel2HidesItsFirstChild", "Upstairs", std::nullopt, {false, false, false}},
        FlagCase{"BoughtLevel2ShowsEveryChild", "Upstairs", 1, {true, true, true}},
        FlagCase{"OtherValuesLeaveLevel2Closed", "Upstairs", 2, {false, false, false}},
        FlagCase{"AGroupWithNoChildrenIsLeftAlone", "EmptyHolder", 1, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// A holder's flag is written when the payment starts, its content's when the purchase completes.
struct PaymentCase {
  const char* name;
  const char* holder;
  std::optional<int> holderFlag;
  std::optional<int> contentFlag;  // under "Paid", the group PaidHolder's zone sells
  bool zoneShown;
};
void PrintTo(const PaymentCase& c, std::ostream* os) {
  *os << c.name;
}

class HeldZones : public GameTest, public ::testing::WithParamInterface<PaymentCase> {};

// A zone that sells a group is hidden only when both its holder's flag and the content's flag are
// 1. If either is missing the zone stays, so the player can still buy what was not delivered.
TEST_P(HeldZones, CountAsBoughtOnlyWithTheirContent) {
  const PaymentCase& c = GetParam();
  if (c.holderFlag) store().SetInt(c.holder, *c.holderFlag);
  if (c.contentFlag) store().SetInt("Paid", *c.contentFlag);
  Load("unlocks.yaml");
  Run(0.05f);
  EXPECT_EQ(Object(std::string("/") + c.holder + "/Zone").activeSelf(), c.zoneShown);
  // Comparing an empty optional with 1 gives false, so a missing flag and a stored 2 both expect
  // the goods to be hidden.
  EXPECT_EQ(Object("/Paid/Goods").activeSelf(), c.contentFlag == 1);
}

// In ClosedBeforeCompletion the holder has 1 but "Paid" was never written, so the zone is shown
// again. StrayHolder's zone sells nothing, so there is no content to wait for and its own flag is
// enough to hide it.
INSTANTIATE_TEST_SUITE_P(
    Payments, HeldZones,
    ::testing::Values(PaymentCase{"Fresh", "PaidHolder", std::nullopt, std::nullopt, true},
                      PaymentCase{"Completed", "PaidHolder", 1, 1, false},
                      PaymentCase{"ClosedBeforeCompletion", "PaidHolder", 1, std::nullopt, true},
                      PaymentCase{"ContentNotBought", "PaidHolder", 1, 2, true},
                      PaymentCase{"ContentWithoutItsHolder", "PaidHolder", std::nullopt, 1, true},
                      PaymentCase{"ZoneSellingNothing", "StrayHolder", 1, std::nullopt, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GameTest, TheFlagIsTheOneReadOnCreation) {
  Load("unlocks.yaml");
  store().SetInt("Content", 1);  // after creation, before the start
  Run(0.05f);
  // The component keeps the value it read during Load, so the later write reaches the store but
  // neither this field nor the child shown on start.
  EXPECT_EQ(Get<Unlockable>("/Content").prefValue, 0);
  EXPECT_FALSE(Object("/Content/Stuff").activeSelf());
}

TEST_F(GameTest, SetPrefStoresUnderTheGivenKeyNotTheGroupsName) {
  Load("unlocks.yaml");
  Run(0.05f);
  // Uses a key other than the group's name, so the two checks can tell which one was written.
  Get<Unlockable>("/Content").SetPref("Elsewhere", 1);
  EXPECT_EQ(store().GetInt("Elsewhere", 0), 1);
  EXPECT_FALSE(store().HasKey("Content"));
}

TEST_F(GameTest, AFlagWrittenDuringPlayTakesEffectAtTheNextStart) {
  Load("unlocks.yaml");
  Run(0.05f);
  Get<Unlockable>("/ZoneHolder").SetPref("ZoneHolder", 1);
  Run(0.05f);
  // The zone is still shown after more play because the flag is applied on start only; Restart
  // reads the stored 1 and hides it.
  EXPECT_TRUE(Object("/ZoneHolder/Zone").activeSelf());
  Restart();
  Run(0.05f);
  EXPECT_FALSE(Object("/ZoneHolder/Zone").activeSelf());
}

}  // namespace
}  // namespace cb::test
