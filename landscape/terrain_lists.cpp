// terrain_lists.cpp — opaque and blend lists per ground layer, with the corner weights of every
// mixed triangle.
#include "landscape/terrain_lists.h"

namespace {

// Goes through cellTriangle into a local array, so each call adds exactly three vertices to the
// end of `list`.
void append(std::vector<LitVertex>& list, const TerrainGrid& grid, int col, int row, int which,
            const uint8_t alpha[3], const CornerCoords& coords) {
  LitVertex v[3];
  grid.cellTriangle(col, row, which, alpha, coords, v);
  list.insert(list.end(), v, v + 3);
}

}  // namespace

void buildTerrainLists(const TerrainGrid& grid, int32_t layerCount, TerrainLists& out) {
  // Every one of the terrainLayerCapacity lists is emptied, not only the first layerCount, so a
  // rebuild keeps nothing from an earlier grid.
  for (int32_t i = 0; i < terrainLayerCapacity; ++i) {
    out.opaque[i].clear();
    out.blend[i].clear();
  }
  if (grid.empty() || layerCount < 1) return;
  for (int row = 0; row + 1 < grid.countZ; ++row)
    for (int col = 0; col + 1 < grid.countX; ++col) {
      const CellSplit& split = cellSplit(col, row);
      const CornerCoords coords = layerCoords(col, row);
      for (int which = 0; which < 2; ++which) {
        int32_t layer[3];
        for (int i = 0; i < 3; ++i)
          layer[i] = grid.point(col + split.corners[which][i].dc, row + split.corners[which][i].dr).layer;
        const int ref = split.reference[which];
        const int32_t r = layer[ref];
        uint8_t weight[3];
        // For corner layers {2, 2, 5} with reference corner 0, r is 2 and the weights are {255,
        // 255, 0}.
        for (int i = 0; i < 3; ++i) weight[i] = layer[i] == r ? 255 : 0;

        if (weight[0] && weight[1] && weight[2]) {
          append(out.opaque[r], grid, col, row, which, weight, coords);
          continue;
        }
        append(out.blend[r], grid, col, row, which, weight, coords);
        append(out.opaque[0], grid, col, row, which, weight, coords);
        // Continuing that example, corner 2 goes to blend[5] with {0, 0, 255}; corners of the
        // reference layer were already covered by the append to blend[r].
        for (int i = 0; i < 3; ++i) {
          if (i == ref || layer[i] == r) continue;
          uint8_t only[3] = {0, 0, 0};
          only[i] = 255;
          append(out.blend[layer[i]], grid, col, row, which, only, coords);
        }
      }
    }
}
