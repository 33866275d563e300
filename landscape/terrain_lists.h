// terrain_lists.h — the ground's triangle lists, two per layer, built once from the grid.
//
// A triangle whose corners share the layer of its reference corner goes to that layer's opaque
// list. A mixed one is laid down black (layer 0's opaque list) and drawn again, additively, in
// the blend list of every layer among its corners, each time with alpha 255 at that layer's
// corners and 0 at the others; the weights at every point of it sum to 255.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/vertex_formats.h"
#include "landscape/terrain_file.h"
#include "landscape/terrain_grid.h"

struct TerrainLists {
  std::vector<LitVertex> opaque[terrainLayerCapacity];   // three vertices per triangle
  std::vector<LitVertex> blend[terrainLayerCapacity];
};

// Visits the cells row by row and, in a row, column by column; T1's appends come before T2's.
// Points name layers below `layerCount` (the file reader checks this).
void buildTerrainLists(const TerrainGrid& grid, int32_t layerCount, TerrainLists& out);
