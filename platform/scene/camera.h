// Cameras: Camera marks a view point; FollowCamera keeps its object at an offset from a target.
//
// The view is the shown (active and enabled) Camera of highest priority; among equals, the one
// shown last. FollowCamera moves in LateUpdate, after everything else has moved this frame.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class World;

class Camera final : public ComponentT<Camera> {
 public:
  static constexpr std::string_view kTypeName = "Camera";

  float fieldOfView = 60.0f;  // vertical [degrees]
  int priority = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  // The camera that is the view now, or nullptr. Walks the world's cameras (every camera that
  // woke is listed until it goes); allocates nothing once the list has grown.
  static Camera* Current(const World& world);

 private:
  uint64_t shownOrder_ = 0;  // when it was last shown (a process-wide count)
};

class FollowCamera final : public ComponentT<FollowCamera> {
 public:
  static constexpr std::string_view kTypeName = "FollowCamera";

  Ref<Transform> target;
  glm::vec3 offset{0.0f, 10.0f, -10.0f};  // from the target, world axes [m]
  glm::vec3 rotation{45.0f, 0.0f, 0.0f};  // world Euler angles [degrees]
  float smoothTime = 0.0f;                // about how long it takes to catch up [s]; 0: at once

  void Start() override;
  void LateUpdate() override;

 private:
  void Follow(float dt, bool snap);
  glm::vec3 velocity_{0.0f};  // of the smoothing [m/s]
};

}  // namespace cb
