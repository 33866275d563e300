// terrain_file.h — reading a terrain file (ELD): the ground texture names and the grid of points.
//
// Layout, little-endian, no padding: int32 nameCount; nameCount zero-terminated names (layer
// 1 … nameCount); float32 sizeX, sizeZ; int32 countX, countZ; then countZ rows of countX points,
// row 0 first, each int32 layer and float32 x, y, z. Every count, name and layer is checked
// against its table and the bytes present; a file that does not fit is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "landscape/terrain_grid.h"

constexpr int32_t terrainLayerCapacity = 50;       // layer 0 (black) and up to 49 named layers
constexpr size_t terrainNameSize = 128;            // names hold up to 127 characters
constexpr int32_t terrainMaxPoints = 1 << 16;      // e.g. 256 × 256; bounds the lists built from it
constexpr float terrainMaxCoordinate = 1e6f;       // sizes and point positions, world units
constexpr const char* blackLayerName = "Black.bmp";

struct TerrainFile {
  int32_t layerCount = 0;                               // nameCount + 1
  char names[terrainLayerCapacity][terrainNameSize] = {};  // names[0] is the black layer
  TerrainGrid grid;                                     // points with brightness 255, normals made
};

// Parses `size` bytes. Returns null on success, with `out` filled; otherwise the reason
// (a constant text) and `out` left empty.
const char* parseTerrainFile(const uint8_t* bytes, size_t size, TerrainFile& out);
