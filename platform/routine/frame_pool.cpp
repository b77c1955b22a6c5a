#include "platform/routine/frame_pool.h"

#include <array>
#include <cstdint>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CB_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CB_ASAN 1
#endif
#if defined(CB_ASAN)
#include <sanitizer/asan_interface.h>
#define CB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define CB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define CB_POISON(p, n) ((void)(p), (void)(n))
#define CB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace cb::detail {

namespace {

constexpr std::size_t kSmallest = 64;
constexpr int kClasses = 7;  // 64, 128, ..., 4096
constexpr std::size_t kLargest = kSmallest << (kClasses - 1);
constexpr std::size_t kBlockBytes = 64 * 1024;

struct FreeFrame {
  FreeFrame* next;
};

struct Pool {
  std::array<FreeFrame*, kClasses> free{};
  // Every block, newest first, chained through each block's first kSmallest bytes. Blocks live as
  // long as the program; the chain keeps them reachable, so a leak checker at exit does not take
  // a block whose frames are all free (and poisoned) or all carved for a leak.
  unsigned char* blocks = nullptr;
  unsigned char* block = nullptr;  // the block being carved
  std::size_t blockLeft = 0;
  RoutineFramePoolStats stats;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

int ClassOf(std::size_t size) {
  int c = 0;
  for (std::size_t s = kSmallest; s < size; s <<= 1) ++c;
  return c;
}

void* Carve(Pool& pool, std::size_t bytes) {
  if (pool.blockLeft < bytes) {
    // The rest of the old block is dropped: at most one frame's worth per block.
    auto* fresh = static_cast<unsigned char*>(::operator new(kBlockBytes));
    *reinterpret_cast<unsigned char**>(fresh) = pool.blocks;
    pool.blocks = fresh;
    pool.block = fresh + kSmallest;
    pool.blockLeft = kBlockBytes - kSmallest;
    ++pool.stats.blocks;
  }
  void* p = pool.block;
  pool.block += bytes;
  pool.blockLeft -= bytes;
  return p;
}

}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
  Pool& pool = ThePool();
  ++pool.stats.framesInUse;
  if (size > kLargest) {
    ++pool.stats.largeFrames;
    return ::operator new(size);
  }
  const int c = ClassOf(size);
  const std::size_t bytes = kSmallest << c;
  if (FreeFrame* f = pool.free[c]) {
    CB_UNPOISON(f, bytes);
    pool.free[c] = f->next;
    return f;
  }
  return Carve(pool, bytes);
}

void FreeRoutineFrame(void* p, std::size_t size) {
  if (p == nullptr) return;
  Pool& pool = ThePool();
  --pool.stats.framesInUse;
  if (size > kLargest) {
    --pool.stats.largeFrames;
    ::operator delete(p);
    return;
  }
  const int c = ClassOf(size);
  auto* f = static_cast<FreeFrame*>(p);
  f->next = pool.free[c];
  pool.free[c] = f;
  CB_POISON(f, kSmallest << c);
}

RoutineFramePoolStats GetRoutineFramePoolStats() {
  return ThePool().stats;
}

}  // namespace cb::detail
