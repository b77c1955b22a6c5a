#include "platform/nav/nav_geometry.h"

#include "platform/core/world.h"
#include "platform/nav/nav_system.h"

namespace cb {

void NavGeometry::OnEnable() {
  world().System<NavSystem>().Join(*this);
}

void NavGeometry::OnDisable() {
  if (auto* nav = world().FindSystem<NavSystem>()) nav->Leave(*this);
}

}  // namespace cb
