// The HUD's layout on the window: canvas scaling at several window shapes, rectangles placed by
// anchor, pivot, offset, size and the objects' own position and scale, labels hung over world
// objects, and which button a press lands on.
#include <gtest/gtest.h>

#include <string>

#include "app/window/hud_layout.h"
#include "app/window/view_math.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace cb::window {
namespace {

// Loads one small scene into a World, runs HudLayout::Build over it for a given window size and
// camera matrix, and compares the resulting rectangles, alphas and flags with numbers worked out
// by hand. A null matrix stands for no camera, which leaves the world labels out. Tests may move,
// hide or add to objects, as each loads its own world, but such a change reaches the laid-out
// items only at the next Build. Rectangles are in window pixels with y up.
class HudTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinTypes();
    const SceneLoad load = LoadSceneFile(world_, materials_, "tests/app/window/hud_scene.yaml");
    ASSERT_TRUE(load.ok()) << load.Message();
  }
  // Returns a pointer into hud's own items, so look the item up again after each Build. Null means
  // the object was not laid out, which several tests expect.
  const HudItem* ItemOf(const HudLayout& hud, std::string_view path) {
    for (const HudItem& item : hud.items())
      if (item.object->path() == path) return &item;
    return nullptr;
  }
  Button* ButtonOf(std::string_view path) { return world_.Find(path)->GetComponent<Button>(); }

  MaterialLibrary materials_;
  World world_;
};

TEST(CanvasScale, FitsTheReferenceInsideTheWindow) {
  struct Case {
    glm::vec2 window;
    float scale;
  };
  // The expected scale is the smaller of the two ratios of window to reference: 1280x720 gives
  // min(1280/1080, 720/1920) = 0.375.
  for (const Case& c : {Case{{1080, 1920}, 1.0f}, Case{{540, 960}, 0.5f},
                        Case{{1280, 720}, 0.375f},  // wider than portrait: height matched
                        Case{{1080, 2340}, 1.0f},   // a tall phone: width matched
                        Case{{0, 0}, 0.0f}}) {      // minimised
    EXPECT_FLOAT_EQ(CanvasScale(kReferenceResolution, c.window), c.scale)
        << c.window.x << "x" << c.window.y;
  }
  // A zero reference cannot be divided by; the result expected is the one a 1080x1920 reference
  // gives, 540/1080.
  EXPECT_FLOAT_EQ(CanvasScale({0, 0}, {540, 960}), 0.5f) << "a degenerate reference";
}

struct PlacementCase {
  glm::vec2 window;
  const char* path;
  glm::vec2 min, max;
};

// HudTest is already a testing::Test, so this adds only WithParamInterface; TestWithParam would
// bring in a second Test base.
class HudPlacement : public HudTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(HudPlacement, PutsTheRectWhereAnchorPivotOffsetAndScaleSay) {
  const PlacementCase& c = GetParam();
  HudLayout hud;
  hud.Build(world_, c.window, nullptr);
  const HudItem* item = ItemOf(hud, c.path);
  ASSERT_NE(item, nullptr) << c.path;
  EXPECT_NEAR(item->rect.min.x, c.min.x, 1e-3f);
  EXPECT_NEAR(item->rect.min.y, c.min.y, 1e-3f);
  EXPECT_NEAR(item->rect.max.x, c.max.x, 1e-3f);
  EXPECT_NEAR(item->rect.max.y, c.max.y, 1e-3f);
}

// At 1280x720 the scale is 0.375 and the spare width stays at the sides: Play, 300x120 units,
// becomes 112.5x45 pixels centred on x = 640, hence 583.75 to 696.25. Locked keeps 20 units from
// the top left corner, so its top is 720 - 7.5 = 712.5 there and 2340 - 20 = 2320 on the tall
// window. Corner moves with Panel, its parent.
INSTANTIATE_TEST_SUITE_P(
    Windows, HudPlacement,
    testing::Values(PlacementCase{{1080, 1920}, "/Canvas/Play", {390, 60}, {690, 180}},
                    PlacementCase{{1080, 1920}, "/Canvas/Locked", {20, 1800}, {220, 1900}},
                    PlacementCase{{1080, 1920}, "/Canvas/Panel", {440, 860}, {840, 1060}},
                    PlacementCase{{1080, 1920}, "/Canvas/Panel/Corner", {780, 1000}, {820, 1040}},
                    PlacementCase{{540, 960}, "/Canvas/Play", {195, 30}, {345, 90}},
                    PlacementCase{{540, 960}, "/Canvas/Locked", {10, 900}, {110, 950}},
                    PlacementCase{{540, 960}, "/Canvas/Panel", {220, 430}, {420, 530}},
                    PlacementCase{{540, 960}, "/Canvas/Panel/Corner", {390, 500}, {410, 520}},
                    PlacementCase{{1280, 720}, "/Canvas/Play", {583.75f, 22.5f}, {696.25f, 67.5f}},
                    PlacementCase{{1280, 720}, "/Canvas/Locked", {7.5f, 675}, {82.5f, 712.5f}},
                    PlacementCase{{1280, 720}, "/Canvas/Panel", {602.5f, 322.5f}, {752.5f, 397.5f}},
                    PlacementCase{{1080, 2340}, "/Canvas/Locked", {20, 2220}, {220, 2320}},
                    PlacementCase{{1080, 2340}, "/Canvas/Panel", {440, 1070}, {840, 1270}}));

TEST_F(HudTest, LeavesOutHiddenElementsAndWorldLabelsWithoutACamera) {
  HudLayout hud;
  hud.Build(world_, {1080, 1920}, nullptr);
  EXPECT_EQ(ItemOf(hud, "/Canvas/Hidden"), nullptr);
  EXPECT_EQ(ItemOf(hud, "/Crate/Tag"), nullptr);
  EXPECT_NE(ItemOf(hud, "/Canvas"), nullptr);
  world_.Find("/Canvas")->SetActive(false);
  hud.Build(world_, {1080, 1920}, nullptr);
  EXPECT_TRUE(hud.items().empty());
}

TEST_F(HudTest, HangsAWorldLabelWhereItsObjectAppears) {
  // The camera sits at the origin, unrotated, and sees objects at positive z; its aspect is that
  // of the window passed to Build.
  const glm::mat4 vp =
      ProjectionMatrix(60, 1080.0f / 1920.0f) * ViewMatrix({0, 0, 0}, glm::quat(1, 0, 0, 0));
  HudLayout hud;
  hud.Build(world_, {1080, 1920}, &vp);
  const HudItem* tag = ItemOf(hud, "/Crate/Tag");
  ASSERT_NE(tag, nullptr);
  // The crate is on the view axis, so it appears at the window's centre (540, 960); the 100x40 tag
  // is centred 30 pixels above that.
  EXPECT_NEAR(tag->rect.min.x, 490, 1e-2f);
  EXPECT_NEAR(tag->rect.min.y, 970, 1e-2f);
  EXPECT_NEAR(tag->rect.max.x, 590, 1e-2f);
  EXPECT_NEAR(tag->rect.max.y, 1010, 1e-2f);
  EXPECT_EQ(&hud.items().front(), tag) << "world labels are drawn under the screen HUD";

  // A label with a position of its own hangs that many metres from its object, not pixels.
  const HudItem* sign = ItemOf(hud, "/Crate/Sign");
  ASSERT_NE(sign, nullptr);
  const ScreenPoint above = WorldToScreen(vp, {0, 2, 5}, {1080, 1920});
  EXPECT_NEAR(sign->rect.min.x, above.pixel.x, 1e-2f);
  EXPECT_NEAR(sign->rect.min.y, above.pixel.y, 1e-2f);
  EXPECT_GT(sign->rect.min.y, tag->rect.max.y + 100)
      << "two metres up is well above the tag (y up)";

  world_.Find("/Crate")->transform().SetPosition({0, 0, -5});  // behind the camera
  hud.Build(world_, {1080, 1920}, &vp);
  EXPECT_EQ(ItemOf(hud, "/Crate/Tag"), nullptr);
}

TEST_F(HudTest, AWorldLabelUnderAPanelIsCoveredAndAFarOneFades) {
  const glm::mat4 vp =
      ProjectionMatrix(60, 1080.0f / 1920.0f) * ViewMatrix({0, 0, 0}, glm::quat(1, 0, 0, 0));
  HudLayout hud;
  hud.Build(world_, {1080, 1920}, &vp);
  ASSERT_NE(ItemOf(hud, "/Crate/Tag"), nullptr);
  EXPECT_FALSE(ItemOf(hud, "/Crate/Tag")->covered) << "/Canvas/Panel has no image: not a panel";

  // The same panel with an image is drawn over the tag: the tag must not show through it.
  Image& image = world_.Find("/Canvas/Panel")->AddComponent<Image>();
  // Whether a label is covered is worked out in Build, so each change to the image needs another
  // Build before the check.
  hud.Build(world_, {1080, 1920}, &vp);
  EXPECT_TRUE(ItemOf(hud, "/Crate/Tag")->covered);
  EXPECT_FALSE(ItemOf(hud, "/Canvas/Panel")->covered) << "only world labels are ever covered";
  image.color.a = 0.0f;  // an invisible image hides nothing
  hud.Build(world_, {1080, 1920}, &vp);
  EXPECT_FALSE(ItemOf(hud, "/Crate/Tag")->covered);

  // Distance: whole up to kLabelFadeStart, gone from kLabelFadeEnd.
  struct Case {
    float z;
    float alpha;  // < 0: not laid out
  };
  // Halfway between the two distances a linear fade gives 0.5. The crate is on the view axis, so
  // its z is its distance from the camera.
  const float middle = (kLabelFadeStart + kLabelFadeEnd) * 0.5f;
  for (const Case& c : {Case{10.0f, 1.0f}, Case{middle, 0.5f}, Case{kLabelFadeEnd + 5.0f, -1.0f}}) {
    world_.Find("/Crate")->transform().SetPosition({0, 0, c.z});
    hud.Build(world_, {1080, 1920}, &vp);
    const HudItem* tag = ItemOf(hud, "/Crate/Tag");
    if (c.alpha < 0.0f) {
      EXPECT_EQ(tag, nullptr) << c.z;
      continue;
    }
    ASSERT_NE(tag, nullptr) << c.z;
    EXPECT_NEAR(tag->alpha, c.alpha, 0.02f) << c.z;
    EXPECT_FLOAT_EQ(ItemOf(hud, "/Canvas/Panel")->alpha, 1.0f) << "the screen HUD never fades";
  }
}

TEST_F(HudTest, FindsTheShownButtonUnderThePointer) {
  HudLayout hud;
  hud.Build(world_, {540, 960}, nullptr);
  // At this size Play covers (195, 30) to (345, 90), so the first press hits its centre, the
  // second its lower left corner, and the one at y = 95 passes 5 pixels above it.
  EXPECT_EQ(hud.ButtonAt({270, 60}), ButtonOf("/Canvas/Play"));
  EXPECT_EQ(hud.ButtonAt({195, 30}), ButtonOf("/Canvas/Play")) << "the edge counts";
  EXPECT_EQ(hud.ButtonAt({60, 925}), ButtonOf("/Canvas/Locked")) << "shown, though not clickable";
  EXPECT_EQ(hud.ButtonAt({50, 50}), nullptr) << "the hidden button";
  EXPECT_EQ(hud.ButtonAt({270, 95}), nullptr);

  ButtonOf("/Canvas/Play")->SetEnabled(false);
  // No Build comes between: ButtonAt goes by the button's state at the time of the press, not as
  // it was at layout.
  EXPECT_EQ(hud.ButtonAt({270, 60}), nullptr) << "a disabled Button is not shown";
}

}  // namespace
}  // namespace cb::window
