// The pool that coroutine frames of routines come from: free lists of size classes (64 bytes to
// 4 KiB), carved from 64 KiB blocks that are kept until the process ends. A frame larger than the
// biggest class comes from the heap. One thread only; under AddressSanitizer a freed frame is
// poisoned until it is handed out again.
#pragma once

#include <cstddef>

namespace cb::detail {

void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* p, std::size_t size);

// Counters for tests and benchmarks: blocks taken from the heap so far, frames out now.
struct RoutineFramePoolStats {
  std::size_t blocks = 0;
  std::size_t largeFrames = 0;  // frames out now that were too big for the pool (heap)
  std::size_t framesInUse = 0;
};
RoutineFramePoolStats GetRoutineFramePoolStats();

}  // namespace cb::detail
