// NavBody: keeps a rigid body that is not an agent (the guard) on the walkable mesh, so that it
// slides along walls and obstacles instead of passing through them.
//
// Put it on the object of the RigidBody it keeps (the RigidBody must be there when the NavBody is
// enabled). While active and enabled it is that body's PositionConstraint: in every physics step
// the body's move from where it stands to where its velocity (or MovePosition) takes it goes over
// the mesh, stopping at its edges and sliding along them, and the body's height becomes the
// mesh's height there. Disabled, the body moves freely again.
// Not for: bodies far from the mesh (beyond the search box, 5 m across and 3 m up and down): they
// move freely until they come near it again. Long jumps in one step (MovePosition across the
// level) stop at the first edge in the way.
// The mesh is built on demand, so the first physics step of a scene already keeps the body on it.
#pragma once

#include <string_view>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/rigid_body.h"

namespace cb {

class NavBody final : public ComponentT<NavBody>, public PositionConstraint {
 public:
  static constexpr std::string_view kTypeName = "NavBody";

  void OnEnable() override;
  void OnDisable() override;
  glm::vec3 Constrain(const RigidBody& body, const glm::vec3& from, const glm::vec3& to) override;

 private:
  // Where the body was put last, so that the next step starts from its polygon; a copy starts
  // afresh.
  struct Handle {
    Handle() = default;
    Handle(const Handle&) {}
    Handle& operator=(const Handle&) = delete;
    nav::SurfacePoint point;
    bool warned = false;  // the missing RigidBody was logged
  };
  Handle handle_;
};

}  // namespace cb
