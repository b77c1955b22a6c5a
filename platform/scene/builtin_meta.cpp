/*
 * Registers the types of each built-in module with the meta layer by calling the modules'
 * registration functions in turn.
 */
#include "platform/scene/builtin_meta.h"

#include "platform/meta/meta.h"
#include "platform/scene/scene.h"

namespace cb {

void RegisterBuiltinTypes() {
  meta::RegisterObjectTypes();
  scene::RegisterViewTypes();
  scene::RegisterPhysicsTypes();
  scene::RegisterTweenTypes();
  scene::RegisterAnimTypes();
  scene::RegisterUiTypes();
  scene::RegisterNavTypes();
  scene::RegisterFxTypes();
}

}  // namespace cb
