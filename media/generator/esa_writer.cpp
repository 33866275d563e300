// esa_writer.cpp — ESA bytes: "esa\0", version, cycle length, key interval, then per bone its
// position keys and its rotation keys.
#include "media/generator/esa_writer.h"

#include "media/generator/model_file_bytes.h"

namespace content {

std::vector<uint8_t> writeEsa(const EsaFile& file) {
  std::vector<uint8_t> out = {'e', 's', 'a', 0};
  put16(out, file.version);
  putI32(out, file.cycleLength);
  putI32(out, file.keyInterval);
  for (const EsaBone& bone : file.bones) {
    putI32(out, int32_t(bone.positions.size()));
    for (const EsaPositionKey& k : bone.positions) {
      putI32(out, k.time);
      const float v[3] = {k.x, k.y, k.z};
      putFloats(out, v, 3);
    }
    putI32(out, int32_t(bone.rotations.size()));
    for (const EsaRotationKey& k : bone.rotations) {
      putI32(out, k.time);
      const float q[4] = {k.x, k.y, k.z, k.w};
      putFloats(out, q, 4);
    }
  }
  return out;
}

}  // namespace content
