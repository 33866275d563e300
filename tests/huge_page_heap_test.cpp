// The heap's huge-page range: large blocks land in it and the kernel sees it advised; under a
// sanitizer's allocator nothing is changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/entry/huge_page_heap.h"

namespace {

// The VmFlags line of the mapping in /proc/self/smaps that holds `address`; empty when none does.
std::string vmFlagsAt(uintptr_t address) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long long low = 0, high = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> low >> dash >> high && dash == '-') {
      inside = address >= low && address < high;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

TEST(HugePageHeapTest, LargeBlocksLandInTheAdvisedRangeAndTheRangeIsKept) {
  const HugePageHeap heap = reserveHugePageHeap();
  if (!heapIsGlibcs) {
    EXPECT_FALSE(heap.marked()) << "the sanitizer's allocator is not glibc's heap";
    return;
  }
  if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
    GTEST_SKIP() << "this kernel has no transparent huge pages to ask for";
  ASSERT_TRUE(heap.marked());
  EXPECT_GE(heap.end - heap.begin, hugePageHeapBytes - (size_t(4) << 20));
  EXPECT_NE(vmFlagsAt(heap.begin).find(" hg"), std::string::npos) << vmFlagsAt(heap.begin);

  // A texture's storage (5.6 MB for 1024 × 1024 with its chain) from the heap, inside the range;
  // freed and asked for again, the same warm block comes back.
  const size_t textureBytes = size_t(5592404);
  char* block = static_cast<char*>(std::malloc(textureBytes));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5a, textureBytes);
  const uintptr_t at = reinterpret_cast<uintptr_t>(block);
  EXPECT_TRUE(at >= heap.begin && at + textureBytes <= heap.end);
  std::free(block);
  char* again = static_cast<char*>(std::malloc(textureBytes));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(again), at);
  std::free(again);

  // Later calls give the first result and change nothing.
  const HugePageHeap second = reserveHugePageHeap(size_t(8) << 20);
  EXPECT_EQ(second.begin, heap.begin);
  EXPECT_EQ(second.end, heap.end);
}

}  // namespace
