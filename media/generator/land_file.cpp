// land_file.cpp — writes the plan's 40 × 40 grid as the terrain file.
#include "media/generator/land_file.h"

#include <cstring>

#include "platform/little_endian.h"

namespace world {
namespace {

// `memcpy` copies the float's bit pattern without breaking aliasing rules, and `put32` then writes
// it little-endian.
void putFloat(std::vector<uint8_t>& bytes, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  put32(bytes, bits);
}

}  // namespace

// Layer count, then the names of layers 1 to kGroundLayers, each with its zero byte. Then the
// extent twice, the point count twice, and the grid row by row with columns inside. Each point is
// its layer number followed by x, y and z.
std::vector<uint8_t> encodeLandFile(const WorldPlan& plan) {
  std::vector<uint8_t> b;
  put32(b, kGroundLayers);
  for (int layer = 1; layer <= kGroundLayers; ++layer) {
    const char* name = groundTextureName(Ground(layer));
    b.insert(b.end(), name, name + std::strlen(name) + 1);
  }
  putFloat(b, kExtent);
  putFloat(b, kExtent);
  put32(b, kGridPoints);
  put32(b, kGridPoints);
  for (int row = 0; row < kGridPoints; ++row)
    for (int col = 0; col < kGridPoints; ++col) {
      Vec3 p = plan.gridPoint(col, row);
      put32(b, uint32_t(plan.gridLayer(col, row)));
      putFloat(b, p.x);
      putFloat(b, p.y);
      putFloat(b, p.z);
    }
  return b;
}

}  // namespace world
