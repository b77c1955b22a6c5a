// CameraLookAt: keeps its object turned the way the view camera looks (world up as the up hint),
// for labels and icons in the 3D world. It turns in LateUpdate, after the frame's routines may
// have switched the view to a tutorial shot, so it faces the camera this frame is seen from.
//
// The view camera is Camera::Current, looked up once per frame for all CameraLookAt of the world
// (a view switched later in the same late update is seen the next frame). Without a view camera
// the object keeps its rotation. Nothing else calls it; it allocates nothing per frame.
#pragma once

#include <string_view>

#include "platform/core/component.h"

namespace cb::game {

class CameraLookAt : public ComponentT<CameraLookAt> {
 public:
  static constexpr std::string_view kTypeName = "CameraLookAt";

  void LateUpdate() override;
};

}  // namespace cb::game
