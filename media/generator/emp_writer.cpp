// emp_writer.cpp — EMP bytes: model count and list, placement count and 140-byte records.
#include "media/generator/emp_writer.h"

#include "media/generator/model_file_bytes.h"

namespace content {

std::vector<uint8_t> writeEmp(const EmpFile& file) {
  std::vector<uint8_t> out;
  putI32(out, int32_t(file.models.size()));
  for (const EmpModel& m : file.models) {
    putString(out, m.modelFile);
    putString(out, m.animationFile);
    putI32(out, m.alphaReference);
  }
  putI32(out, int32_t(file.placements.size()));
  for (const EmpPlacement& p : file.placements) {
    putFloats(out, p.position.data(), 3);       // 0x00
    putFloat(out, p.height);                    // 0x0C
    putFloats(out, p.rotation.data(), 16);      // 0x10
    putFloat(out, p.fogStart);                  // 0x50
    putFloat(out, p.fogEnd);                    // 0x54
    putFloat(out, p.maxDistance);               // 0x58
    putFloat(out, p.animationPhase);            // 0x5C
    putFloat(out, p.spare);                     // 0x60
    putI32(out, p.keepHeight);                  // 0x64
    putFloat(out, p.animationSpeed);            // 0x68
    putFloats(out, p.pivot.data(), 3);          // 0x6C
    putI32(out, p.trackIndex);                  // 0x78
    putI32(out, p.spareInt);                    // 0x7C
    putI32(out, p.mayBeWatched);                // 0x80
    putI32(out, p.startSegment);                // 0x84
    putI32(out, p.modelIndex);                  // 0x88
  }
  return out;
}

}  // namespace content
