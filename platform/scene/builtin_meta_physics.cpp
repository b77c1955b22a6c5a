/*
 * Describes colliders and rigid bodies to the meta layer, tying each name to a member pointer.
 */
#include "platform/meta/meta.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/builtin_meta.h"

namespace cb::scene {

void RegisterPhysicsTypes() {
  meta::Enum<ColliderShape>("ColliderShape", {{"sphere", ColliderShape::Sphere},
                                              {"box", ColliderShape::Box},
                                              {"capsule", ColliderShape::Capsule}});
  // One set of fields covers all three shapes: size, radius and height are registered whatever
  // `shape` holds, so a new shape needs an enum entry above and a field only for new data.
  meta::Type<Collider>()
      .Field("shape", &Collider::shape)
      .Field("center", &Collider::center)
      .Field("size", &Collider::size)
      .Field("radius", &Collider::radius)
      .Field("height", &Collider::height)
      .Field("isTrigger", &Collider::isTrigger);
  meta::Type<RigidBody>()
      .Field("velocity", &RigidBody::velocity)
      .Field("isKinematic", &RigidBody::isKinematic);
}

}  // namespace cb::scene
