/*
 * Declares the view vocabulary to the meta registry. An enumeration is given as a table from text
 * to value, and a component or struct as a list of names bound to members, so data can set a
 * member knowing only its name. RegisterViewTypes is the way in and calls RegisterFigureTypes part
 * way through. The scene builder looks fields up by name and reports an unknown one as an error,
 * so a string changed here must change in the scene files too.
 */
#include "platform/meta/meta.h"
#include "platform/scene/builtin_meta.h"
#include "platform/scene/camera.h"
#include "platform/scene/figure.h"
#include "platform/scene/joystick.h"
#include "platform/scene/model.h"
#include "platform/scene/pop_in.h"
#include "platform/scene/renderer.h"

namespace cb::scene {

namespace {

void RegisterFigureTypes() {
  meta::Enum<FigureHair>("FigureHair", {{"none", FigureHair::None},
                                        {"short", FigureHair::Short},
                                        {"long", FigureHair::Long},
                                        {"spiky", FigureHair::Spiky}});
  // The text is separate from the C++ name: a scene writes hardHat for HardHat, so an enumerator
  // can be renamed without touching the data.
  meta::Enum<FigureHeadwear>("FigureHeadwear", {{"none", FigureHeadwear::None},
                                                {"cap", FigureHeadwear::Cap},
                                                {"beanie", FigureHeadwear::Beanie},
                                                {"hardHat", FigureHeadwear::HardHat},
                                                {"headband", FigureHeadwear::Headband}});
  meta::Enum<FigureBone>("FigureBone", {{"pelvis", FigureBone::Pelvis},
                                        {"torso", FigureBone::Torso},
                                        {"head", FigureBone::Head},
                                        {"upperArmL", FigureBone::UpperArmL},
                                        {"lowerArmL", FigureBone::LowerArmL},
                                        {"handL", FigureBone::HandL},
                                        {"upperArmR", FigureBone::UpperArmR},
                                        {"lowerArmR", FigureBone::LowerArmR},
                                        {"handR", FigureBone::HandR},
                                        {"upperLegL", FigureBone::UpperLegL},
                                        {"lowerLegL", FigureBone::LowerLegL},
                                        {"footL", FigureBone::FootL},
                                        {"upperLegR", FigureBone::UpperLegR},
                                        {"lowerLegR", FigureBone::LowerLegR},
                                        {"footR", FigureBone::FootR}});
  // Only authored data is listed. The pose, bones, measured speed, sway and list of own children
  // are not registered; UpdatePose works them out while the game runs.
  meta::Type<Figure>()
      .Field("height", &Figure::height)
      .Field("build", &Figure::build)
      .Field("skin", &Figure::skin)
      .Field("hair", &Figure::hair)
      .Field("hairStyle", &Figure::hairStyle)
      .Field("top", &Figure::top)
      .Field("bottom", &Figure::bottom)
      .Field("shoes", &Figure::shoes)
      .Field("headwear", &Figure::headwear)
      .Field("hat", &Figure::hat)
      .Field("outfit", &Figure::outfit)
      .Field("suit", &Figure::suit)
      .Field("skins", &Figure::skins)
      .Field("hairs", &Figure::hairs)
      .Field("tops", &Figure::tops)
      .Field("carryPivot", &Figure::carryPivot)
      .Field("carrySway", &Figure::carrySway);
  meta::Type<FigureAttachment>().Field("bone", &FigureAttachment::bone);
}

}  // namespace

void RegisterViewTypes() {
  meta::Enum<MeshShape>("MeshShape", {{"box", MeshShape::Box},
                                      {"sphere", MeshShape::Sphere},
                                      {"capsule", MeshShape::Capsule},
                                      {"cylinder", MeshShape::Cylinder},
                                      {"cone", MeshShape::Cone},
                                      {"plane", MeshShape::Plane}});
  // input is a property and not a field, so a written value passes through SetInput and stays
  // within the unit circle. The three readings have a getter but no setter, because they are
  // computed from input, deadZone and the snap flags: with deadZone 0 and only snapX on, an input
  // of (0.3, -0.4) reads as Horizontal 1 and Vertical -0.4.
  meta::Type<Joystick>()
      .Field("deadZone", &Joystick::deadZone)
      .Field("snapX", &Joystick::snapX)
      .Field("snapY", &Joystick::snapY)
      .Property("input", &Joystick::input, &Joystick::SetInput)
      .Property("Horizontal", &Joystick::Horizontal)
      .Property("Vertical", &Joystick::Vertical)
      .Property("Direction", &Joystick::Direction)
      .Method<&Joystick::Recentre>("Recentre");
  meta::Type<Renderer>()
      .Field("mesh", &Renderer::mesh)
      .Field("size", &Renderer::size)
      .Field("material", &Renderer::material);
  // ModelPart is a plain struct and not a component. It has no kTypeName, so its name is passed in
  // here.
  meta::Struct<ModelPart>("ModelPart")
      .Field("mesh", &ModelPart::mesh)
      .Field("size", &ModelPart::size)
      .Field("position", &ModelPart::position)
      .Field("rotation", &ModelPart::rotation)
      .Field("material", &ModelPart::material);
  meta::Type<Model>().Field("parts", &Model::parts);
  meta::Type<PopIn>()
      .Field("duration", &PopIn::duration)
      .Field("quietFor", &PopIn::quietFor)
      .Field("centre", &PopIn::centre);
  RegisterFigureTypes();
  // The order in which cameras were shown is not registered, so data can settle a tie only through
  // priority.
  meta::Type<Camera>()
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("priority", &Camera::priority);
  meta::Type<FollowCamera>()
      .Field("target", &FollowCamera::target)
      .Field("offset", &FollowCamera::offset)
      .Field("rotation", &FollowCamera::rotation)
      .Field("smoothTime", &FollowCamera::smoothTime);
}

}  // namespace cb::scene
