// The registration functions of the built-in modules, one per file beside this one; all are
// called by RegisterBuiltinTypes (scene.h).
#pragma once

namespace cb::scene {

void RegisterViewTypes();
void RegisterPhysicsTypes();
void RegisterTweenTypes();
void RegisterAnimTypes();
void RegisterUiTypes();
void RegisterNavTypes();
void RegisterFxTypes();

}  // namespace cb::scene
