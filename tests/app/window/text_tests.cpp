// Finding the font through the XDG data dirs, laying out label text (alignment, line breaks, bad
// UTF-8), image fills, the fixed game rate and the bundled level's lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/window/controls.h"
#include "app/window/font.h"
#include "app/window/frame_clock.h"
#include "app/window/hud_draw.h"
#include "app/window/window_app.h"

namespace cb::window {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the test's temporary directory.
fs::path Folder(const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / ("cb_window_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void Touch(const fs::path& path, const std::string& content = "x") {
  // An ofstream does not create missing folders. The temporary stream closes at the end of its
  // statement, so the content is written by the time this returns.
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

TEST(FontLookup, TakesTheFirstDataDirThatHasTheFont) {
  const fs::path empty = Folder("empty"), has = Folder("has"), also = Folder("also");
  Touch(has / kFontFile);
  Touch(also / kFontFile);
  // The relative entry is passed over, the empty folder has no font, and "has" wins over "also" by
  // its place in the list; the slash after it must not show up twice in the result.
  const std::string dirs =
      "relative/dir:" + empty.string() + ":" + has.string() + "/:" + also.string();
  EXPECT_EQ(FindFontFile(dirs), (has / kFontFile).string());
  EXPECT_EQ(FindFontFile(empty.string()), "");
  EXPECT_EQ(FindFontFile("::"), "");
}

TEST(FontAtlas, RefusesAFileThatIsNoFontAndThenDrawsNoText) {
  const fs::path dir = Folder("notafont");
  Touch(dir / "bad.ttf", "this is not a font at all, just some text");
  FontAtlas font;
  std::string error;
  EXPECT_FALSE(font.Load((dir / "bad.ttf").string(), error));
  EXPECT_NE(error.find("bad.ttf"), std::string::npos) << error;
  EXPECT_FALSE(font.Load((dir / "missing.ttf").string(), error));
  EXPECT_FALSE(font.loaded());
  std::vector<GlyphQuad> glyphs;
  font.Layout("Cash", 32, TextAlign::Center, {0, 0}, {100, 40}, glyphs);
  EXPECT_TRUE(glyphs.empty());
  EXPECT_EQ(font.pixels()[font.pixels().size() - 1], 255) << "the white patch is there regardless";
}

// Skips its tests on a machine without the font, since glyph widths need the real file. Lay sets
// all text at size 40, which the tolerances in the tests assume.
class TextLayout : public testing::Test {
 protected:
  void SetUp() override {
    const std::string path = FindFontFile("");
    if (path.empty()) GTEST_SKIP() << "no DejaVuSans in the XDG data dirs";
    std::string error;
    ASSERT_TRUE(font_.Load(path, error)) << error;
  }
  std::vector<GlyphQuad> Lay(std::string_view text, TextAlign align, glm::vec2 min, glm::vec2 max) {
    std::vector<GlyphQuad> glyphs;
    font_.Layout(text, 40, align, min, max, glyphs);
    return glyphs;
  }
  FontAtlas font_;
};

TEST_F(TextLayout, AlignsEachLineInItsRectangle) {
  const glm::vec2 min{100, 100}, max{600, 160};
  const float width = font_.LineWidth("Cash", 40);
  ASSERT_GT(width, 40.0f);
  const auto left = Lay("Cash", TextAlign::Left, min, max);
  const auto right = Lay("Cash", TextAlign::Right, min, max);
  const auto centre = Lay("Cash", TextAlign::Center, min, max);
  ASSERT_EQ(left.size(), 4u);
  // The loose 5 allows for the gap between the pen position and a glyph's ink.
  EXPECT_NEAR(left.front().min.x, 100, 5);
  EXPECT_NEAR(right.back().max.x, 600, 5);
  EXPECT_NEAR((centre.front().min.x + centre.back().max.x) / 2, 350, 5);
  // The same glyph is compared with itself, so that gap cancels out and the shift is exactly the
  // free width, 500 - width.
  EXPECT_NEAR(right.front().min.x - left.front().min.x, 500 - width, 1e-3f);
  // Vertically the line sits in the middle: capitals span about the middle of the rectangle.
  EXPECT_NEAR((left.front().min.y + left.front().max.y) / 2, 130, 8);
}

TEST_F(TextLayout, BreaksAtNewlinesAndBeforeWordsThatWouldNotFit) {
  // The newline draws nothing: 3 + 6 = 9 glyphs, with index 3 the B of the second line.
  const auto twoLines = Lay("Top\nBottom", TextAlign::Left, {0, 0}, {1000, 200});
  ASSERT_EQ(twoLines.size(), 9u);
  EXPECT_GT(twoLines[0].min.y, twoLines[3].max.y - 10) << "the second line is below the first";
  EXPECT_NEAR(twoLines[0].min.x, twoLines[3].min.x, 5) << "both start at the left";

  // Wide enough for two words and one pixel to spare, so the third word has to start a new line; 4
  // words of 4 letters make 16 glyphs.
  const float narrow = font_.LineWidth("wide word", 40) + 1;
  const auto wrapped = Lay("wide word wide word", TextAlign::Left, {0, 0}, {narrow, 200});
  ASSERT_EQ(wrapped.size(), 16u) << "spaces draw nothing";
  float lowest = wrapped.front().min.y;
  for (const GlyphQuad& g : wrapped) {
    EXPECT_LE(g.max.x, narrow + 1);
    lowest = std::min(lowest, g.min.y);
  }
  EXPECT_LT(lowest, wrapped.front().min.y - 30) << "the text went onto a second line";
}

TEST_F(TextLayout, DrawsUnknownAndMalformedCharactersAsQuestionMarks) {
  // \xE2\x82\xAC is one whole character, \xFF can never occur in UTF-8, and \xC3 lacks its second
  // byte at the end of the text: 6 bytes after the a and its followers are decoded make 4 glyphs.
  const auto glyphs = Lay("a\xE2\x82\xAC\xFF\xC3", TextAlign::Left, {0, 0}, {1000, 100});
  EXPECT_EQ(glyphs.size(), 4u) << "'a', then '?' for the euro sign and each bad byte";
  const auto latin = Lay("\xC3\xA9", TextAlign::Left, {0, 0}, {1000, 100});
  EXPECT_EQ(latin.size(), 1u) << "Latin-1 letters are in the atlas";
}

// The shoelace formula: signed by the direction the outline runs, which is why the caller takes
// the absolute value. An outline of fewer than three points gives 0, so an empty fill may come
// back as no points at all.
float Area(const std::vector<glm::vec2>& fan) {
  float area = 0;
  for (size_t i = 0; i < fan.size(); ++i) {
    const glm::vec2 a = fan[i], b = fan[(i + 1) % fan.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area / 2;
}

TEST(ImageFill, CutsTheImageByMethodAndAmount) {
  struct Case {
    FillMethod method;
    float amount;
    float share;  // of the whole image's area
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ScreenRect rect{{10, 20}, {110, 220}};  // 100 x 200
  // Each share is of 100 x 200 = 20000, so 0.3 means 6000. Amounts over 1 count as 1, NaN as 0,
  // and None ignores the amount. Radial is tried at whole quarters, where symmetry makes the share
  // of the area equal the amount.
  for (const Case& c :
       {Case{FillMethod::None, 0.3f, 1}, Case{FillMethod::Horizontal, 0.3f, 0.3f},
        Case{FillMethod::Vertical, 0.6f, 0.6f}, Case{FillMethod::Radial, 0.25f, 0.25f},
        Case{FillMethod::Radial, 0.5f, 0.5f}, Case{FillMethod::Radial, 0.75f, 0.75f},
        Case{FillMethod::Radial, 1, 1}, Case{FillMethod::Radial, 0, 0},
        Case{FillMethod::Horizontal, 1.5f, 1}, Case{FillMethod::Vertical, nan, 0}}) {
    std::vector<glm::vec2> fan;
    FillOutline(rect, c.method, c.amount, fan);
    EXPECT_NEAR(std::abs(Area(fan)), 20000 * c.share, 1e-1f)
        << static_cast<int>(c.method) << " at " << c.amount;
    for (glm::vec2 p : fan) EXPECT_TRUE(rect.Contains(p));
  }
  std::vector<glm::vec2> fan;
  FillOutline(rect, FillMethod::Horizontal, 0.3f, fan);
  // The left edge is at 10, so 30% of the width of 100 ends at x = 40.
  for (glm::vec2 p : fan) EXPECT_LE(p.x, 40.0f) << "horizontal fills from the left";
  // fan still holds the last outline, so FillOutline has to replace its contents, not add to them.
  // A tenth of a turn clockwise from the top stays right of the centre, x = 60.
  FillOutline(rect, FillMethod::Radial, 0.1f, fan);
  for (glm::vec2 p : fan) EXPECT_GE(p.x, 59.999f) << "radial starts at the top, going clockwise";
}

TEST(HudBatch, DrawsTheStickOnlyWhileItIsHeld) {
  World world;
  HudLayout hud;
  hud.Build(world, {1080, 1920}, nullptr);
  FontAtlas font;
  Controls controls;
  HudBatch batch;
  batch.Build(hud, font, controls);
  EXPECT_TRUE(batch.vertices().empty());
  // The empty world has no button to take the press, so it starts the stick. The font is never
  // loaded: drawing the stick must not depend on it.
  controls.PointerDown({500, 300}, {1080, 1920}, 1.0f, hud);
  batch.Build(hud, font, controls);
  EXPECT_FALSE(batch.vertices().empty());
  for (const HudVertex& v : batch.vertices())
    EXPECT_LE(glm::distance(v.position, {500, 300}), 150.5f);
}

TEST(FrameClock, RunsFixedFramesForRealTimeAndCapsAStall) {
  FrameClock clock(60);
  EXPECT_EQ(clock.Advance(1.0 / 60), 1);
  EXPECT_EQ(clock.Advance(0.5 / 60), 0);
  EXPECT_EQ(clock.Advance(0.5 / 60), 1) << "the halves add up";
  // 1/3 s * 60 = 20 frames, not the 600 that 10 seconds would ask for.
  EXPECT_EQ(clock.Advance(10.0), 20) << "a stall counts as a third of a second";
  EXPECT_EQ(clock.Advance(-1.0), 0);
  EXPECT_EQ(clock.Advance(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_FLOAT_EQ(clock.step(), 1.0f / 60);
}

TEST(BundledScene, PrefersThePrisonOverTheDemoInAnyRoot) {
  const fs::path first = Folder("root1"), second = Folder("root2");
  EXPECT_EQ(FindBundledScene({first.string(), second.string()}), "");
  Touch(first / "scenes/demo.yaml");
  EXPECT_EQ(FindBundledScene({"", first.string(), second.string()}),
            (first / "scenes/demo.yaml").string());
  // The scene's name counts before the order of the roots: root1 comes first but has only the
  // demo, so the prison in root2 is chosen.
  Touch(second / "scenes/prison.yaml");
  EXPECT_EQ(FindBundledScene({first.string(), second.string()}),
            (second / "scenes/prison.yaml").string());
}

TEST(WindowSize, OpensPortraitToFitTheScreenUnlessAskedOtherwise) {
  struct Case {
    glm::ivec2 usable;
    // 0 means that this side was not asked for.
    int width, height;
    glm::ivec2 expected;
  };
  // The shape is 9:16 and the tighter side decides: 90% of 1050 is 945, and 945 * 9 / 16 = 531.56,
  // rounded to 532. A size that was asked for is not cut to the screen: width 720 gives height
  // 1280 on a screen 1050 high.
  const Case cases[] = {
      {{1920, 1050}, 0, 0, {532, 945}},     // a landscape monitor: 90% of its height
      {{800, 2000}, 0, 0, {720, 1280}},     // tall and narrow: 90% of its width
      {{300, 300}, 0, 0, {270, 480}},       // tiny: never under 270x480
      {{0, 0}, 0, 0, {540, 960}},           // unknown screen
      {{1920, 1050}, 720, 0, {720, 1280}},  // a width alone keeps the shape
      {{1920, 1050}, 0, 640, {360, 640}},
      {{1920, 1050}, 500, 500, {500, 500}},  // both given: as given
  };
  for (const Case& c : cases) {
    const glm::ivec2 got = PortraitWindowSize(c.usable, c.width, c.height);
    EXPECT_EQ(got, c.expected) << c.usable.x << "x" << c.usable.y << " asked " << c.width << "x"
                               << c.height << " got " << got.x << "x" << got.y;
  }
}

}  // namespace
}  // namespace cb::window
