// huge_page_heap.cpp — see huge_page_heap.h.
#include "platform/entry/huge_page_heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(TARNWICK_SANITIZED_HEAP)   // see heapIsGlibcs
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
// glibc's largest threshold for serving a block from a mapping of its own: every block below it
// (a 1024 × 1024 texture with its mip chain is 5.6 MB) comes from the heap.
constexpr int kLargestHeapBlock = 32 << 20;
// The block that makes the heap grow: below that threshold, more than a starting heap has free.
constexpr size_t kGrowBlock = size_t(16) << 20;

HugePageHeap reserve(size_t bytes) {
  HugePageHeap result;
  if (bytes < kHugePage) return result;
  bytes = std::min(bytes, size_t(1) << 30);   // mallopt takes ints
  // Freed memory stays in the heap (a trim would hand the marked range back), and the next
  // growth reserves `bytes` beyond what it needs.
  if (!mallopt(M_TRIM_THRESHOLD, int(2 * (bytes + kGrowBlock))) || !mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) ||
      !mallopt(M_TOP_PAD, int(bytes)))
    return result;
  char* const before = static_cast<char*>(sbrk(0));
  // Kept in a volatile so the compiler cannot drop the allocation as unused.
  void* volatile grow = std::malloc(kGrowBlock);
  char* const after = static_cast<char*>(sbrk(0));
  // The block starts where the heap's free top began, which may be below the old end.
  char* const freeStart = grow ? std::min(before, static_cast<char*>(grow)) : before;
  std::free(grow);
  mallopt(M_TOP_PAD, 128 << 10);   // later growths: glibc's usual padding
  if (before == reinterpret_cast<char*>(-1) || after == reinterpret_cast<char*>(-1) || after <= before ||
      size_t(after - before) < bytes)
    return result;   // the heap did not grow in one piece (another mapping above it)
  // From the page where the heap's free memory starts: the 2 MiB stretches wholly inside take
  // huge pages, and every later large block lies inside the range.
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(freeStart) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(after) & ~(page - 1);
  if (end <= start || madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) != 0) return result;
  result.begin = start;
  result.end = end;
  return result;
}
#else
HugePageHeap reserve(size_t) { return {}; }
#endif

}  // namespace

HugePageHeap reserveHugePageHeap(size_t bytes) {
  static const HugePageHeap done = reserve(bytes);
  return done;
}
