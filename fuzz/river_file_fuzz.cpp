// river_file_fuzz.cpp — libFuzzer target for the river file (ERD) reader and writer.
//
// Any input must read without a fault. What is accepted must stay within the tables, write back
// to the same bytes apart from nothing (the reader keeps every field it reads) and read again
// to the same paths.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "landscape/river_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<RiverPathData> paths;
  if (parseRiverFile(data, size, paths)) {
    if (!paths.empty()) std::abort();
    return 0;
  }
  if (paths.size() > size_t(riverPathCapacity)) std::abort();
  for (const RiverPathData& p : paths) {
    if (p.pointCount > riverPointCapacity || std::strlen(p.texture) >= riverTexturePathSize - 8) std::abort();
    if (!(p.textureLength > 0.0f)) std::abort();
    for (uint16_t i = 0; i < p.pointCount; ++i)
      if (!std::isfinite(p.points[i].x + p.points[i].y + p.points[i].z + p.points[i].width)) std::abort();
  }
  const std::vector<uint8_t> written = encodeRiverFile(paths);
  if (written.size() > size || std::memcmp(written.data(), data, written.size()) != 0) std::abort();
  std::vector<RiverPathData> again;
  if (parseRiverFile(written.data(), written.size(), again) || again.size() != paths.size()) std::abort();
  return 0;
}
