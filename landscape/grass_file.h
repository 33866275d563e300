// grass_file.h — reading and writing a grass file (EGR): the centres around which tufts grow.
//
// Layout, little-endian: int32 patchCount, then patchCount × (float32 x, y, z, int32 tuftCount).
// The count, every position and every tuft count are checked against their limits and the bytes
// present; a file that does not fit is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t grassPatchCapacity = 150;
constexpr int32_t grassMaxTuftsPerPatch = 256;
constexpr float grassMaxCoordinate = 1e6f;

struct GrassPatch {
  float x = 0, y = 0, z = 0;   // y is not used: each tuft stands on the ground
  int32_t tuftCount = 0;
};

// Parses `size` bytes. Returns null on success, with `out` holding the patches in file order;
// otherwise the reason (a constant text) and `out` empty.
const char* parseGrassFile(const uint8_t* bytes, size_t size, std::vector<GrassPatch>& out);

// The file image of `patches`, which parses back to the same patches.
std::vector<uint8_t> encodeGrassFile(const std::vector<GrassPatch>& patches);
