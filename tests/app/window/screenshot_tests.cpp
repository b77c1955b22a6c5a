// Pictures of the game drawn offscreen (EGL, no display), checked as a player would look at them,
// with tolerant pixel statistics rather than exact images: the frame is never black, the guard is
// drawn where it stands, the cash notes stand out from their pad, and a world label never shows
// through a HUD panel. Skipped where the machine has no EGL device.
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/window/offscreen_gl.h"
#include "app/window/screenshot.h"
#include "app/window/view_math.h"
#include "app/window/window_app.h"
#include "app/window/window_frame.h"
#include "game/economy/liquid_anim.h"
#include "game/game_types.h"
#include "platform/scene/renderer.h"
#include "platform/scene/scene.h"

namespace cb::window {
namespace {

constexpr int kWidth = 360, kHeight = 640;

#if defined(__SANITIZE_ADDRESS__)
// Mesa's software rasteriser keeps a few small blocks of its shader compiler for the life of the
// process (reachable only from generated code): not ours to free, so the leak checker does not
// count what the calling thread allocates while the driver draws. Memory errors are still caught.
using DriverAllocations = __lsan::ScopedDisabler;
#else
struct DriverAllocations {
  DriverAllocations() {}  // user-provided: a guard variable of it is not "unused"
};
#endif

struct Rgb {
  float r, g, b;
  float Distance(const Rgb& o) const {
    return std::sqrt((r - o.r) * (r - o.r) + (g - o.g) * (g - o.g) + (b - o.b) * (b - o.b));
  }
};

class ScreenshotTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterBuiltinTypes();
    game::RegisterGameTypes();
  }
  void SetUp() override {
    const DriverAllocations driver;
    OffscreenGl probe;
    if (std::string why; !probe.Open({8, 8}, why)) GTEST_SKIP() << "no EGL device: " << why;
    dir_ = std::filesystem::temp_directory_path() /
           ("cb-shot-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The default level played by the first-loop walk to `at`.
  int Shoot(double at, const ScreenshotLook& look, const std::string& scene = "scenes/prison.yaml",
            const std::string& timeline = "scenes/prison-play.yaml") {
    ScreenshotOptions o;
    o.scene = scene;
    o.save = (dir_ / ("save" + std::to_string(shots_++) + ".db")).string();
    o.timeline = timeline;
    o.at = at;
    o.width = kWidth;
    o.height = kHeight;
    std::ostringstream err;
    const DriverAllocations driver;
    const int status = TakeScreenshot(o, image_, err, look);
    EXPECT_EQ(status, kExitOk) << err.str();
    EXPECT_EQ(image_.width, kWidth);
    EXPECT_EQ(image_.height, kHeight);
    return status;
  }
  // The colour at window pixel p (origin bottom left, as the HUD and projection count).
  Rgb At(glm::vec2 p) const {
    const int x = std::clamp(static_cast<int>(p.x), 0, kWidth - 1);
    const int y = std::clamp(kHeight - 1 - static_cast<int>(p.y), 0, kHeight - 1);
    const uint8_t* px = &image_.pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f};
  }
  // The average colour over a square of `half` pixels around p.
  Rgb Around(glm::vec2 p, int half) const {
    Rgb sum{0, 0, 0};
    int n = 0;
    for (int dy = -half; dy <= half; ++dy)
      for (int dx = -half; dx <= half; ++dx, ++n) {
        const Rgb c = At(p + glm::vec2(dx, dy));
        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
      }
    return {sum.r / n, sum.g / n, sum.b / n};
  }
  void ExpectNotBlack(double at) const {
    double sum = 0, sq = 0;
    const size_t n = image_.pixels.size() / 4;
    for (size_t i = 0; i < n; ++i) {
      const double l =
          (image_.pixels[i * 4] + image_.pixels[i * 4 + 1] + image_.pixels[i * 4 + 2]) /
          (3.0 * 255.0);
      sum += l;
      sq += l * l;
    }
    const double mean = sum / n, spread = std::sqrt(std::max(sq / n - mean * mean, 0.0));
    EXPECT_GT(mean, 0.2) << "at " << at << " s";
    EXPECT_GT(spread, 0.04) << "at " << at << " s: one flat colour";
  }

  std::filesystem::path dir_;
  RgbaImage image_;
  int shots_ = 0;
};

TEST_F(ScreenshotTest, TheGuardIsDrawnWhereItStandsAndTheFrameIsNeverBlack) {
  for (double at : {12.0, 35.0}) {
    glm::vec2 guard(0.0f);
    bool onScreen = false;
    Shoot(at, [&](World& world, const WindowFrame& frame) {
      const glm::vec3 chest = world.Find("/Guard")->transform().position() + glm::vec3(0, 1, 0);
      const ScreenPoint p = WorldToScreen(frame.viewProjection(), chest, {kWidth, kHeight});
      guard = p.pixel;
      onScreen =
          p.inFront && p.pixel.x > 0 && p.pixel.x < kWidth && p.pixel.y > 0 && p.pixel.y < kHeight;
    });
    ExpectNotBlack(at);
    ASSERT_TRUE(onScreen) << "at " << at << " s the view follows the guard";
    // The guard's uniform is a strong blue; nothing else near it is.
    const Rgb c = Around(guard, 1);
    EXPECT_GT(c.b, c.r + 0.2f) << "at " << at << " s: " << c.r << " " << c.g << " " << c.b;
    EXPECT_GT(c.b, c.g + 0.1f) << "at " << at << " s";
    const Rgb aside = Around(guard + glm::vec2(40.0f, 0.0f), 1);
    EXPECT_GT(c.Distance(aside), 0.2f) << "at " << at << " s the guard stands out from the floor";
  }
}

TEST_F(ScreenshotTest, CashNotesOnThePileStandOutFromTheirPad) {
  std::vector<glm::vec2> notes;
  glm::vec2 pad(0.0f);
  // The grinder has paid out onto its pile; the guard has not yet collected it.
  Shoot(56.5, [&](World& world, const WindowFrame& frame) {
    const GameObject* padObject = world.Find("/Grinder/PilePad");
    ASSERT_NE(padObject, nullptr);
    const glm::vec3 centre = padObject->transform().position();
    // A corner of the pad that no note covers.
    pad = WorldToScreen(frame.viewProjection(), centre + glm::vec3(1.5f, 0.0f, -0.95f),
                        {kWidth, kHeight})
              .pixel;
    for (Component* c : world.components()) {
      if (c->TypeName() != Renderer::kTypeName || !c->isActiveAndEnabled()) continue;
      const auto* r = static_cast<const Renderer*>(c);
      const glm::vec3 at = r->transform().position();
      if (r->material.name == "Cash" && glm::distance(at, centre) < 1.8f)
        notes.push_back(WorldToScreen(frame.viewProjection(), at, {kWidth, kHeight}).pixel);
    }
  });
  ASSERT_FALSE(notes.empty()) << "no notes on the pile at 56.5 s";
  const Rgb padColour = Around(pad, 1);
  for (const glm::vec2& n : notes) {
    const Rgb note = At(n);
    EXPECT_GT(note.Distance(padColour), 0.25f)
        << "note " << note.r << " " << note.g << " " << note.b << " on pad " << padColour.r << " "
        << padColour.g << " " << padColour.b;
  }
}

TEST_F(ScreenshotTest, AWorldLabelNeverShowsThroughAHudPanel) {
  ScreenRect panel, open;
  Shoot(
      0.1,
      [&](World&, const WindowFrame& frame) {
        for (const HudItem& item : frame.hud().items()) {
          if (item.object->path() == "/Hud/Panel") panel = item.rect;
          if (item.object->path() == "/Shown/Price") open = item.rect;
        }
      },
      "tests/app/window/label_under_panel.yaml", "");
  ASSERT_GT(panel.size().x, 0.0f);
  // Pixels that differ from the rectangle's own lower-left corner: text drawn in it.
  const auto marked = [&](const ScreenRect& r) {
    const Rgb plain = Around(r.min + 6.0f, 2);
    int count = 0;
    for (float y = r.min.y + 2; y < r.max.y - 2; y += 1.0f)
      for (float x = r.min.x + 2; x < r.max.x - 2; x += 1.0f)
        if (At({x, y}).Distance(plain) > 0.12f) ++count;
    return count;
  };
  EXPECT_GT(marked(open), 50) << "the label in the open is drawn";
  EXPECT_EQ(marked(panel), 0) << "the label under the panel shows through it";
}

TEST_F(ScreenshotTest, ALiquidShowsItsCurrentFrame) {
  int frame = -1;
  const auto look = [&](World& world, const WindowFrame&) {
    frame = world.Find("/Pool")->GetComponent<game::LiquidAnim>()->mainTextureFrame;
  };
  Shoot(0.5, look, "tests/app/window/liquid.yaml", "");
  const RgbaImage first = image_;
  const int firstFrame = frame;
  Shoot(1.0, look, "tests/app/window/liquid.yaml", "");
  ASSERT_GE(firstFrame, 0);
  EXPECT_NE(frame, firstFrame);
  // Water: blue, with ripples (not one flat colour), and moving between the two moments.
  const Rgb middle = Around({kWidth / 2.0f, kHeight / 2.0f}, 8);
  EXPECT_GT(middle.b, middle.r + 0.25f);
  double spread = 0, moved = 0;
  for (size_t i = 0; i < image_.pixels.size(); i += 4) {
    spread += std::abs(image_.pixels[i + 2] - image_.pixels[2]);
    moved += std::abs(image_.pixels[i + 2] - first.pixels[i + 2]);
  }
  const double pixels = static_cast<double>(image_.pixels.size() / 4);
  EXPECT_GT(spread / pixels, 3.0) << "the ripples are drawn";
  EXPECT_GT(moved / pixels, 3.0) << "the water moves";
}

TEST_F(ScreenshotTest, WritesThePictureAsAPngAndRefusesABadScene) {
  ScreenshotOptions o;
  o.scene = "scenes/prison.yaml";
  o.save = (dir_ / "save.db").string();
  o.out = (dir_ / "shot.png").string();
  o.at = 1.0;
  o.width = 180;
  o.height = 320;
  std::ostringstream err;
  const DriverAllocations driver;
  ASSERT_EQ(RunScreenshot(o, err), kExitOk) << err.str();
  RgbaImage read;
  std::string error;
  ASSERT_TRUE(ReadPng(o.out, read, error)) << error;
  EXPECT_EQ(read.width, 180);
  EXPECT_EQ(read.height, 320);

  o.scene = (dir_ / "missing.yaml").string();
  o.out = (dir_ / "never.png").string();
  err.str("");
  EXPECT_EQ(RunScreenshot(o, err), kExitBadInput);
  EXPECT_NE(err.str().find("missing.yaml"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(o.out));
}

}  // namespace
}  // namespace cb::window
