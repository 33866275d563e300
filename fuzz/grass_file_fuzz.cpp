// grass_file_fuzz.cpp — libFuzzer target for the grass file (EGR) reader and writer.
//
// Any input must read without a fault. What is accepted must stay within the table and its
// limits, and write back to the bytes it was read from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "landscape/grass_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<GrassPatch> patches;
  if (parseGrassFile(data, size, patches)) {
    if (!patches.empty()) std::abort();
    return 0;
  }
  if (patches.size() > size_t(grassPatchCapacity)) std::abort();
  for (const GrassPatch& p : patches)
    if (p.tuftCount < 0 || p.tuftCount > grassMaxTuftsPerPatch || !std::isfinite(p.x + p.y + p.z)) std::abort();
  const std::vector<uint8_t> written = encodeGrassFile(patches);
  if (written.size() > size || std::memcmp(written.data(), data, written.size()) != 0) std::abort();
  return 0;
}
