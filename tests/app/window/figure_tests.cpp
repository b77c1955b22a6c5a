// Figures and models as shapes: a look's pieces, the outfit that follows the game's dressing, held
// things hung on their bone, and props merged into one coloured mesh.
#include <gtest/gtest.h>

#include <set>

#include "app/window/figures.h"
#include "app/window/models.h"
#include "app/window/scene_looks.h"
#include "platform/anim/animator.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/meta/material.h"
#include "platform/scene/pop_in.h"
#include "platform/scene/scene.h"
#include "tests/support/test_support.h"

namespace cb::window {
namespace {

// The tests repeat some of these numbers, so change them together: the PickAxe's -0.05 offset from
// the hand and its Head's 0.45 along z. The Crate stands outside the figure and serves as the
// counterexample.
constexpr const char* kScene = R"(
materials:
  Skin: {color: "#e0b088"}
  Civilian: {color: "#45a4e0"}
  Jeans: {color: "#30406a"}
  Orange: {color: "#ff7a00"}
  Wood: {color: "#9c6b3a"}
objects:
  - name: Inmate
    position: [3, 0, 4]
    components:
      Animator: {}
      Figure: {skin: Skin, bottom: Jeans, outfit: ./Body, suit: Orange, hairStyle: long,
               headwear: cap}
    children:
      - name: Body
        components: {Renderer: {mesh: capsule, size: [0.6, 1.8, 0.6], material: Civilian}}
      - name: PickAxe
        position: [0, -0.05, 0]
        components:
          FigureAttachment: {bone: handR}
          Renderer: {mesh: box, size: [0.06, 0.06, 0.9], material: Wood}
        children:
          - name: Head
            position: [0, 0, 0.45]
            components: {Renderer: {mesh: box, size: [0.5, 0.08, 0.08], material: Wood}}
      - name: Hidden
        active: false
        components:
          FigureAttachment: {bone: head}
          Renderer: {mesh: cylinder, size: [0.3, 0.1, 0.3], material: Orange}
  - name: Crate
    components:
      Renderer: {mesh: box, size: [1, 1, 1], material: Wood}
)";

// Every test gets a freshly loaded world. The figure pointer is borrowed from that world, which
// owns the component.
class FigureTest : public ::testing::Test {
 protected:
  // Types are registered before the text that names them is loaded. A failed load ends here, so no
  // test body runs with a null figure.
  void SetUp() override {
    RegisterBuiltinTypes();
    const SceneLoad load = LoadScene(world, materials, kScene, "figures.yaml");
    ASSERT_TRUE(load.ok()) << load.Message();
    test::StepFrames(world, 1);
    figure = world.Find("/Inmate")->GetComponent<Figure>();
  }
  // The path must name an object that has a Renderer, since nothing is checked for null. It
  // returns a reference so that callers can compare the address with the renderer an instance came
  // from.
  const Renderer& RendererAt(std::string_view path) {
    return *world.Find(path)->GetComponent<Renderer>();
  }

  World world;
  MaterialLibrary materials;
  Figure* figure = nullptr;
  SceneFigures figures;
};

TEST_F(FigureTest, ALookHasEveryBoneCoveredAndItsHairAndHeadwear) {
  std::vector<FigurePart> parts;
  FigurePartsOf(*figure, parts);
  // Several pieces may share a bone or a slot. The sets fold them together, so a size of
  // kFigureBones means that no bone is bare.
  std::set<FigureBone> bones;
  std::set<FigureSlot> slots;
  for (const FigurePart& p : parts) {
    bones.insert(p.bone);
    slots.insert(p.slot);
  }
  EXPECT_EQ(bones.size(), kFigureBones);
  for (FigureSlot s : {FigureSlot::Skin, FigureSlot::Hair, FigureSlot::Top, FigureSlot::Bottom,
                       FigureSlot::Shoes, FigureSlot::Hat})
    EXPECT_TRUE(slots.count(s)) << static_cast<int>(s);
  const size_t dressed = parts.size();
  figure->hairStyle = FigureHair::None;
  figure->headwear = FigureHeadwear::None;
  // The same vector is passed again, so the call has to replace the old pieces; if it appended,
  // the count could not drop.
  FigurePartsOf(*figure, parts);
  EXPECT_LT(parts.size(), dressed);
}

TEST_F(FigureTest, TheOutfitFollowsTheGamesDressing) {
  // The body wears Civilian, which is not the suit's material, so the top takes the renderer's
  // colour and the bottom keeps the figure's own Jeans.
  EXPECT_EQ(SlotColor(*figure, FigureSlot::Top), materials.Find("Civilian")->color);
  EXPECT_EQ(SlotColor(*figure, FigureSlot::Bottom), materials.Find("Jeans")->color);
  // The game dresses the inmate by giving its body renderer the prison material.
  world.Find("/Inmate/Body")->GetComponent<Renderer>()->material = *materials.Find("Orange");
  EXPECT_EQ(SlotColor(*figure, FigureSlot::Top), materials.Find("Orange")->color);
  EXPECT_EQ(SlotColor(*figure, FigureSlot::Bottom), materials.Find("Orange")->color)
      << "the prison suit covers the trousers too";

  // Variety: copies pick their own shirt and skin, and keep them; the suit still covers all.
  std::set<float> shirts, skins;
  // Two copies may well pick the same colour, so eight are made and only two different results are
  // required. The red channel is enough to tell the choices apart: 45, 30 and 9c for the shirts,
  // e0 and 9c for the skins.
  for (int i = 0; i < 8; ++i) {
    GameObject& o = world.CreateObject("Newcomer");
    Renderer& body = o.AddComponent<Renderer>();
    body.material = *materials.Find("Civilian");
    Figure& f = o.AddComponent<Figure>();
    f.outfit = Ref<Renderer>(&body);
    f.suit = *materials.Find("Orange");
    f.tops = {*materials.Find("Civilian"), *materials.Find("Jeans"), *materials.Find("Wood")};
    f.skins = {*materials.Find("Skin"), *materials.Find("Wood")};
    shirts.insert(SlotColor(f, FigureSlot::Top).r);
    skins.insert(SlotColor(f, FigureSlot::Skin).r);
    // Asking twice must give the same answer, as a pick that changed between calls would make the
    // clothes flicker.
    EXPECT_EQ(SlotColor(f, FigureSlot::Top), SlotColor(f, FigureSlot::Top));
    body.material = *materials.Find("Orange");
    EXPECT_EQ(SlotColor(f, FigureSlot::Top), materials.Find("Orange")->color);
  }
  EXPECT_GE(shirts.size(), 2u);
  EXPECT_GE(skins.size(), 2u);
}

TEST_F(FigureTest, HeldThingsHangOnTheirBoneAndTheReplacedRenderersAreListed) {
  figures.Gather(world);
  EXPECT_EQ(figures.figureCount(), 1u);
  EXPECT_TRUE(figures.Replaces(RendererAt("/Inmate/Body")));
  EXPECT_TRUE(figures.Replaces(RendererAt("/Inmate/PickAxe")));
  // The Head has no FigureAttachment of its own; it counts as replaced because it sits under the
  // attached PickAxe.
  EXPECT_TRUE(figures.Replaces(RendererAt("/Inmate/PickAxe/Head")));
  EXPECT_FALSE(figures.Replaces(RendererAt("/Crate")));
  EXPECT_FALSE(figures.Replaces(RendererAt("/Inmate/Hidden"))) << "hidden: not drawn at all";

  // Bone matrices are in the figure's space, so localToWorld goes on the left to bring the hand
  // into the world. They are read after Gather, which poses the figure.
  const glm::mat4 hand =
      figure->transform().localToWorld() * figure->bones()[static_cast<size_t>(FigureBone::HandR)];
  const ShapeInstance* handle = nullptr;
  const ShapeInstance* head = nullptr;
  for (const ShapeInstance& i : figures.instances()) {
    if (i.renderer == &RendererAt("/Inmate/PickAxe")) handle = &i;
    if (i.renderer == &RendererAt("/Inmate/PickAxe/Head")) head = &i;
  }
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(head, nullptr);
  // The PickAxe's local position is taken in the hand's space; w is 1 so that the hand's
  // translation applies.
  const glm::vec3 handAt(hand * glm::vec4(0, -0.05f, 0, 1));
  EXPECT_NEAR(glm::distance(glm::vec3(handle->model[3]), handAt), 0.0f, 1e-4f);
  // A distance holds however the hand is turned. It also shows that the handle's size does not
  // scale its child: 0.45 times the handle's 0.9 would give 0.405, well outside the tolerance.
  EXPECT_NEAR(glm::distance(glm::vec3(head->model[3]), glm::vec3(handle->model[3])), 0.45f, 1e-3f)
      << "a child of the held thing keeps its place on it";
}

TEST_F(FigureTest, ThePoseFollowsTheAnimatorAndTheMotion) {
  // Gathers before reading, so each call sees the pose for the current frame. The inmate's root is
  // at y 0, so the result is the torso's height above it.
  auto torsoHeight = [this] {
    figures.Gather(world);
    const glm::mat4 torso = figure->transform().localToWorld() *
                            figure->bones()[static_cast<size_t>(FigureBone::Torso)];
    return torso[3].y;
  };
  EXPECT_GT(torsoHeight(), 0.8f);
  world.Find("/Inmate")->GetComponent<Animator>()->SetBool("Laying", true);
  // Stepping and gathering alternate so that the figure is posed on every frame on the way down;
  // the heights in between are not needed.
  for (int i = 0; i < 60; ++i) {
    test::StepFrames(world, 1);
    torsoHeight();
  }
  EXPECT_LT(torsoHeight(), 0.3f);
  EXPECT_EQ(figure->pose().action, PoseAction::Lie);

  world.Find("/Inmate")->GetComponent<Animator>()->SetBool("Laying", false);
  // A move of 0.03 per frame comes to 1.8 per second at 60 frames a second, which is the speed
  // expected below.
  for (int i = 0; i < 30; ++i) {
    figure->transform().SetPosition(figure->transform().position() + glm::vec3(0.03f, 0, 0));
    test::StepFrames(world, 1);
    figures.Gather(world);
  }
  EXPECT_NEAR(figure->speed(), 1.8f, 0.1f) << "measured from the motion over game time";
  EXPECT_EQ(figure->pose().action, PoseAction::Walk);
}

TEST_F(FigureTest, ShownContentPopsInAndCarriedThingsSwayOnlyInTheDrawing) {
  GameObject& content = world.CreateObject("Content");
  // Hidden before PopIn is added, so that the later SetActive(true) is the moment the content is
  // shown.
  content.SetActive(false);
  content.AddComponent<PopIn>().quietFor = 0.0f;
  content.transform().SetPosition({10, 0, 0});
  GameObject& crate = world.CreateObject("Crate2", &content);
  // The offset of 2 tells growth from the content's centre apart from growth about the crate's own
  // origin, which would leave the drawn position at z 2.
  crate.transform().SetLocalPosition({0, 0, 2});
  crate.AddComponent<Model>().parts.push_back({});
  MeshCatalog meshes;
  SceneLooks looks;
  content.SetActive(true);
  // No frame is stepped between showing and preparing, so this catches the very start of the pop.
  looks.Prepare(world, meshes);
  const glm::mat4 at = crate.transform().localToWorld();
  const glm::mat4 drawn = looks.Presented(crate, at);
  // The length of the first column is the drawn x scale. At a scale of 0.1 the crate would be
  // drawn 0.2 from the content's centre, within the 0.25 allowed below.
  EXPECT_LT(glm::length(glm::vec3(drawn[0])), 0.1f) << "it starts from nothing";
  EXPECT_NEAR(glm::distance(glm::vec3(drawn[3]), glm::vec3(10, 0, 0)), 0.0f, 0.25f)
      << "grown from the content's centre";
  test::StepFrames(world, 30);
  looks.Prepare(world, meshes);
  // Exact equality: once the pop is over, the matrix passed in must come back unchanged.
  EXPECT_EQ(looks.Presented(crate, at), at) << "popped in";
  EXPECT_EQ(crate.transform().localScale(), glm::vec3(1.0f)) << "the model is untouched";

  // A stone picked up by the inmate (a child it did not have when first posed) leans when the
  // inmate sets off; the inmate's own children do not.
  GameObject& stone = world.CreateObject("Stone");
  // The Prepare calls above have already posed the inmate, so the stone arrives as a later child.
  // Its local position is set after the parent because it is relative to it.
  stone.SetParent(&figure->gameObject(), false);
  stone.transform().SetLocalPosition({0, 1.2f, 0.6f});
  for (int i = 0; i < 10; ++i) {
    figure->transform().SetPosition(figure->transform().position() + glm::vec3(0, 0, 0.06f));
    test::StepFrames(world, 1);
    looks.Prepare(world, meshes);
  }
  // Without some sway the comparison for the stone would have nothing to show.
  EXPECT_NE(figure->sway(), 0.0f);
  const glm::mat4 held = stone.transform().localToWorld();
  EXPECT_GT(glm::distance(glm::vec3(looks.Presented(stone, held)[3]), glm::vec3(held[3])), 1e-3f);
  const GameObject& body = *world.Find("/Inmate/Body");
  EXPECT_EQ(looks.Presented(body, body.transform().localToWorld()),
            body.transform().localToWorld());
}

TEST(ModelTest, PartsMergeIntoOneColouredMeshAndEqualModelsShareAKey) {
  Model model;
  Material red{"Red", {1, 0, 0, 1}, ""};
  Material blue{"Blue", {0, 0, 1, 1}, ""};
  model.parts.push_back({MeshShape::Box, {2, 1, 1}, {0, 0.5f, 0}, {0, 0, 0}, red});
  model.parts.push_back({MeshShape::Cylinder, {0.5f, 1, 0.5f}, {3, 0, 0}, {0, 0, 90}, blue});
  const MeshData merged = BuildModel(model);
  // The same shapes built alone give the reference: merging must keep each part's vertex and index
  // counts.
  const MeshData box = BuildMesh(MeshShape::Box, {2, 1, 1});
  const MeshData cylinder = BuildMesh(MeshShape::Cylinder, {0.5f, 1, 0.5f});
  ASSERT_EQ(merged.vertices.size(), box.vertices.size() + cylinder.vertices.size());
  ASSERT_EQ(merged.indices.size(), box.indices.size() + cylinder.indices.size());
  // The cylinder's indices must be shifted by the box's vertex count; none may run past the merged
  // vertices.
  for (uint32_t i : merged.indices) ASSERT_LT(i, merged.vertices.size());
  // Parts are merged in list order, so the box's vertices come first. It is moved but not turned,
  // which is why positions can be compared exactly.
  for (size_t i = 0; i < box.vertices.size(); ++i) {
    EXPECT_EQ(merged.vertices[i].color, glm::vec3(1, 0, 0));
    EXPECT_EQ(merged.vertices[i].position, box.vertices[i].position + glm::vec3(0, 0.5f, 0));
  }
  // The cylinder lies along X after its 90° roll: its extent in x is its height.
  float minX = 1e9f, maxX = -1e9f;
  for (size_t i = box.vertices.size(); i < merged.vertices.size(); ++i) {
    const MeshVertex& v = merged.vertices[i];
    EXPECT_EQ(v.color, glm::vec3(0, 0, 1));
    // Turning a part must turn its normals without changing their length.
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    minX = std::min(minX, v.position.x);
    maxX = std::max(maxX, v.position.x);
  }
  // Lying down, the cylinder spans its height of 1 in x, from 2.5 to 3.5 around its position at 3;
  // upright it would span only 0.5.
  EXPECT_NEAR(maxX - minX, 1.0f, 1e-4f);
  EXPECT_NEAR((maxX + minX) / 2, 3.0f, 1e-4f);

  Model copy = model;
  EXPECT_EQ(ModelKey(copy), ModelKey(model));
  // Only the material changes, yet the key must too, because the colour is stored in the merged
  // vertices and a shared mesh would show the wrong one.
  copy.parts[1].material = red;
  EXPECT_NE(ModelKey(copy), ModelKey(model));
}

}  // namespace
}  // namespace cb::window
