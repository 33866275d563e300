// sky_box_file_fuzz.cpp — libFuzzer target for the sky box file (ESB) reader.
//
// Any input must read without a fault; what is accepted holds as many sets as its count says,
// each path terminated within its field, and together no more bytes than the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "landscape/sky_box_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<SkyPaths> sets;
  if (parseSkyBoxFile(data, size, sets)) {
    if (!sets.empty()) std::abort();
    return 0;
  }
  int32_t count = 0;
  std::memcpy(&count, data, 4);
  if (count < 0 || sets.size() != size_t(count)) std::abort();
  size_t used = 4;
  for (const SkyPaths& set : sets)
    for (const char* path : set.face) {
      const void* end = std::memchr(path, 0, skyPathSize);
      if (!end) std::abort();
      used += size_t(static_cast<const char*>(end) - path) + 1;
    }
  if (used > size) std::abort();
  return 0;
}
