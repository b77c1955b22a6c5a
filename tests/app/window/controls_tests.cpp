// The player's hands: a press on a button clicks it (and never moves the stick), a press in the
// lower part of the window grabs the stick, dragging deflects it (clamped, with the Joystick's
// dead zone on reading), release centres it; keys deflect it when no pointer does; what goes to
// the input service.
#include <gtest/gtest.h>

#include <cmath>

#include "app/window/controls.h"
#include "app/window/hud_layout.h"
#include "platform/scene/joystick.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace cb::window {
namespace {

constexpr glm::vec2 kWindow{1080, 1920};  // scale 1: the stick's radius is 150 px

class ControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinTypes();
    const SceneLoad load = LoadSceneFile(world_, materials_, "tests/app/window/hud_scene.yaml");
    ASSERT_TRUE(load.ok()) << load.Message();
    hud_.Build(world_, kWindow, nullptr);
    stick_ = world_.Find("/Target")->GetComponent<Joystick>();
  }
  void Down(glm::vec2 p) { controls_.PointerDown(p, kWindow, 1.0f, hud_); }
  glm::vec2 Read() {
    controls_.Feed(input_, world_);
    return stick_->Direction();
  }

  MaterialLibrary materials_;
  World world_;
  HudLayout hud_;
  Controls controls_;
  LiveInput input_;
  Joystick* stick_ = nullptr;
};

TEST_F(ControlsTest, DraggingDeflectsTheStickByDistanceOverRadius) {
  struct Case {
    glm::vec2 drag;  // from where the press landed [px]
    glm::vec2 read;  // what the Joystick (dead zone 0.1) reads
  };
  const float d = std::sqrt(0.5f);
  for (const Case& c : {Case{{75, 0}, {0.5f, 0}}, Case{{0, -150}, {0, -1}},
                        Case{{600, 0}, {1, 0}},    // clamped at the radius
                        Case{{300, 300}, {d, d}},  // clamped onto the circle
                        Case{{12, 6}, {0, 0}},     // inside the dead zone
                        Case{{0, 0}, {0, 0}}}) {
    const glm::vec2 at{540, 400};
    Down(at);
    ASSERT_TRUE(controls_.stickHeld());
    controls_.PointerMove(at + c.drag);
    const glm::vec2 got = Read();
    EXPECT_NEAR(got.x, c.read.x, 1e-5f) << c.drag.x << "," << c.drag.y;
    EXPECT_NEAR(got.y, c.read.y, 1e-5f) << c.drag.x << "," << c.drag.y;
    EXPECT_LE(glm::length(glm::vec2(input_.Horizontal(), input_.Vertical())), 1.0f + 1e-6f);
    controls_.PointerUp(at + c.drag, hud_);
    EXPECT_EQ(Read(), glm::vec2(0.0f)) << "release centres the stick";
  }
}

TEST_F(ControlsTest, OnlyTheLowerPartOfTheWindowGrabsTheStick) {
  Down({540, 1500});
  EXPECT_FALSE(controls_.stickHeld());
  controls_.PointerMove({900, 1500});
  EXPECT_EQ(Read(), glm::vec2(0.0f));
  EXPECT_TRUE(input_.PointerHeld()) << "the pointer is held all the same";
  controls_.PointerUp({900, 1500}, hud_);
  controls_.Feed(input_, world_);
  EXPECT_FALSE(input_.PointerHeld());
}

TEST_F(ControlsTest, ClicksAShownInteractableButtonAndNeverGrabsTheStickFromIt) {
  struct Case {
    const char* what;
    glm::vec2 press, release;
    bool clicked;
    bool stick;  // the press grabbed the stick
  };
  for (const Case& c : {Case{"press and release on Play", {540, 100}, {560, 120}, true, false},
                        Case{"released off Play", {540, 100}, {540, 600}, false, false},
                        Case{"not interactable", {100, 1850}, {100, 1850}, false, false},
                        Case{"hidden button", {100, 100}, {100, 100}, false, true}}) {
    stick_->SetInput({0.0f, 1.0f});  // Recentre, the buttons' click, shows as a centred stick
    Down(c.press);
    EXPECT_EQ(controls_.stickHeld(), c.stick) << c.what;
    controls_.PointerUp(c.release, hud_);
    EXPECT_EQ(stick_->input() == glm::vec2(0.0f), c.clicked) << c.what;
  }
}

TEST_F(ControlsTest, KeysDeflectTheStickUnlessThePointerHoldsIt) {
  const float d = std::sqrt(0.5f);
  struct Case {
    std::initializer_list<Key> keys;
    glm::vec2 read;
  };
  for (const Case& c : {Case{{Key::D}, {1, 0}}, Case{{Key::Left}, {-1, 0}}, Case{{Key::W}, {0, 1}},
                        Case{{Key::Down}, {0, -1}}, Case{{Key::W, Key::D}, {d, d}},
                        Case{{Key::A, Key::D}, {0, 0}}, Case{{Key::Space}, {0, 0}}}) {
    for (Key k : c.keys) controls_.KeyDown(k);
    const glm::vec2 got = Read();
    EXPECT_NEAR(got.x, c.read.x, 1e-5f);
    EXPECT_NEAR(got.y, c.read.y, 1e-5f);
    for (Key k : c.keys) controls_.KeyUp(k);
    EXPECT_EQ(Read(), glm::vec2(0.0f));
  }
  controls_.KeyDown(Key::D);
  Down({540, 400});
  controls_.PointerMove({540, 475});
  EXPECT_NEAR(Read().y, 0.5f, 1e-5f) << "the pointer's stick wins over the keys";
  EXPECT_NEAR(Read().x, 0.0f, 1e-5f);
}

TEST_F(ControlsTest, AKeyGoesDownForOneFrameOnly) {
  controls_.KeyDown(Key::E);
  input_.BeginFrame();
  controls_.Feed(input_, world_);
  EXPECT_TRUE(input_.KeyWentDown(Key::E));
  controls_.FrameDone();
  input_.BeginFrame();
  controls_.Feed(input_, world_);
  EXPECT_FALSE(input_.KeyWentDown(Key::E)) << "held, but it went down in the frame before";
}

}  // namespace
}  // namespace cb::window
