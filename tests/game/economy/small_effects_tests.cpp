// The small scene effects: SelfDestroy's delay, CameraLookAt's turn with the view, and
// LiquidAnim's frames, timing and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include <glm/glm.hpp>

#include "game/economy/camera_look_at.h"
#include "game/economy/liquid_anim.h"
#include "game/economy/self_destroy.h"
#include "game/economy/texture2d.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

using game::LiquidAnim;
using game::SelfDestroy;
using game::Texture2D;

// Loads a scene with three small effects, steps frames and compares what they show with values
// worked out by hand. The liquid reads its tile settings and cuts its sheet in the first frame, so
// tests change fields, sheets or the texture library between SetUp and the first StepFrames.
// Sheets have numbered pixels, which lets one pixel tell where a frame was cut from. After that
// first frame only time moves the animation on, and the expected frame follows from the number of
// frames stepped.
constexpr char kSheetPath[] = "textures/liquid.png";

// Every pixel of the sheet is different: (x, y) holds y × width + x + 1.
Texture2D NumberedSheet(int width, int height) {
  Texture2D sheet(width, height);
  // On a sheet 512 wide, (0, 0) holds 1, (1, 0) holds 2 and (0, 1) holds 513. No pixel holds 0, so
  // a 0 in a cut frame would have come from nowhere on the sheet.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) sheet.SetPixel(x, y, static_cast<uint32_t>(y * width + x + 1));
  return sheet;
}

class EffectsTest : public GameTest {
 protected:
  void SetUp() override {
    Load("effects.yaml");
    textures.Add(kSheetPath, NumberedSheet(512, 512));
    // The world gets a pointer to the fixture's own library, so a sheet that a test adds
    // afterwards under the same path is the one that gets cut.
    world().Provide<game::TextureLibrary>(&textures);
  }
  LiquidAnim& liquid() { return Get<LiquidAnim>("/Liquid"); }

  game::TextureLibrary textures;  // the sheet of the liquid's material
  // Stays empty; the missing-sheet test provides it in place of the other.
  game::TextureLibrary noSheets;
};

// --- SelfDestroy ---

class SelfDestroyTimers : public EffectsTest, public ::testing::WithParamInterface<float> {};

TEST_P(SelfDestroyTimers, RemoveTheObjectTimerSecondsAfterItStarts) {
  const float timer = GetParam();
  GameObject& spark = world().Instantiate(Object("@Spark"));
  // Set before the first frame, because the timer starts counting there.
  spark.GetComponent<SelfDestroy>()->timer = timer;
  const Ref<GameObject> ref(spark);
  StepFrames(world(), 1);  // it starts in this frame
  const double started = world().timeExact();
  if (timer <= 0.0f) {
    EXPECT_FALSE(ref) << "removed at the end of the frame in which it starts";
    return;
  }
  while (ref && world().timeExact() - started < timer + 1.0) StepFrames(world(), 1);
  // The loop above also stops a second past the timer, so an object that is never removed fails
  // here instead of hanging the test.
  EXPECT_FALSE(ref);
  const double lived = world().timeExact() - started;
  EXPECT_GE(lived, timer - 1e-4);
  // Removal can only happen on a frame, so it may come up to one frame late: a timer of 0.5 s ends
  // between 0.5 and about 0.517 s.
  EXPECT_LT(lived, timer + kFrame60);
}

INSTANTIATE_TEST_SUITE_P(SelfDestroy, SelfDestroyTimers, ::testing::Values(0.0f, -1.0f, 0.5f, 2.0f),
                         [](const auto& p) {
                           // Test names may hold only letters, digits and underscores, so -1 and
                           // 0.5 cannot be used as they are. The number after Seconds is the index
                           // of the case, not its length.
                           return p.index == 0   ? std::string("Zero")
                                  : p.index == 1 ? std::string("Negative")
                                                 : "Seconds" + std::to_string(p.index);
                         });

TEST_F(EffectsTest, ATemplatesSelfDestroyNeverRuns) {
  Run(1.0f);
  // The copies are made from this object, so it has to outlast them.
  EXPECT_NE(world().Find("@Spark"), nullptr);
}

// --- CameraLookAt ---

struct CameraAngles {
  const char* name;
  glm::vec3 euler;  // degrees
};
void PrintTo(const CameraAngles& c, std::ostream* os) {
  *os << c.name;
}

class CameraLookAtAngles : public EffectsTest,
                           public ::testing::WithParamInterface<CameraAngles> {};

TEST_P(CameraLookAtAngles, TheLabelLooksTheWayTheCameraLooksAndStaysUpright) {
  Object("/MainCamera").transform().SetEulerAngles(GetParam().euler);
  StepFrames(world(), 1);
  const Transform& label = Object("/Labels/Label").transform();
  const Transform& camera = Object("/MainCamera").transform();
  // The label takes the camera's direction and does not turn to face the camera, so the two
  // forward vectors must agree.
  EXPECT_LT(glm::distance(label.forward(), camera.forward()), 1e-4f);
  EXPECT_NEAR(label.right().y, 0.0f, 1e-4f) << "world up is the hint: no roll";
}

// Straight down is the awkward case: the view runs along world up, so the hint alone gives no
// sideways direction. In the rolled case the camera's 35 degrees must not reach the label.
INSTANTIATE_TEST_SUITE_P(CameraLookAt, CameraLookAtAngles,
                         ::testing::Values(CameraAngles{"Tilted", {30, 45, 0}},
                                           CameraAngles{"StraightDown", {90, 0, 0}},
                                           CameraAngles{"Level", {0, -120, 0}},
                                           CameraAngles{"Rolled", {-20, 200, 35}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(EffectsTest, TheLabelFollowsTheViewWhenAShotTakesOverAndBack) {
  const Transform& label = Object("/Labels/Label").transform();
  // The main camera stays active, so a label bound to that one camera would fail here.
  Object("/ShotCamera").SetActive(true);
  StepFrames(world(), 1);
  EXPECT_LT(glm::distance(label.forward(), Object("/ShotCamera").transform().forward()), 1e-4f);
  Object("/ShotCamera").SetActive(false);
  StepFrames(world(), 1);
  EXPECT_LT(glm::distance(label.forward(), Object("/MainCamera").transform().forward()), 1e-4f);
}

TEST_F(EffectsTest, WithoutAViewTheLabelKeepsItsRotation) {
  Object("/MainCamera").SetActive(false);
  const glm::quat before = Object("/Labels/Label").transform().rotation();
  StepFrames(world(), 3);
  // Compared exactly: without a view the rotation must not be written at all, not even with nearly
  // the same value.
  EXPECT_EQ(Object("/Labels/Label").transform().rotation(), before);
}

// --- LiquidAnim ---

struct Tile {
  int frame;
  int column;
  // Counted downwards like the frame numbers, against the direction of the texture's own rows.
  int rowFromTop;
};
void PrintTo(const Tile& t, std::ostream* os) {
  *os << "frame " << t.frame;
}

class LiquidFrames : public EffectsTest, public ::testing::WithParamInterface<Tile> {};

TEST_P(LiquidFrames, AnEightByEightSheetIsCutTopRowFirst) {
  const Texture2D sheet = NumberedSheet(512, 512);
  StepFrames(world(), 1);
  ASSERT_EQ(liquid()._animationTexture.size(), 64u);
  const Tile t = GetParam();
  const Texture2D& frame = liquid()._animationTexture[static_cast<size_t>(t.frame)];
  ASSERT_EQ(frame.width, 64);
  ASSERT_EQ(frame.height, 64);
  const int x0 = t.column * 64;
  // Frame 27 is 3 × 8 + 3, so column 3 of row 3 from the top. Its block starts at x = 192 and y =
  // (7 - 3) × 64 = 256.
  const int y0 = (7 - t.rowFromTop) * 64;  // texture rows count upwards
  // Two opposite corners catch a block that is shifted or of the wrong size, and (10, 50) catches
  // swapped axes.
  for (const glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(63, 63), glm::ivec2(10, 50)})
    EXPECT_EQ(frame.GetPixel(p.x, p.y), sheet.GetPixel(x0 + p.x, y0 + p.y)) << p.x << ", " << p.y;
}

// Frames 7 and 8 lie on either side of the step from the first row to the second.
INSTANTIATE_TEST_SUITE_P(LiquidAnim, LiquidFrames,
                         ::testing::Values(Tile{0, 0, 0}, Tile{7, 7, 0}, Tile{8, 0, 1},
                                           Tile{27, 3, 3}, Tile{63, 7, 7}),
                         [](const auto& p) { return "Frame" + std::to_string(p.param.frame); });

TEST_F(EffectsTest, ASheetThatDoesNotDivideEvenlyDropsTheRemainder) {
  textures.Add(kSheetPath, NumberedSheet(100, 70));
  liquid().AnimTileX = 3;
  liquid().AnimTileY = 2;
  liquid().framesCount = 6;
  StepFrames(world(), 1);
  const Texture2D& topRight = liquid()._animationTexture[2];
  // 100 / 3 gives 33 with one column left over, while 70 / 2 comes out even at 35.
  EXPECT_EQ(topRight.width, 33);
  EXPECT_EQ(topRight.height, 35);
  // Frame 2 is the last of the top row: x = 2 × 33 = 66 and y = 35, the pixel that holds 35 × 100
  // + 66 + 1 = 3567.
  EXPECT_EQ(topRight.GetPixel(0, 0), NumberedSheet(100, 70).GetPixel(66, 35));
}

struct Moment {
  int frames;  // of 1/60 s after the start frame
  int shown;   // mainTextureFrame
};
void PrintTo(const Moment& m, std::ostream* os) {
  *os << m.frames << " frames";
}

class LiquidTiming : public EffectsTest, public ::testing::WithParamInterface<Moment> {};

TEST_P(LiquidTiming, ShowsTwentyFiveFramesASecondInCyclesOfSixtyFour) {
  StepFrames(world(), 1);
  EXPECT_EQ(liquid().mainTextureFrame, 0);
  StepFrames(world(), GetParam().frames);
  // The fraction is dropped before the modulo. Frame 153 gives 63.75 and shows 63, while frame 155
  // gives 64.58, which is 64 and wraps to 0. Frame 6003 gives 2501, and 2501 - 39 × 64 = 5, so the
  // timing has not drifted after 100 s.
  EXPECT_EQ(liquid().mainTextureFrame, GetParam().shown);
}

// 25 fps at 60 frames a second: frame n shows n × 25 / 60, modulo 64 (a cycle of 2.56 s).
INSTANTIATE_TEST_SUITE_P(LiquidAnim, LiquidTiming,
                         ::testing::Values(Moment{1, 0}, Moment{3, 1}, Moment{30, 12},
                                           Moment{153, 63}, Moment{155, 0}, Moment{159, 2},
                                           Moment{6003, 5}),
                         [](const auto& p) { return "After" + std::to_string(p.param.frames); });

TEST_F(EffectsTest, TheTextureScrollsWithoutBoundAndTakesTheScaleEveryFrame) {
  liquid().textureSize = {2.0f, 3.0f};
  const int frames = 6000;  // 100 s
  StepFrames(world(), frames);
  const float seconds = static_cast<float>(frames) / 60.0f;
  // After 100 s the offset is about 10, where a wrapped one would lie between 0 and 1. One frame
  // is worth 0.0017, more than the tolerance, so the start frame has to scroll as well.
  EXPECT_NEAR(liquid().currentOffset.x, 0.1f * seconds, 1e-3f);
  EXPECT_EQ(liquid().currentOffset.y, 0.0f);
  EXPECT_EQ(liquid().mainTextureOffset, liquid().currentOffset);
  EXPECT_EQ(liquid().mainTextureScale, glm::vec2(2.0f, 3.0f));
  // Changed long after the start, to show that the scale is not read just once.
  liquid().textureSize = {1.0f, 1.0f};
  StepFrames(world(), 1);
  EXPECT_EQ(liquid().mainTextureScale, glm::vec2(1.0f, 1.0f));
}

TEST_F(EffectsTest, FewerFramesThanTilesLoopOverTheFramesThereAre) {
  liquid().framesCount = 60;
  StepFrames(world(), 1);
  ASSERT_EQ(liquid()._animationTexture.size(), 60u);
  int highest = -1;
  bool wrapped = false;
  // 600 frames are 10 s, or 250 animation frames: a little over four rounds of 60.
  for (int i = 0; i < 600; ++i) {
    const int before = liquid().mainTextureFrame;
    StepFrames(world(), 1);
    const int now = liquid().mainTextureFrame;
    ASSERT_GE(now, 0);
    ASSERT_LT(now, 60) << "after " << i << " frames";
    highest = std::max(highest, now);
    // The index only falls when the loop starts over.
    wrapped = wrapped || now < before;
  }
  // Each animation frame lasts 2.4 game frames, so sampling once per frame cannot miss the last
  // one.
  EXPECT_EQ(highest, 59);
  EXPECT_TRUE(wrapped);
}

TEST_F(EffectsTest, AMissingSheetIsSaidAndTheTimingRunsOn) {
  world().Provide<game::TextureLibrary>(&noSheets);
  LogCapture log;
  StepFrames(world(), 1);
  EXPECT_TRUE(
      log.Contains("/Liquid: LiquidAnim: the material 'Liquid' has no loaded 2D texture (texture "
                   "'textures/liquid.png')"));
  // The list keeps its full length with empty textures in it, so the frame index still has
  // something to point at.
  ASSERT_EQ(liquid()._animationTexture.size(), 64u);
  EXPECT_EQ(liquid()._animationTexture[0].width, 0);
  StepFrames(world(), 30);
  EXPECT_EQ(liquid().mainTextureFrame, 12);
}

struct BadTiles {
  const char* name;
  int tilesX, tilesY, frames, fps;
};
void PrintTo(const BadTiles& b, std::ostream* os) {
  *os << b.name;
}

class LiquidBadTiles : public EffectsTest, public ::testing::WithParamInterface<BadTiles> {};

TEST_P(LiquidBadTiles, AreSaidAndLeaveItStill) {
  const BadTiles b = GetParam();
  liquid().AnimTileX = b.tilesX;
  liquid().AnimTileY = b.tilesY;
  liquid().framesCount = b.frames;
  liquid().animSpeedFPS = b.fps;
  LogCapture log;
  StepFrames(world(), 10);
  // Ten frames but one line: the fault is reported once, not every frame.
  EXPECT_EQ(log.lines().size(), 1u);
  ASSERT_FALSE(log.lines().empty());
  // Searching backwards from position 0 can only match at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(log.lines()[0].rfind("/Liquid: LiquidAnim needs AnimTileX × AnimTileY", 0), 0u)
      << log.lines()[0];
  // A liquid that started properly shows 0 after its first frame; -1 means no frame was ever
  // chosen.
  EXPECT_EQ(liquid().mainTextureFrame, -1);
  EXPECT_TRUE(liquid()._animationTexture.empty());
}

// 100000 × 100000 is 10,000,000,000, too large for a 32-bit int, so the tile product must not be
// trusted to plain int arithmetic. 1 << 30 does fit, but is far more than the 64 tiles.
INSTANTIATE_TEST_SUITE_P(LiquidAnim, LiquidBadTiles,
                         ::testing::Values(BadTiles{"NoColumns", 0, 8, 64, 25},
                                           BadTiles{"NegativeRows", 8, -2, 64, 25},
                                           BadTiles{"NoFrames", 8, 8, 0, 25},
                                           BadTiles{"BackwardsSpeed", 8, 8, 64, -25},
                                           BadTiles{"HugeSheet", 100000, 100000, 64, 25},
                                           BadTiles{"HugeFrameCount", 8, 8, 1 << 30, 25}),
                         [](const auto& p) { return std::string(p.param.name); });

// A sheet is cut by index arithmetic over one flat array: a pixel or a block outside it would read
// or write someone else's memory, so it is stopped at once.
TEST(Texture2DDeathTest, NothingOutsideTheTextureIsTouched) {
  // The checks are assertions, so in a build without them nothing would stop the calls below.
  CB_SKIP_WITHOUT_ASSERTS();
  Texture2D sheet(4, 2);
  EXPECT_DEATH(Texture2D(-1, 2), "a size cannot be negative");
  // Valid columns are 0 to 3. In a flat array, column 4 of row 0 is the first pixel of row 1, so a
  // check of the index alone would let it through.
  EXPECT_DEATH(static_cast<void>(sheet.GetPixel(4, 0)), "GetPixel: outside the texture");
  EXPECT_DEATH(sheet.SetPixel(0, -1, 0), "SetPixel: outside the texture");
  // The corner (2, 0) is inside, but 2 + 3 = 5 goes past the width of 4, so the far edge has to be
  // checked too.
  EXPECT_DEATH(static_cast<void>(sheet.Block(2, 0, 3, 2)), "the block must lie inside the texture");
}

}  // namespace
}  // namespace cb::test
