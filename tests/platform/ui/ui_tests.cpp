// The HUD model: fill amounts that stay in 0..1, buttons that call their bound method only when
// they can be clicked (and say why a binding fails), template copies whose buttons call into the
// copy, and where an element is placed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/methods.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace cb {
namespace {

// The field is public, so the range is checked on both ways in: SetFillAmount must store the
// limited value, while a direct write keeps the raw one and relies on visibleFill to limit it on
// reading. An input of 1.7 has to come out as 1 either way, and 0.3 has to pass through unchanged.
TEST(UiImage, FillAmountStaysBetweenZeroAndOne) {
  struct Case {
    float in;
    float out;
  };
  // NaN compares false with everything, so a clamp made of plain less-than tests would let it
  // through; the expected result is an empty bar.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{-0.5f, 0.0f}, Case{0.0f, 0.0f}, Case{0.3f, 0.3f}, Case{1.0f, 1.0f},
                        Case{1.7f, 1.0f}, Case{nan, 0.0f}}) {
    Image image;
    image.SetFillAmount(c.in);
    EXPECT_EQ(image.fillAmount, c.out) << "SetFillAmount(" << c.in << ")";
    image.fillAmount = c.in;  // written directly, as a tween step or a scene value might
    EXPECT_EQ(image.visibleFill(), c.out) << "fillAmount = " << c.in;
  }
}

TEST(UiCanvas, DefaultsToPortraitReferenceResolution) {
  EXPECT_EQ(UiCanvas().referenceResolution, glm::vec2(1080.0f, 1920.0f));
}

// The upgrade panel's receiver.
class Shop : public ComponentT<Shop> {
 public:
  // The part before the dot in a binding such as "Shop.UpgradeSpeed", and the same name the
  // methods are registered under.
  static constexpr std::string_view kTypeName = "Shop";
  int upgrades = 0;
  int hires = 0;
};

class ButtonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The cast is unchecked, so the type name given here must belong to the class that the lambda
    // casts to.
    RegisterMethod("Shop", "UpgradeSpeed", [](Component& c) { ++static_cast<Shop&>(c).upgrades; });
    RegisterMethod("Shop", "Hire", [](Component& c) { ++static_cast<Shop&>(c).hires; });
  }
  void SetUp() override {
    GameObject& manager = world.CreateObject("UiManager");
    shop = &manager.AddComponent<Shop>();
    canvas = &world.CreateObject("Canvas");
    canvas->AddComponent<UiCanvas>();
    panel = &world.CreateObject("Panel", canvas);
    GameObject& o = world.CreateObject("SpeedButton", panel);
    button = &o.AddComponent<Button>();
    button->onClick = {Ref<GameObject>(manager), "Shop.UpgradeSpeed"};
  }
  // Each test gets its own fixture and so a fresh world with counters at zero; the pointers below
  // refer to objects in this world.
  World world;
  Shop* shop = nullptr;
  GameObject* canvas = nullptr;
  GameObject* panel = nullptr;
  Button* button = nullptr;
};

// Each obstacle is removed before the next is set, so every refused click has a single cause.
TEST_F(ButtonTest, AClickCallsTheBoundMethodOnlyWhenClickable) {
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(shop->upgrades, 1);

  button->interactable = false;  // a level at its cap
  EXPECT_FALSE(button->Click());
  button->interactable = true;
  // The button itself stays active; the refusal comes from its parent.
  panel->SetActive(false);  // the panel is closed
  EXPECT_FALSE(button->Click());
  panel->SetActive(true);
  button->SetEnabled(false);
  EXPECT_FALSE(button->Click());
  button->SetEnabled(true);

  // The total of 2 is the first click plus this one, which shows that the three refused clicks
  // neither called the method nor were kept for later.
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(shop->upgrades, 2);
  EXPECT_EQ(shop->hires, 0);
}

TEST_F(ButtonTest, AMethodWithoutATypeGoesToEveryComponentThatHasIt) {
  Shop& second = world.Find("/UiManager")->AddComponent<Shop>();
  // Only the method changes; the target is still UiManager, which now holds two Shops.
  button->onClick.method = "Hire";
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(shop->hires, 1);
  EXPECT_EQ(second.hires, 1);
}

TEST_F(ButtonTest, ABrokenBindingSaysWhyAndDoesNothing) {
  struct Case {
    std::string method;
    bool targetGone;
    std::string says;
  };
  // In order: the target lacks the named type, the type is there but lacks the method, no
  // component answers a bare method name, and a valid name whose target was destroyed. The last
  // case must stay last, because the target does not come back.
  for (const Case& c :
       {Case{"Bank.UpgradeSpeed", false, "has no Bank"},
        Case{"Shop.Sell", false, "has no method 'Sell'"}, Case{"Sell", false, "answers 'Sell'"},
        Case{"Shop.UpgradeSpeed", true, "target is gone"}}) {
    if (c.targetGone) world.Destroy(*button->onClick.target);
    button->onClick.method = c.method;
    // Created anew for each case, after any Destroy, so the one line expected below belongs to
    // this click.
    LogCapture log;
    EXPECT_FALSE(button->Click()) << c.method;
    // An ASSERT, because the checks below index the first line and must not run on an empty log.
    ASSERT_EQ(log.lines().size(), 1u) << c.method;
    EXPECT_NE(log.lines()[0].find("/Canvas/Panel/SpeedButton"), std::string::npos)
        << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(c.says), std::string::npos) << log.lines()[0];
  }
  EXPECT_EQ(shop->upgrades, 0);
}

TEST(UiTemplates, ACopysButtonCallsIntoTheCopy) {
  // This test does not use the ButtonTest fixture, so it registers the method itself and can run
  // alone.
  RegisterMethod("Shop", "UpgradeSpeed", [](Component& c) { ++static_cast<Shop&>(c).upgrades; });
  World world;
  GameObject& pattern = world.CreateObject("Board", &world.templateRoot());
  Shop& original = pattern.AddComponent<Shop>();
  GameObject& buy = world.CreateObject("Buy", &pattern);
  // The binding points at the template's own root, so Instantiate has to redirect it to the new
  // root; otherwise the copy's click would still aim at the template.
  buy.AddComponent<Button>().onClick = {Ref<GameObject>(pattern), "Shop.UpgradeSpeed"};

  GameObject& copy = world.Instantiate(pattern);
  EXPECT_TRUE(copy.FindChild("Buy")->GetComponent<Button>()->Click());
  EXPECT_EQ(copy.GetComponent<Shop>()->upgrades, 1);
  EXPECT_EQ(original.upgrades, 0);
}

TEST(UiPlacement, ScreenUnderACanvasOrAtTheWorldObjectAbove) {
  World world;
  GameObject& hud = world.CreateObject("Hud");
  auto& screen = hud.AddComponent<UiCanvas>();
  GameObject& bar = world.CreateObject("Bar", &hud);
  bar.AddComponent<UiRect>();
  bar.AddComponent<Image>();
  GameObject& cash = world.CreateObject("Cash", &bar);
  cash.AddComponent<Label>();

  GameObject& cell = world.CreateObject("Cell");  // a world object: a renderer, a zone, ...
  GameObject& sign = world.CreateObject("Sign", &cell);
  sign.AddComponent<UiRect>();
  GameObject& full = world.CreateObject("Full", &sign);
  full.AddComponent<Label>();

  GameObject& loose = world.CreateObject("Loose");
  loose.AddComponent<Label>();

  struct Case {
    const GameObject* element;
    UiCanvas* canvas;
    GameObject* anchor;
  };
  // Cash is found through Bar up to Hud, and Hud counts as under its own canvas. Full passes over
  // Sign, which is itself a UI element, and anchors at Cell. Loose has no parent and gets neither.
  for (const Case& c : {Case{&cash, &screen, nullptr}, Case{&hud, &screen, nullptr},
                        Case{&full, nullptr, &cell}, Case{&loose, nullptr, nullptr}}) {
    const UiPlacement p = FindPlacement(*c.element);
    EXPECT_EQ(p.canvas, c.canvas) << c.element->path();
    EXPECT_EQ(p.worldAnchor, c.anchor) << c.element->path();
  }
  // Sign counts by its UiRect alone, with no Image or Label; Cell has no UI component, though it
  // has UI children.
  EXPECT_TRUE(IsUiElement(sign));
  EXPECT_FALSE(IsUiElement(cell));
}

}  // namespace
}  // namespace cb
