/*
 * Gather drives everything here. For each active figure it refreshes the pose, lists the pieces in
 * bone space, and multiplies them by the figure's root and bone matrices into instances_. It then
 * looks through the figure's child objects for attachments and hangs their renderers and models on
 * the bone each one names. Pointers to the renderers and models handled this way are collected as
 * it goes and sorted at the end, because Replaces and Holds find them by binary search.
 */
#include "app/window/figures.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/core/transform.h"

namespace cb::window {

namespace {

// --- the pieces ---

void Head(const Figure& f, const FigureLengths& l, std::vector<FigurePart>& out) {
  // A height that is zero, negative or NaN falls back to 1.8. Widths and depths scale with h,
  // while most vertical sizes come from l.head, so the two can vary separately.
  const float h = f.height > 0.0f ? f.height : 1.8f;
  const float head = l.head;
  // The centre sits half a head up because the bone's origin is at the bottom of the head; the
  // skull then spans 0 to head.
  out.push_back({FigureBone::Head,
                 MeshShape::Sphere,
                 {0.115f * h, head, 0.125f * h},
                 {0, head * 0.5f, 0},
                 FigureSlot::Skin});
  out.push_back({FigureBone::Head,
                 MeshShape::Box,
                 {0.02f * h, 0.03f * h, 0.03f * h},
                 {0, head * 0.42f, 0.062f * h},
                 FigureSlot::Skin});  // the nose: the face's side
  // Taking sizes as full extents, the skull's surface at this x and y lies about 0.056h forward.
  // The eye centres at 0.054h are just beneath it, so roughly the front half of each eye shows.
  for (float side : {-1.0f, 1.0f})
    out.push_back({FigureBone::Head,
                   MeshShape::Sphere,
                   glm::vec3(0.016f * h),
                   {side * 0.024f * h, head * 0.58f, 0.054f * h},
                   FigureSlot::Eyes});
  switch (f.hairStyle) {
    case FigureHair::None:
      break;
    case FigureHair::Short:
      // Wider than the skull (0.122h against 0.115h) and moved back by 0.006h. Its front ends at
      // 0.060h, behind the skull's 0.0625h, so the face stays clear, while its back at -0.072h
      // covers the skull.
      out.push_back({FigureBone::Head,
                     MeshShape::Sphere,
                     {0.122f * h, head * 0.62f, 0.132f * h},
                     {0, head * 0.74f, -0.006f * h},
                     FigureSlot::Hair});
      break;
    case FigureHair::Long:
      out.push_back({FigureBone::Head,
                     MeshShape::Sphere,
                     {0.125f * h, head * 0.66f, 0.135f * h},
                     {0, head * 0.72f, -0.006f * h},
                     FigureSlot::Hair});
      // The hanging part: centred at 0.28 of the head and 0.75 tall, it runs from about 0.66 of
      // the head down to slightly below the bone's origin, behind the neck.
      out.push_back({FigureBone::Head,
                     MeshShape::Box,
                     {0.11f * h, head * 0.75f, 0.04f * h},
                     {0, head * 0.28f, -0.05f * h},
                     FigureSlot::Hair});
      break;
    case FigureHair::Spiky:
      out.push_back({FigureBone::Head,
                     MeshShape::Sphere,
                     {0.12f * h, head * 0.5f, 0.13f * h},
                     {0, head * 0.78f, -0.006f * h},
                     FigureSlot::Hair});
      // The x values are fractions of the height, so they are multiplied by h below: at 1.8 the
      // cones stand at -0.054, 0 and 0.054.
      for (float x : {-0.03f, 0.0f, 0.03f})
        out.push_back({FigureBone::Head,
                       MeshShape::Cone,
                       {0.035f * h, 0.05f * h, 0.035f * h},
                       {x * h, head * 1.05f, 0.0f},
                       FigureSlot::Hair});
      break;
  }
  // Headwear is added over the hair, which stays in the list. The cap, beanie and hard hat are
  // therefore wider and deeper than the largest hair sphere (0.125h by 0.135h); keep that margin
  // when changing either, or hair pokes through.
  switch (f.headwear) {
    case FigureHeadwear::None:
      break;
    case FigureHeadwear::Cap:
      out.push_back({FigureBone::Head,
                     MeshShape::Cylinder,
                     {0.13f * h, 0.045f * h, 0.138f * h},
                     {0, head * 0.9f, -0.004f * h},
                     FigureSlot::Hat});
      // The peak reaches from 0.055h to 0.115h along +z, the side the nose is on, so it begins
      // inside the head and sticks out in front of it.
      out.push_back({FigureBone::Head,
                     MeshShape::Box,
                     {0.11f * h, 0.01f * h, 0.06f * h},
                     {0, head * 0.76f, 0.085f * h},
                     FigureSlot::Hat});
      break;
    case FigureHeadwear::Beanie:
      out.push_back({FigureBone::Head,
                     MeshShape::Sphere,
                     {0.13f * h, head * 0.7f, 0.14f * h},
                     {0, head * 0.8f, -0.004f * h},
                     FigureSlot::Hat});
      break;
    case FigureHeadwear::HardHat:
      out.push_back({FigureBone::Head,
                     MeshShape::Sphere,
                     {0.135f * h, head * 0.6f, 0.145f * h},
                     {0, head * 0.88f, 0},
                     FigureSlot::Hat});
      out.push_back({FigureBone::Head,
                     MeshShape::Cylinder,
                     {0.16f * h, 0.008f * h, 0.17f * h},
                     {0, head * 0.72f, 0.006f * h},
                     FigureSlot::Hat});
      break;
    case FigureHeadwear::Headband:
      out.push_back({FigureBone::Head,
                     MeshShape::Cylinder,
                     {0.122f * h, 0.02f * h, 0.132f * h},
                     {0, head * 0.7f, 0},
                     FigureSlot::Hat});
      break;
  }
}

void Body(const Figure& f, const FigureLengths& l, std::vector<FigurePart>& out) {
  const float h = f.height > 0.0f ? f.height : 1.8f;
  // Build scales thickness only; the lengths in l are used as they come. At height 1.8 and build 1
  // an arm is 0.09 thick and a leg 0.1224.
  const float w = f.build > 0.0f ? f.build : 1.0f;
  const float arm = 0.05f * h * w, leg = 0.068f * h * w;
  out.push_back({FigureBone::Pelvis,
                 MeshShape::Box,
                 {0.23f * h * w, l.pelvis * 1.6f, 0.12f * h * w},
                 {0, 0.0f, 0},
                 FigureSlot::Bottom});
  out.push_back({FigureBone::Torso,
                 MeshShape::Box,
                 {0.25f * h * w, l.torso, 0.13f * h * w},
                 {0, l.torso * 0.5f, 0},
                 FigureSlot::Top});
  // The neck rides on the torso bone, so turning the head does not turn it. It is twice the neck's
  // length and reaches half a neck length into the torso and as far into the head, which keeps
  // both joins covered.
  out.push_back({FigureBone::Torso,
                 MeshShape::Cylinder,
                 {0.05f * h, l.neck * 2.0f, 0.05f * h},
                 {0, l.torso + l.neck * 0.5f, 0},
                 FigureSlot::Skin});
  // Both sides get identical sizes and centres; left and right differ only in the bone, whose
  // matrix puts the limb in its place. Limbs hang along -y from their joint, hence the negative
  // centres.
  for (int s = 0; s < 2; ++s) {
    const auto bone = [s](FigureBone left, FigureBone right) { return s == 0 ? left : right; };
    // The capsule is one arm thickness longer than its bone and centred on it, so a rounded end
    // passes each joint by half a thickness and the elbow shows no gap when bent.
    out.push_back({bone(FigureBone::UpperArmL, FigureBone::UpperArmR),
                   MeshShape::Capsule,
                   {arm * 1.1f, l.upperArm + arm, arm * 1.1f},
                   {0, -l.upperArm * 0.5f, 0},
                   FigureSlot::Top});
    out.push_back({bone(FigureBone::LowerArmL, FigureBone::LowerArmR),
                   MeshShape::Capsule,
                   {arm, l.lowerArm + arm, arm},
                   {0, -l.lowerArm * 0.5f, 0},
                   FigureSlot::Skin});
    out.push_back({bone(FigureBone::HandL, FigureBone::HandR),
                   MeshShape::Sphere,
                   {arm * 1.25f, l.hand * 1.3f, arm * 1.25f},
                   {0, -l.hand * 0.45f, 0},
                   FigureSlot::Skin});
    out.push_back({bone(FigureBone::UpperLegL, FigureBone::UpperLegR),
                   MeshShape::Capsule,
                   {leg * 1.1f, l.upperLeg + leg, leg * 1.1f},
                   {0, -l.upperLeg * 0.5f, 0},
                   FigureSlot::Bottom});
    out.push_back({bone(FigureBone::LowerLegL, FigureBone::LowerLegR),
                   MeshShape::Capsule,
                   {leg, l.lowerLeg + leg * 0.6f, leg},
                   {0, -l.lowerLeg * 0.5f, 0},
                   FigureSlot::Bottom});
    // Pushed forward along +z: the 0.14h long foot reaches 0.035h behind the ankle and 0.105h in
    // front of it.
    out.push_back({bone(FigureBone::FootL, FigureBone::FootR),
                   MeshShape::Box,
                   {leg * 1.05f, l.foot * 1.4f, 0.14f * h},
                   {0, -l.foot * 0.5f, 0.035f * h},
                   FigureSlot::Shoes});
  }
}

// Translating on the right of frame keeps centre in the bone's own axes, so the offset turns with
// the bone. The size is not applied here; it travels separately in the instance.
glm::mat4 Placed(const glm::mat4& frame, const glm::vec3& centre) {
  return glm::translate(frame, centre);
}

}  // namespace

void FigurePartsOf(const Figure& figure, std::vector<FigurePart>& out) {
  out.clear();
  const FigureLengths l = LengthsOf(figure.figureBuild());
  Body(figure, l, out);
  Head(figure, l, out);
}

glm::vec4 SlotColor(const Figure& f, FigureSlot slot) {
  switch (slot) {
    case FigureSlot::Skin:
      return f.SkinNow().color;
    case FigureSlot::Hair:
      return f.HairNow().color;
    case FigureSlot::Top:
      return f.TopNow().color;
    case FigureSlot::Bottom:
      return f.BottomNow().color;
    case FigureSlot::Shoes:
      return f.shoes.color;
    case FigureSlot::Hat:
      return f.hat.color;
    case FigureSlot::Eyes:
      return {0.08f, 0.07f, 0.07f, 1.0f};
  }
  // Reached only if slot holds a value outside the enumerators, since each named slot returns
  // above.
  return glm::vec4(1.0f);
}

// --- gathering ---

void SceneFigures::Gather(World& world, const Presenter* presenter) {
  instances_.clear();
  replaced_.clear();
  heldModels_.clear();
  held_.clear();
  figures_ = 0;
  for (Figure* f : world.ComponentsOfType<Figure>()) {
    if (!f->isActiveAndEnabled()) continue;
    Figure& figure = *f;
    // The pose has to be refreshed before AddFigure, which reads the bones.
    figure.UpdatePose();
    const glm::mat4 root = figure.transform().localToWorld();
    // The presented matrix becomes the root for the pieces and the held things alike, so a
    // presentation effect moves them together.
    AddFigure(figure,
              presenter != nullptr ? presenter->Presented(figure.gameObject(), root) : root);
    ++figures_;
  }
  std::sort(replaced_.begin(), replaced_.end());
  std::sort(held_.begin(), held_.end());
}

bool SceneFigures::Holds(const Model& m) const {
  return std::binary_search(held_.begin(), held_.end(), &m);
}

bool SceneFigures::Replaces(const Renderer& r) const {
  return std::binary_search(replaced_.begin(), replaced_.end(), &r);
}

void SceneFigures::AddFigure(const Figure& figure, const glm::mat4& root) {
  // The outfit is listed as replaced without an instance of its own: the figure's pieces are drawn
  // in its stead.
  if (const Renderer* outfit = figure.outfit.Get()) replaced_.push_back(outfit);
  FigurePartsOf(figure, parts_);
  const FigureBones& bones = figure.bones();
  for (const FigurePart& p : parts_) {
    // Read from right to left: the piece's centre goes into its bone, the bone into the figure,
    // the figure into the world. The bone's enum value is the index, so the bones array must keep
    // the enum's order.
    const glm::mat4 model = Placed(root * bones[static_cast<size_t>(p.bone)], p.centre);
    instances_.push_back({p.shape, p.size, model, SlotColor(figure, p.slot), nullptr});
  }
  AddAttachments(figure, figure.gameObject(), root);
}

// Attachments are searched among the figure's own children and theirs (two levels down), which
// is where the scene puts held things.
void SceneFigures::AddAttachments(const Figure& figure, const GameObject& object,
                                  const glm::mat4& root) {
  for (size_t i = 0; i < object.childCount(); ++i) {
    const GameObject* child = object.GetChild(i);
    if (child == nullptr) continue;
    const auto* held = child->GetComponent<FigureAttachment>();
    if (held == nullptr) {
      // Only the figure's direct children are searched further, which is what ends the recursion
      // at the second level. The root is passed on unchanged, so the transform of the child in
      // between has no effect on where a held object lands.
      if (&object == &figure.gameObject()) AddAttachments(figure, *child, root);
      continue;
    }
    if (!child->activeInHierarchy()) continue;
    // The bone takes the place of the object's scene parent. AddHeld covers the whole subtree, so
    // an attachment nested inside a held object follows that object and its own bone is not
    // consulted.
    AddHeld(root * figure.bones()[static_cast<size_t>(held->bone)], *child);
  }
}

// A held object and everything shown below it, placed from `parent` by their local transforms.
void SceneFigures::AddHeld(const glm::mat4& parent, const GameObject& object) {
  const Transform& t = object.transform();
  // Scale applies first, then rotation, then translation. Children receive this full matrix, so
  // they inherit the scale too.
  const glm::mat4 model =
      glm::scale(glm::translate(parent, t.localPosition()) * glm::mat4_cast(t.localRotation()),
                 t.localScale());
  if (const Renderer* r = object.GetComponent<Renderer>();
      r != nullptr && r->isActiveAndEnabled()) {
    // Listing and drawing go together: listed but not drawn, the renderer would vanish; drawn but
    // not listed, the plain pass would draw it a second time.
    replaced_.push_back(r);
    instances_.push_back({r->mesh, r->size, model, r->material.color, r});
  }
  if (const Model* m = object.GetComponent<Model>(); m != nullptr && m->isActiveAndEnabled()) {
    held_.push_back(m);
    heldModels_.push_back({m, model});
  }
  // Children are visited even when this object has no renderer or model, so an empty grouping
  // object still carries its contents.
  for (const GameObject* child : object.children())
    if (child != nullptr && child->activeInHierarchy()) AddHeld(model, *child);
}

}  // namespace cb::window
