// Counts calls of the global operator new in the benchmark program, so that a workload can show
// that its frames allocate nothing once warmed up. Linked into engine_bench only: it replaces the
// global operator new and delete for the whole program.
#pragma once

#include <cstdint>

namespace cb::bench {

// Calls of any global operator new (plain, array, aligned, nothrow) since the program started.
uint64_t AllocationCount();

}  // namespace cb::bench
