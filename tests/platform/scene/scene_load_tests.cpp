// Loading scenes: objects, components, references, templates and instances.
#include <gtest/gtest.h>

#include "platform/physics/collider.h"
#include "platform/scene/renderer.h"
#include "tests/platform/scene/scene_fixture.h"
#include "tests/support/test_support.h"

namespace cb::test {
namespace {

// Loads scene texts through the fixture and checks the world that results: objects and their keys,
// component fields, references, templates and instances, the order of Awake and Start, and two
// loads that fail. Several tests share kBusScene and depend on its names, numbers and count of
// Linkers, so a change to it must be followed through all of them. In it BigBus builds on Bus and
// Bus2 on BigBus, which covers a chain of templates with overrides at each level. The other tests
// carry a smaller text of their own.
const char* const kBusScene = R"(
materials:
  Red: {color: "#ff0000"}
  Glass: {color: [0.5, 0.5, 1, 0.25], texture: glass.png, flags: [transparent, unlit]}
  Skin: {color: "#e0b088", flags: [rim]}
templates:
  - name: Bus
    components:
      Linker: {value: 1, door: ./Body/Door, other: /Road}
      Renderer: {mesh: box, material: Red}
    children:
      - name: Body
        children:
          - name: Door
            position: [1, 0, 0]
  - name: BigBus
    template: Bus
    scale: [2, 2, 2]
    components:
      Linker: {value: 2}
objects:
  - name: Road
    tag: Floor
    layer: 3
    components:
      Collider: {shape: box, size: [100, 1, 100]}
  - name: Bus1
    template: Bus
    position: [10, 0, 0]
  - name: Bus2
    template: BigBus
    rotation: [0, 90, 0]
    children:
      - name: Body
        active: false
      - name: Extra
        components:
          Linker: {peer: /Bus1, prefab: "@Bus", list: [/Road, ../Body/Door, null]}
)";

TEST_F(SceneTest, BuildsObjectsComponentsAndObjectKeys) {
  const SceneLoad load = Load(kBusScene);
  ASSERT_TRUE(load.ok()) << load.Message();
  GameObject* road = world_.Find("/Road");
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->tag(), "Floor");
  EXPECT_EQ(road->layer(), 3);
  ASSERT_NE(road->GetComponent<Collider>(), nullptr);
  EXPECT_EQ(road->GetComponent<Collider>()->size, glm::vec3(100, 1, 100));
  EXPECT_EQ(world_.Find("/Bus1")->transform().position(), glm::vec3(10, 0, 0));
  // Bus1 lists no components itself, so its Renderer has to come from the template Bus, with the
  // name Red already looked up among the scene's materials.
  const Renderer* r = world_.Find("/Bus1")->GetComponent<Renderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->material.name, "Red");
  // ff becomes 1 and 00 becomes 0; alpha, which the six digits leave out, becomes 1.
  EXPECT_EQ(r->material.color, glm::vec4(1, 0, 0, 1));
  ASSERT_NE(materials_.Find("Glass"), nullptr);
  EXPECT_EQ(materials_.Find("Glass")->texture, "glass.png");
  const Material& glass = *materials_.Find("Glass");
  EXPECT_TRUE(glass.transparent && glass.unlit && !glass.rim);
  const Material& skin = *materials_.Find("Skin");
  EXPECT_TRUE(skin.rim && !skin.unlit && !skin.transparent);
  EXPECT_FALSE(r->material.rim || r->material.unlit || r->material.transparent) << "no flags";
  // The world gives back the very library passed to the load, not a copy of it.
  EXPECT_EQ(world_.Find<MaterialLibrary>(), &materials_);
}

// "./" in a template lands on each instance's own part; "/" stays on the scene's object.
TEST_F(SceneTest, TemplateReferencesPointIntoEachInstance) {
  ASSERT_TRUE(Load(kBusScene).ok());
  Linker& bus1 = LinkerAt("/Bus1");
  Linker& bus2 = LinkerAt("/Bus2");
  EXPECT_EQ(bus1.door.Get(), &world_.Find("/Bus1/Body/Door")->transform());
  // The path was written once, in Bus, and reaches Bus2 by way of BigBus. After both steps it must
  // end at Bus2's own door, not at the door of a template.
  EXPECT_EQ(bus2.door.Get(), &world_.Find("/Bus2/Body/Door")->transform());
  EXPECT_EQ(bus1.other.Get(), world_.Find("/Road"));
  EXPECT_EQ(bus2.other.Get(), world_.Find("/Road"));
  EXPECT_EQ(bus1.value, 1);
  EXPECT_EQ(bus2.value, 2);  // BigBus overrides Bus
  // BigBus sets the scale and Bus2 only a rotation, so the template's scale has to survive the
  // instance's own keys.
  EXPECT_EQ(world_.Find("/Bus2")->transform().localScale(), glm::vec3(2));
  // The template library holds both templates, built the same way.
  EXPECT_EQ(LinkerAt("@Bus").door.Get(), &world_.Find("@Bus/Body/Door")->transform());
}

TEST_F(SceneTest, InstanceChildrenOverrideByNameOrAreAdded) {
  ASSERT_TRUE(Load(kBusScene).ok());
  GameObject* bus2 = world_.Find("/Bus2");
  // Bus2 lists Body and Extra. Body matches the part inherited from Bus and only changes it, while
  // Extra is new, so the count is 1 + 1 = 2; a Body added a second time would make it 3.
  ASSERT_EQ(bus2->childCount(), 2u);
  EXPECT_FALSE(world_.Find("/Bus2/Body")->activeSelf());
  // Bus1 has the same Body from Bus, so this shows that the override in Bus2 stayed in that
  // instance.
  EXPECT_TRUE(world_.Find("/Bus1/Body")->activeSelf());
  Linker& extra = LinkerAt("/Bus2/Extra");
  EXPECT_EQ(extra.peer.Get(), &LinkerAt("/Bus1"));
  EXPECT_EQ(extra.prefab.Get(), world_.Find("@Bus"));
  ASSERT_EQ(extra.list.size(), 3u);
  EXPECT_EQ(extra.list[0].Get(), world_.Find("/Road"));
  // The path climbs from Extra to Bus2 and goes down again to the door, which is found even though
  // Body is inactive.
  EXPECT_EQ(extra.list[1].Get(), world_.Find("/Bus2/Body/Door"));
  // A null entry keeps its place as an empty reference, which is why the list has 3 entries and
  // not 2.
  EXPECT_EQ(extra.list[2].Get(), nullptr);
}

// A template loaded from a file copies at run time like any template: references to its own
// parts follow the copy.
TEST_F(SceneTest, LoadedTemplatesInstantiateAtRunTime) {
  ASSERT_TRUE(Load(kBusScene).ok());
  GameObject& copy = world_.Instantiate(*LinkerAt("/Bus2/Extra").prefab.Get());
  Linker* l = copy.GetComponent<Linker>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->door.Get(), &copy.FindChild("Body/Door")->transform());
  EXPECT_EQ(l->other.Get(), world_.Find("/Road"));
}

TEST_F(SceneTest, EveryAwakeRunsBeforeAnyStart) {
  ASSERT_TRUE(Load(kBusScene).ok());
  EXPECT_EQ(Events().size(), 3u);  // Bus1, Bus2, Bus2/Extra; templates never wake
  // The load itself runs no Start; the first frame runs it for the three Linkers, giving 3 + 3 = 6
  // events.
  StepFrames(world_, 1);
  ASSERT_EQ(Events().size(), 6u);
  // Searching back from position 0 can match only at the start, so the result is 0 exactly when
  // the event begins with "awake ".
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Events()[i].rfind("awake ", 0), 0u) << Events()[i];
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(Events()[i].rfind("start ", 0), 0u) << Events()[i];
}

TEST_F(SceneTest, StructListsAndEnumsByNumberLoad) {
  const SceneLoad load = Load(R"(
objects:
  - name: A
    components:
      Linker:
        spots:
          - {weight: 0.5, at: /B}
          - {weight: 2}
      Collider: {shape: 0, radius: 3}
  - name: B
)");
  ASSERT_TRUE(load.ok()) << load.Message();
  Linker& a = LinkerAt("/A");
  ASSERT_EQ(a.spots.size(), 2u);
  EXPECT_FLOAT_EQ(a.spots[0].weight, 0.5f);
  // A names B before B appears in the text, so a reference may point forward in the file.
  EXPECT_EQ(a.spots[0].at.Get(), &world_.Find("/B")->transform());
  EXPECT_EQ(a.spots[1].at.Get(), nullptr);
  EXPECT_EQ(world_.Find("/A")->GetComponent<Collider>()->shape, ColliderShape::Sphere);
}

TEST_F(SceneTest, ComponentFieldsTakeTheNamedObjectsComponent) {
  const SceneLoad load = Load(R"(
objects:
  - name: A
    components: {Linker: {peer: /B}}
  - name: B
    components: {Linker: {peer: ./}}
)");
  ASSERT_TRUE(load.ok()) << load.Message();
  EXPECT_EQ(LinkerAt("/A").peer.Get(), &LinkerAt("/B"));
  // ./ is the object that holds the field, so B's peer is B's own Linker.
  EXPECT_EQ(LinkerAt("/B").peer.Get(), &LinkerAt("/B"));
}

TEST_F(SceneTest, AFailedLoadLeavesTheWorldUntouched) {
  const SceneLoad load = Load(R"(
templates:
  - name: T
    components: {Linker: {value: 1}}
objects:
  - name: A
    components: {Linker: {value: 1}}
  - name: B
    components: {Linker: {other: /Nowhere}}
)");
  ASSERT_FALSE(load.ok());
  // Only B's reference is at fault. T and A are well formed, and still neither may remain.
  EXPECT_TRUE(world_.roots().empty());
  EXPECT_EQ(world_.templateRoot().childCount(), 0u);
  // Not even A's Awake may have run, so the bad reference must be found before anything wakes.
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(world_.components().empty());
}

TEST_F(SceneTest, AMissingFileIsAnError) {
  const SceneLoad load = LoadSceneFile(world_, materials_, "no/such/scene.yaml");
  ASSERT_FALSE(load.ok());
  // With no text read there is no line or column to give, so only the path and the reason appear.
  EXPECT_EQ(load.Message(), "no/such/scene.yaml: cannot open the scene file\n");
}

}  // namespace
}  // namespace cb::test
