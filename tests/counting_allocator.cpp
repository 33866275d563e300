// counting_allocator.cpp — the global operator new and delete of a test program, counting every
// allocation (see counting_allocator.h).
#include "tests/counting_allocator.h"

#include <cstdlib>
#include <new>

namespace {
long allocations = 0;
}

long allocationCount() { return allocations; }

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// GCC does not see that every new above takes its memory from malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
