// sky_box_file.cpp — bounded reading of the sky box file (ESB).
#include "landscape/sky_box_file.h"

#include <cstring>

namespace {

const char* parse(const uint8_t* bytes, size_t size, std::vector<SkyPaths>& out) {
  int32_t setCount = 0;
  if (size < 4) return "the file is shorter than its set count";
  std::memcpy(&setCount, bytes, 4);
  size_t at = 4;
  // Every path takes at least its zero byte, so a set at least six bytes.
  if (setCount < 0 || size_t(setCount) > (size - at) / skyFaceCount) return "the set count does not fit the file";
  out.resize(size_t(setCount));
  for (SkyPaths& set : out)
    for (char* path : set.face) {
      const void* end = std::memchr(bytes + at, 0, size - at);
      if (!end) return "a path is unterminated";
      const size_t length = size_t(static_cast<const uint8_t*>(end) - (bytes + at));
      if (length >= skyPathSize) return "a path is 128 characters or longer";
      std::memcpy(path, bytes + at, length + 1);
      at += length + 1;
    }
  return nullptr;
}

}  // namespace

const char* parseSkyBoxFile(const uint8_t* bytes, size_t size, std::vector<SkyPaths>& out) {
  out.clear();
  if (!bytes) size = 0;
  const char* error = parse(bytes, size, out);
  if (error) out.clear();
  return error;
}
