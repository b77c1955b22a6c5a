// Detour's allocation calls, for the browser build (see Recast.h beside this file).
#pragma once

#include <cstddef>

enum dtAllocHint { DT_ALLOC_PERM, DT_ALLOC_TEMP };

// Tile data handed to or back by the bridge lives in our heap (malloc and free).
void* dtAlloc(std::size_t size, dtAllocHint hint);
void dtFree(void* ptr);
