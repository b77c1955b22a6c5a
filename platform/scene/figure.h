// Figure: a character drawn as a low-poly body (head, torso, arms, hands, legs, feet) posed each
// drawn frame from its object's Animator and speed (platform/anim/pose.h). Headless runs keep it
// as data: nothing in the game reads it.
//
// The look is data: proportions, skin, hair, clothes, headwear. `outfit` names a Renderer (the
// game's body renderer, which it dresses by changing its material): that material is the top,
// and the whole outfit when it is `suit` (prison orange is a jumpsuit); the renderer itself is not
// drawn while the figure is shown. Held things (a pickaxe, a bar, a baton, a cap put on at the
// clothes change) are ordinary child objects with a FigureAttachment: the window draws their
// renderers on that bone, their own position and rotation counting from the bone's frame.
//
// UpdatePose() is the window's (and the benchmark's) per-frame call: it measures the speed from the
// object's motion over game time and keeps the pose and the bones here. It allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/anim/pose.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/meta/material.h"

namespace cb {

class Renderer;

enum class FigureHair : uint8_t { None, Short, Long, Spiky };
enum class FigureHeadwear : uint8_t { None, Cap, Beanie, HardHat, Headband };

class Figure final : public ComponentT<Figure> {
 public:
  static constexpr std::string_view kTypeName = "Figure";

  float height = 1.8f;  // [m] feet to crown [Limit: > 0]
  float build = 1.0f;   // width of body and limbs, 1 average [Limit: > 0]
  Material skin;
  Material hair;
  FigureHair hairStyle = FigureHair::Short;
  Material top;     // the shirt, when there is no outfit renderer
  Material bottom;  // trousers
  Material shoes;
  FigureHeadwear headwear = FigureHeadwear::None;
  Material hat;          // the headwear's colour
  Ref<Renderer> outfit;  // its material is the top; not drawn itself
  Material suit;         // an outfit in this material covers the bottom too
  // What it carries (children it gained after it was first posed: a stack of clothes or stone)
  // sways about this point [m, the object's frame] by up to carrySway degrees with the motion.
  glm::vec3 carryPivot{0.0f, 0.9f, 0.5f};
  float carrySway = 7.0f;  // [deg]

  // Variety: when given, each figure wears one of these, picked by its object's slot (so copies
  // of one template differ, and each keeps its pick for life). `tops` stands in for the outfit
  // until the outfit wears the suit.
  std::vector<Material> skins;
  std::vector<Material> hairs;
  std::vector<Material> tops;

  // The skin, hair, top and bottom the figure wears now.
  const Material& SkinNow() const;
  const Material& HairNow() const;
  const Material& TopNow() const;
  const Material& BottomNow() const;

  // Poses the figure for the game time passed since the last call (the first call measures no
  // speed). Reads the Animator on the same object, if any.
  void UpdatePose();
  const Pose& pose() const { return state_.shown; }
  const FigureBones& bones() const { return bones_; }
  float speed() const { return speed_; }
  // The carried things' lean now [deg, + forwards], from the motion.
  float sway() const { return sway_; }
  // Whether `child` (a child of this object) was there when the figure was first posed; the
  // others are things it has picked up since.
  bool IsOwnChild(const GameObject& child) const;
  FigureBuild figureBuild() const { return {height, build}; }

 private:
  PoseState state_;
  FigureBones bones_{};
  glm::vec3 lastPosition_{0.0f};
  float lastTime_ = 0.0f;
  float speed_ = 0.0f;  // [m/s] smoothed over a few frames
  float sway_ = 0.0f;   // [deg]
  bool tracked_ = false;
  static constexpr size_t kOwnChildren = 24;
  std::array<Ref<GameObject>, kOwnChildren> own_{};  // the first children, as authored
  void RememberOwnChildren();
  bool Suited() const;
  const Material& Pick(const std::vector<Material>& from, uint32_t salt,
                       const Material& fallback) const;
};

// Hangs its object (and the renderers below it) on a bone of the nearest Figure above it.
class FigureAttachment final : public ComponentT<FigureAttachment> {
 public:
  static constexpr std::string_view kTypeName = "FigureAttachment";
  FigureBone bone = FigureBone::HandR;
};

}  // namespace cb
