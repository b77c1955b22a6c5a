// Figures and their held things as shapes to draw: the plain half of drawing characters.
//
// FigurePartsOf lists a look's rigid pieces (a box torso, capsule limbs, a sphere head, hair,
// headwear, feet), each on a bone and coloured from a slot of the look. SceneFigures poses every
// shown Figure once a frame (Figure::UpdatePose) and turns its pieces and its attachments'
// renderers into ShapeInstances in world space; the renderers it draws that way (outfits,
// attachments) are listed so the plain renderer pass leaves them out. Allocates nothing once its
// buffers have grown.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/anim/pose.h"
#include "platform/core/world.h"
#include "platform/scene/figure.h"
#include "platform/scene/model.h"
#include "platform/scene/renderer.h"

namespace cb::window {

enum class FigureSlot : uint8_t { Skin, Hair, Top, Bottom, Shoes, Hat, Eyes };

struct FigurePart {
  FigureBone bone;
  MeshShape shape;
  glm::vec3 size;    // [m]
  glm::vec3 centre;  // [m] in the bone's frame
  FigureSlot slot;
};

// The pieces of `figure`'s look, appended to `out` (cleared first).
void FigurePartsOf(const Figure& figure, std::vector<FigurePart>& out);
// The colour of a slot for the figure as it is dressed now.
glm::vec4 SlotColor(const Figure& figure, FigureSlot slot);

// One primitive to draw: a Renderer's shape at its size, placed by `model`.
struct ShapeInstance {
  MeshShape shape;
  glm::vec3 size;
  glm::mat4 model;
  glm::vec4 color;
  const Renderer* renderer;  // the renderer it stands for (an attachment's), or null for a piece
};

// Turns an object's world matrix into the one to draw it with (presentation-only effects).
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual glm::mat4 Presented(const GameObject& object, const glm::mat4& world) const = 0;
};

class SceneFigures {
 public:
  // Poses every shown figure and gathers its pieces and attachments into instances(), each
  // figure placed through `presenter` when one is given.
  void Gather(World& world, const Presenter* presenter = nullptr);
  const std::vector<ShapeInstance>& instances() const { return instances_; }
  // Whether the plain renderer pass must leave `r` out (an outfit or a held renderer of a shown
  // figure, which Gather drew in its place). Valid until the next Gather.
  bool Replaces(const Renderer& r) const;
  size_t figureCount() const { return figures_; }
  // Models held by figures, placed on their bones; the plain model pass leaves them out.
  struct HeldModel {
    const Model* model;
    glm::mat4 matrix;
  };
  const std::vector<HeldModel>& heldModels() const { return heldModels_; }
  bool Holds(const Model& m) const;

 private:
  void AddFigure(const Figure& figure, const glm::mat4& root);
  void AddAttachments(const Figure& figure, const GameObject& object, const glm::mat4& root);
  void AddHeld(const glm::mat4& parent, const GameObject& object);

  std::vector<FigurePart> parts_;
  std::vector<ShapeInstance> instances_;
  std::vector<const Renderer*> replaced_;  // sorted
  std::vector<HeldModel> heldModels_;
  std::vector<const Model*> held_;  // sorted
  size_t figures_ = 0;
};

}  // namespace cb::window
