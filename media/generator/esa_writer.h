// esa_writer.h — the ESA animation file, byte for byte: a looping cycle of position and rotation
// keys for each bone of one EMD model, in the model's bone order (the file has no bone count).
//
// Keys belong at 0, keyInterval, 2 × keyInterval, … with the last one at cycleLength, and a
// bone's position and rotation keys at the same times. The writer checks nothing.
#pragma once

#include <cstdint>
#include <vector>

namespace content {

struct EsaPositionKey {
  int32_t time = 0;   // milliseconds
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct EsaRotationKey {
  int32_t time = 0;   // milliseconds
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;   // quaternion
};

struct EsaBone {
  std::vector<EsaPositionKey> positions;
  std::vector<EsaRotationKey> rotations;
};

struct EsaFile {
  uint16_t version = 0x0300;
  int32_t cycleLength = 0;   // milliseconds
  int32_t keyInterval = 100; // milliseconds
  std::vector<EsaBone> bones;
};

std::vector<uint8_t> writeEsa(const EsaFile& file);

}  // namespace content
