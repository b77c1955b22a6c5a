// Cells: restoring the two inmates of a bought cell one second after start, and the laying-place
// counter as inmates lie down.
#include <gtest/gtest.h>

#include "game/state/unlockable.h"
#include "platform/core/object.h"
#include "platform/scene/renderer.h"
#include "tests/game/inmates/inmates_test.h"

namespace cb::test {
namespace {

using game::AiController;
using game::CellInfo;

class CellTest : public InmatesTest {
 protected:
  CellInfo& cell(const char* path) { return Get<CellInfo>(path); }
};

// The purchase is written to the store and the game restarted, because the start is what brings
// inmates back. Checks at 0.9 s and 1.1 s sit on either side of the one-second delay.
TEST_F(CellTest, ABoughtCellComesBackWithTwoRestedInmatesOneSecondAfterStart) {
  store().SetInt("CellA", 1);
  Restart();
  Run(0.9f);
  EXPECT_TRUE(cell("/CellA").prisoner.empty());
  EXPECT_TRUE(cell("/CellA").canOpen);
  Run(0.2f);
  CellInfo& a = cell("/CellA");
  ASSERT_EQ(a.prisoner.size(), 2u);
  // The counter ends at 1, the same value that jailing two inmates by hand leaves.
  EXPECT_EQ(a.current, 1);
  EXPECT_TRUE(a.isFull);
  EXPECT_TRUE(a.maxText->activeSelf());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const AiController& ai = *a.prisoner[static_cast<size_t>(i)];
    const char* stand = i == 0 ? "/CellA/Ready0" : "/CellA/Ready1";
    EXPECT_LT(glm::distance(ai.transform().position(), At(stand)), 0.3f);
    EXPECT_TRUE(ai.readyToWork && ai.canGoToPrison && ai.clothesChanged && ai.reached);
    EXPECT_FALSE(ai.isnew || ai.giveMoney || ai.gotHit);
    EXPECT_EQ(ai.state, AiController::State::IDLE);
    EXPECT_TRUE(ai.cap->activeSelf());
    EXPECT_EQ(ai.character->material.name, "Orange");
  }
  EXPECT_TRUE(npcs().prisoners.empty()) << "restored inmates are in no one's charge";
  EXPECT_TRUE(cell("/CellB").prisoner.empty()) << "not bought";
  EXPECT_TRUE(cell("/CellB").canOpen);
}

// The first 1.5 s carry the game past the one-second restore before the purchase is made. The
// stored flag and the component's own value are both set, and the next 3 s would show a late
// refill.
TEST_F(CellTest, ACellBoughtDuringPlayIsFilledByJailingOnly) {
  Run(1.5f);
  store().SetInt("CellB", 1);
  Get<game::Unlockable>("/CellB").prefValue = 1;
  Run(3.0f);
  EXPECT_TRUE(cell("/CellB").prisoner.empty());
  EXPECT_FALSE(cell("/CellB").isFull);
}

// The first inmate leaves the counter at 1 and lies on Lay0. The second takes it to 2 and back to
// 1 and lies on Lay1, so the counter reads the same after both and the positions tell them apart.
TEST_F(CellTest, TheLayingPlaceGoesOneTwoOneAsTwoInmatesLieDown) {
  CellInfo& b = cell("/CellB");
  AiController& first = MakeInmate(At("/CellB/Ready0"));
  Jail(first, b);
  Run(0.3f);
  EXPECT_EQ(b.current, 1);
  EXPECT_EQ(first.state, AiController::State::Resting);
  EXPECT_LT(glm::distance(first.transform().position(), At("/CellB/Lay0")), 1e-3f);
  AiController& second = MakeInmate(At("/CellB/Ready1"));
  Jail(second, b);
  Run(0.3f);
  EXPECT_EQ(b.current, 1) << "went to 2 and back";
  EXPECT_LT(glm::distance(second.transform().position(), At("/CellB/Lay1")), 1e-3f);
  EXPECT_NEAR(second.transform().eulerAngles().y, Object("/CellB/Lay1").transform().eulerAngles().y,
              0.1f);
}

}  // namespace
}  // namespace cb::test
