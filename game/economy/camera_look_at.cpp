#include "game/economy/camera_look_at.h"

#include <cstdint>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/scene/camera.h"

namespace cb::game {
namespace {

// Finding the view walks every component of the world, and a level has many labels: they share
// one look-up, and the one rotation it gives, per frame.
class ViewOfTheFrame final : public WorldSystem {
 public:
  static constexpr SystemPhase kPhase = SystemPhase::Late;
  explicit ViewOfTheFrame(World& world) : world_(world) {}

  // The rotation that looks the way the view looks; false without a view.
  bool Facing(glm::quat& rotation) {
    if (!looked_ || frame_ != world_.frameCount()) Look();
    rotation = facing_;
    return hasView_;
  }

 private:
  void Look() {
    const Camera* view = Camera::Current(world_);
    hasView_ = view != nullptr;
    if (hasView_) facing_ = LookRotation(view->transform().forward());
    frame_ = world_.frameCount();
    looked_ = true;
  }

  World& world_;
  glm::quat facing_{1.0f, 0.0f, 0.0f, 0.0f};
  uint64_t frame_ = 0;
  bool looked_ = false;
  bool hasView_ = false;
};

}  // namespace

void CameraLookAt::LateUpdate() {
  glm::quat facing;
  if (world().System<ViewOfTheFrame>().Facing(facing)) transform().SetRotation(facing);
}

}  // namespace cb::game
