#include "platform/nav/nav_body.h"

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_system.h"

namespace cb {

void NavBody::OnEnable() {
  world().System<NavSystem>();  // now, rather than in the middle of a physics step
  RigidBody* body = GetComponent<RigidBody>();
  if (body == nullptr) {
    if (!handle_.warned) {
      Logf("NavBody {}: no RigidBody on the object; nothing to keep on the mesh",
           gameObject().path());
    }
    handle_.warned = true;
    return;
  }
  body->constraint = this;
  handle_.point.polygon = 0;
}

void NavBody::OnDisable() {
  RigidBody* body = GetComponent<RigidBody>();
  if (body != nullptr && body->constraint == this) body->constraint = nullptr;
}

glm::vec3 NavBody::Constrain(const RigidBody& /*body*/, const glm::vec3& from,
                             const glm::vec3& to) {
  NavSystem* nav = world().FindSystem<NavSystem>();
  if (nav == nullptr || !nav->EnsureMesh()) return to;
  nav::SurfacePoint& point = handle_.point;
  point.position = from;  // the body may have been put elsewhere since the last step
  if (!nav->navWorld().MoveAlongSurface(point, to)) {
    point.polygon = 0;
    return to;  // far from the mesh: nothing to keep it on
  }
  return point.position;
}

}  // namespace cb
