// Templates and references: a copy's references to its own parts point into the copy, its
// references to the scene stay, and every reference turns null with its object.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/world.h"

namespace cb {
namespace {

class Part : public ComponentT<Part> {
 public:
  static constexpr std::string_view kTypeName = "Part";
  int value = 0;
  Ref<GameObject> object;
  Ref<Part> part;
  Ref<Transform> anchor;
  std::vector<Ref<GameObject>> list;
  int awakeSawValue = -1;
  void Awake() override { awakeSawValue = value; }
  // The core has no registry of fields: a type lists its references for the copy's remap.
  void RemapRefs(const RefRemap& remap) override { remap(object, part, anchor, list); }
};

class TemplateTest : public ::testing::Test {
 protected:
  // @Bus { Door, Seat } with references to its own parts and one to the scene.
  void SetUp() override {
    scene = &world.CreateObject("Gate");
    bus = &world.CreateObject("Bus", &world.templateRoot());
    door = &world.CreateObject("Door", bus);
    door->transform().SetLocalPosition({1, 0, 0});
    GameObject& seat = world.CreateObject("Seat", bus);
    Part& seatPart = seat.AddComponent<Part>();
    seatPart.value = 7;
    Part& root = bus->AddComponent<Part>();
    root.value = 3;
    root.object = door;
    root.part = &seatPart;
    root.anchor = &door->transform();
    root.list = {door, scene, bus};
  }
  World world;
  GameObject* scene = nullptr;
  GameObject* bus = nullptr;
  GameObject* door = nullptr;
};

TEST_F(TemplateTest, TemplatesNeverRun) {
  EXPECT_FALSE(bus->activeInHierarchy());
  EXPECT_EQ(bus->GetComponent<Part>()->awakeSawValue, -1);
  EXPECT_EQ(world.Find("@Bus/Door"), door);
  EXPECT_EQ(door->path(), "@Bus/Door");
}

TEST_F(TemplateTest, CopyPointsAtItsOwnParts) {
  GameObject& copy = world.Instantiate(*bus, glm::vec3(10, 0, 0), glm::quat(1, 0, 0, 0));
  Part& root = *copy.GetComponent<Part>();
  GameObject* copyDoor = copy.FindChild("Door");
  GameObject* copySeat = copy.FindChild("Seat");
  ASSERT_NE(copyDoor, nullptr);
  ASSERT_NE(copySeat, nullptr);

  EXPECT_EQ(root.value, 3) << "field values are copied";
  EXPECT_EQ(root.awakeSawValue, 3) << "the copy wakes after its fields are set";
  EXPECT_EQ(root.object.Get(), copyDoor);
  EXPECT_EQ(root.part.Get(), copySeat->GetComponent<Part>());
  EXPECT_EQ(root.anchor.Get(), &copyDoor->transform());
  ASSERT_EQ(root.list.size(), 3u);
  EXPECT_EQ(root.list[0].Get(), copyDoor);
  EXPECT_EQ(root.list[1].Get(), scene) << "references to the scene stay as they are";
  EXPECT_EQ(root.list[2].Get(), &copy) << "a reference to the template's root points at the copy";
  EXPECT_TRUE(copy.activeInHierarchy());
  EXPECT_FLOAT_EQ(copyDoor->transform().position().x, 11.0f);

  // The template is untouched.
  EXPECT_EQ(bus->GetComponent<Part>()->object.Get(), door);
}

TEST_F(TemplateTest, TwoCopiesAreIndependent) {
  GameObject& a = world.Instantiate(*bus);
  GameObject& b = world.Instantiate(*bus);
  EXPECT_NE(a.GetComponent<Part>()->object.Get(), b.GetComponent<Part>()->object.Get());
  world.Destroy(a);
  world.Step(0.001f);
  EXPECT_EQ(b.GetComponent<Part>()->object.Get(), b.FindChild("Door"));
}

// A scene object used as a template and copied under one of its own children (a scene aiming a
// template field at the holder of the copies) copies the tree as it was, once.
TEST_F(TemplateTest, ACopyInsideItsOwnOriginalCopiesTheTreeAsItWas) {
  GameObject& hud = world.CreateObject("Hud");
  GameObject& icons = world.CreateObject("Icons", &hud);
  world.CreateObject("Label", &hud);
  GameObject& copy = world.Instantiate(hud, &icons);
  EXPECT_EQ(copy.parent(), &icons);
  ASSERT_EQ(copy.children().size(), 2u);
  EXPECT_EQ(copy.children()[0]->name(), "Icons");
  EXPECT_TRUE(copy.children()[0]->children().empty()) << "the copy holds no copy of itself";
  EXPECT_EQ(copy.children()[1]->name(), "Label");
  ASSERT_EQ(icons.children().size(), 1u);
  EXPECT_EQ(icons.children()[0], &copy);
}

TEST_F(TemplateTest, ReferencesTurnNullWithTheirObject) {
  GameObject& copy = world.Instantiate(*bus);
  Part& root = *copy.GetComponent<Part>();
  Ref<Part> seatRef = root.part;
  GameObject* copySeat = copy.FindChild("Seat");
  world.Destroy(*copySeat);
  world.Step(0.001f);
  EXPECT_EQ(seatRef.Get(), nullptr);
  EXPECT_EQ(root.part.Get(), nullptr);
  EXPECT_FALSE(root.part);
  EXPECT_EQ(root.object.Get(), copy.FindChild("Door")) << "other references are unharmed";

  // A new object in the freed slot is not mistaken for the old one.
  GameObject& fresh = world.CreateObject("Fresh");
  EXPECT_EQ(seatRef.Get(), nullptr);
  EXPECT_EQ(seatRef.Object(), nullptr);
  EXPECT_NE(Ref<GameObject>(fresh).Get(), nullptr);
}

}  // namespace
}  // namespace cb
