// sky_box_file.cpp — bounded reading of the sky box file (ESB).
#include "landscape/sky_box_file.h"

#include <cstring>

#include "archive/byte_reader.h"

namespace {

const char* parse(ByteReader& in, std::vector<SkyPaths>& out) {
  int32_t setCount = 0;
  if (!in.i32(setCount)) return "the file is shorter than its set count";
  // Every path takes at least its zero byte, so a set at least six bytes.
  if (setCount < 0 || uint32_t(setCount) > in.left() / skyFaceCount) return "the set count does not fit the file";
  out.resize(size_t(setCount));
  for (SkyPaths& set : out)
    for (char* path : set.face)
      if (!in.name(path, skyPathSize)) {
        const bool terminated = in.left() && std::memchr(in.bytes + in.cursor, 0, in.left());
        return terminated ? "a path is 128 characters or longer" : "a path is unterminated";
      }
  return nullptr;
}

}  // namespace

const char* parseSkyBoxFile(const uint8_t* bytes, size_t size, std::vector<SkyPaths>& out) {
  out.clear();
  ByteReader in = ByteReader::over(bytes, size);
  const char* error = parse(in, out);
  if (error) out.clear();
  return error;
}
