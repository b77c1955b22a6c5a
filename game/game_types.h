// Registration of the game's component types with the meta registry (platform/meta), so scene
// files and timelines can set their fields and call their methods by the names the game uses.
// Call RegisterGameTypes once before loading a scene (after the built-in types); registering
// again is harmless. One function per folder, each in that folder's *_meta.cpp.
#pragma once

namespace cb::game {

void RegisterStateTypes();
void RegisterPlayerTypes();
void RegisterInmatesTypes();
void RegisterEconomyTypes();
void RegisterTutorialTypes();
void RegisterAssistantsTypes();

// All of the above.
void RegisterGameTypes();

}  // namespace cb::game
