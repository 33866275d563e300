// picture_memory.cpp — the pixel blocks of pictures; large ones on transparent huge pages.
//
// A texture load makes and fills pictures of several megabytes one after another. On 4 KiB pages
// every first touch of a fresh block is a page fault, which for a large picture costs about as
// much as decoding it; a 2 MiB-aligned block marked MADV_HUGEPAGE takes one fault per 2 MiB where
// the kernel gives huge pages on request, and is an ordinary block where it does not.
#include "platform/d3dx8/picture.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace d3dx8 {
namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

uint32_t* allocatePixels(size_t count) {
  if (count > SIZE_MAX / sizeof(uint32_t)) throw std::bad_alloc();
  const size_t bytes = count * sizeof(uint32_t);
  void* block = nullptr;
  if (bytes < kHugePage) {
    block = std::malloc(bytes ? bytes : 1);
  } else {
    const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    if (posix_memalign(&block, kHugePage, rounded) != 0) block = nullptr;
    if (block) madvise(block, rounded, MADV_HUGEPAGE);   // a refusal leaves ordinary pages
  }
  if (!block) throw std::bad_alloc();
  return static_cast<uint32_t*>(block);
}

void FreePixels::operator()(uint32_t* pixels) const { std::free(pixels); }

}  // namespace d3dx8
