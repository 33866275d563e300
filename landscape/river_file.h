// river_file.h — reading and writing a river file (ERD): water courses as chains of cubic
// Bézier segments whose control points carry a half-width.
//
// Layout, little-endian, no padding: int32 pathCount, then per path: uint16 pointCount and two
// ignored bytes; the texture name, zero-terminated; float32 textureLength (world units per
// repeat of the texture along the course); int32 closed (1 = a loop); pointCount × (float32 x,
// y, z, width). Every count, name and number is checked against its table and the bytes
// present; a file that does not fit is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t riverPathCapacity = 25;
constexpr int32_t riverPointCapacity = 150;
constexpr size_t riverNameSize = 128;              // names hold up to 127 characters
constexpr const char* riverTextureFolder = "Texture\\";
constexpr size_t riverTexturePathSize = 64;        // "Texture\" + name, with its zero
constexpr float riverMaxCoordinate = 1e6f;         // positions and widths, world units

struct RiverPoint {
  float x = 0, y = 0, z = 0;
  float width = 0;   // half the ribbon's width; read at the anchors (every third point)
};

struct RiverPathData {
  uint16_t pointCount = 0;
  uint16_t spare = 0;                    // the rest of the count's 32-bit field, kept for writing
  char texture[riverNameSize] = {};
  float textureLength = 0;
  int32_t closedField = 0;               // as stored; the path is closed when it is 1
  RiverPoint points[riverPointCapacity];
  bool closed() const { return closedField == 1; }
};

// Parses `size` bytes. Returns null on success, with `out` holding the paths in file order;
// otherwise the reason (a constant text) and `out` empty.
const char* parseRiverFile(const uint8_t* bytes, size_t size, std::vector<RiverPathData>& out);

// The file image of `paths`, which parses back to the same paths.
std::vector<uint8_t> encodeRiverFile(const std::vector<RiverPathData>& paths);
