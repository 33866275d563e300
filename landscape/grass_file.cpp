// grass_file.cpp — bounded reading and the writing of the grass file (EGR).
#include "landscape/grass_file.h"

#include <cmath>

#include "archive/byte_reader.h"
#include "platform/little_endian.h"

// Every refusal after the resize clears `out` again, so a caller gets the whole table or nothing;
// a reader call that runs out of bytes returns false instead of reading past `size`.
const char* parseGrassFile(const uint8_t* bytes, size_t size, std::vector<GrassPatch>& out) {
  out.clear();
  ByteReader in = ByteReader::over(bytes, size);
  int32_t count = 0;
  if (!in.i32(count)) return "the file is shorter than its patch count";
  if (count < 0 || count > grassPatchCapacity) return "the patch count is outside 0 … 150";
  // Each patch is 16 bytes: three floats and an int32. Dividing what is left by 16 counts whole
  // patches, so 40 bytes left with a count of 3 gives 2 < 3 and is refused before any patch is
  // read.
  if (in.left() / 16 < uint32_t(count)) return "the file is shorter than its patches";
  out.resize(size_t(count));
  for (GrassPatch& p : out) {
    in.f32(p.x);   // fits: checked above
    in.f32(p.y);
    in.f32(p.z);
    in.i32(p.tuftCount);
    // Written negated so that a NaN coordinate is refused along with infinities, since every
    // comparison with NaN is false.
    if (!(std::fabs(p.x) <= grassMaxCoordinate && std::fabs(p.y) <= grassMaxCoordinate &&
          std::fabs(p.z) <= grassMaxCoordinate)) {
      out.clear();
      return "a patch position is not a number up to a million";
    }
    if (p.tuftCount < 0 || p.tuftCount > grassMaxTuftsPerPatch) {
      out.clear();
      return "a patch's tuft count is outside 0 … 256";
    }
  }
  return nullptr;
}

std::vector<uint8_t> encodeGrassFile(const std::vector<GrassPatch>& patches) {
  std::vector<uint8_t> b;
  put32(b, uint32_t(patches.size()));
  for (const GrassPatch& p : patches) {
    putFloat(b, p.x);
    putFloat(b, p.y);
    putFloat(b, p.z);
    put32(b, uint32_t(p.tuftCount));
  }
  return b;
}
