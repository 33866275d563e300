// terrain_file.cpp — bounded reading of the terrain file (ELD).
#include "landscape/terrain_file.h"

#include <cmath>
#include <cstring>

#include "archive/byte_reader.h"

namespace {

const char* parse(ByteReader& in, TerrainFile& out) {
  int32_t nameCount = 0;
  if (!in.i32(nameCount)) return "the file is shorter than its name count";
  // The capacity of 50 counts layer 0, so at most 49 names may follow, giving up to 50 layers.
  if (nameCount < 0 || nameCount >= terrainLayerCapacity) return "the name count is outside 0 … 49";
  out.layerCount = nameCount + 1;
  // Layer 0 is always the black layer. The file's names fill layers 1 … nameCount.
  std::strcpy(out.names[0], blackLayerName);
  for (int32_t i = 1; i <= nameCount; ++i)
    if (!in.name(out.names[i], terrainNameSize)) return "a texture name is unterminated or 128 characters or longer";

  TerrainGrid& g = out.grid;
  if (!in.f32(g.sizeX) || !in.f32(g.sizeZ) || !in.i32(g.countX) || !in.i32(g.countZ))
    return "the file ends inside the grid header";
  // The negated test also refuses NaN sizes.
  if (!(g.sizeX > 0.0f && g.sizeX <= terrainMaxCoordinate && g.sizeZ > 0.0f && g.sizeZ <= terrainMaxCoordinate))
    return "the grid size is not a positive number up to a million";
  // The 64-bit product cannot overflow. For example, 256 × 256 = 65536 passes, but 257 × 256 is
  // refused.
  if (g.countX < 2 || g.countZ < 2 || int64_t(g.countX) * g.countZ > terrainMaxPoints)
    return "the point counts are below 2 or the grid is too large";
  const size_t pointCount = size_t(g.countX) * size_t(g.countZ);
  // A point is 16 bytes. Dividing the bytes left, rather than multiplying the count, avoids
  // overflow, and it guarantees the unchecked reads below.
  if (in.left() / 16 < pointCount) return "the file is shorter than its points";
  // With n points along an axis there are n − 1 cells. For example, size 1000 with 11 points gives
  // cells 100 wide.
  g.cellX = g.sizeX / float(g.countX - 1);
  g.cellZ = g.sizeZ / float(g.countZ - 1);

  g.points.resize(pointCount);
  for (GridPoint& p : g.points) {
    in.i32(p.layer);
    in.f32(p.x);
    in.f32(p.y);
    in.f32(p.z);
    if (p.layer < 0 || p.layer >= out.layerCount) return "a point names a layer the file does not have";
    // abs(...) <= limit is false for NaN and infinity, so these are refused too.
    if (!(std::abs(p.x) <= terrainMaxCoordinate && std::abs(p.y) <= terrainMaxCoordinate &&
          std::abs(p.z) <= terrainMaxCoordinate))
      return "a point position is not a number up to a million";
    p.brightness = 255;
  }
  g.computeNormals();
  return nullptr;
}

}  // namespace

const char* parseTerrainFile(const uint8_t* bytes, size_t size, TerrainFile& out) {
  out = TerrainFile{};
  ByteReader in = ByteReader::over(bytes, size);
  const char* error = parse(in, out);
  // On failure, whatever was partly filled is reset, so the caller never sees half a grid.
  if (error) out = TerrainFile{};
  return error;
}
