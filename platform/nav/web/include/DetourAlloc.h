// Detour's allocation calls, for the browser build (see Recast.h beside this file).
#pragma once

// Tile data handed back by the bridge is malloc'd in our heap.
void dtFree(void* ptr);
