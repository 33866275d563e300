// huge_page_heap.h — the process heap on transparent huge pages, asked for once at start.
//
// Loading the scene fills tens of megabytes of fresh memory: decoded pictures, and the storage
// of every texture, which the GL driver allocates from the heap and clears. On 4 KiB pages each
// first touch is a page fault, and where faults are dear (virtual machines) they cost more than
// decoding the pictures. This grows the heap once by `bytes`, marks that range MADV_HUGEPAGE
// (one fault per 2 MiB where the kernel gives huge pages on request), and keeps large blocks in
// the heap instead of separate mappings, so they land in that range and a freed one is reused
// without new faults.
#pragma once

#include <cstddef>
#include <cstdint>

// The heap's range can only be set up under glibc's own allocator, not under a sanitizer's.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define TARNWICK_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_SANITIZED_HEAP 1
#endif
#if defined(__GLIBC__) && !defined(TARNWICK_SANITIZED_HEAP)
constexpr bool heapIsGlibcs = true;
#else
constexpr bool heapIsGlibcs = false;
#endif

// The heap's range marked for huge pages, [begin, end); empty when nothing was marked.
struct HugePageHeap {
  uintptr_t begin = 0, end = 0;
  bool marked() const { return end > begin; }
};

// Default reserve: room for the scene's textures and the pictures they are made from.
constexpr size_t hugePageHeapBytes = size_t(192) << 20;

// Does its work once per process (later calls return the first result). Under a sanitizer's or
// another non-glibc allocator, or where the heap cannot grow in one piece, it changes nothing and
// says so in the result. Untouched parts of the range take no memory.
HugePageHeap reserveHugePageHeap(size_t bytes = hugePageHeapBytes);
