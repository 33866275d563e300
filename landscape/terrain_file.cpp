// terrain_file.cpp — bounded reading of the terrain file (ELD).
#include "landscape/terrain_file.h"

#include <cmath>
#include <cstring>

namespace {

// A little-endian cursor that refuses to read past the end.
struct Reader {
  const uint8_t* bytes;
  size_t size;
  size_t at = 0;

  bool int32(int32_t& v) { return raw(&v, 4); }
  bool float32(float& v) { return raw(&v, 4); }
  bool raw(void* out, size_t n) {
    if (size - at < n) return false;
    std::memcpy(out, bytes + at, n);
    at += n;
    return true;
  }
  // A zero-terminated name of fewer than `capacity` characters, copied with its zero.
  bool name(char* out, size_t capacity) {
    const void* end = std::memchr(bytes + at, 0, size - at);
    if (!end) return false;
    const size_t length = size_t(static_cast<const uint8_t*>(end) - (bytes + at));
    if (length >= capacity) return false;
    std::memcpy(out, bytes + at, length + 1);
    at += length + 1;
    return true;
  }
};

const char* parse(Reader& in, TerrainFile& out) {
  int32_t nameCount = 0;
  if (!in.int32(nameCount)) return "the file is shorter than its name count";
  if (nameCount < 0 || nameCount >= terrainLayerCapacity) return "the name count is outside 0 … 49";
  out.layerCount = nameCount + 1;
  std::strcpy(out.names[0], blackLayerName);
  for (int32_t i = 1; i <= nameCount; ++i)
    if (!in.name(out.names[i], terrainNameSize)) return "a texture name is unterminated or 128 characters or longer";

  TerrainGrid& g = out.grid;
  if (!in.float32(g.sizeX) || !in.float32(g.sizeZ) || !in.int32(g.countX) || !in.int32(g.countZ))
    return "the file ends inside the grid header";
  if (!(g.sizeX > 0.0f && g.sizeX <= terrainMaxCoordinate && g.sizeZ > 0.0f && g.sizeZ <= terrainMaxCoordinate))
    return "the grid size is not a positive number up to a million";
  if (g.countX < 2 || g.countZ < 2 || int64_t(g.countX) * g.countZ > terrainMaxPoints)
    return "the point counts are below 2 or the grid is too large";
  const size_t pointCount = size_t(g.countX) * size_t(g.countZ);
  if ((in.size - in.at) / 16 < pointCount) return "the file is shorter than its points";
  g.cellX = g.sizeX / float(g.countX - 1);
  g.cellZ = g.sizeZ / float(g.countZ - 1);

  g.points.resize(pointCount);
  for (GridPoint& p : g.points) {
    in.int32(p.layer);
    in.float32(p.x);
    in.float32(p.y);
    in.float32(p.z);
    if (p.layer < 0 || p.layer >= out.layerCount) return "a point names a layer the file does not have";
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
  if (!bytes) size = 0;
  static const uint8_t none = 0;
  Reader in{bytes ? bytes : &none, size};
  const char* error = parse(in, out);
  if (error) out = TerrainFile{};
  return error;
}
