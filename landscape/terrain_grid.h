// terrain_grid.h — the ground's grid of height points: vertex normals, the checkerboard split of
// its cells into triangles, the triangle builders and the height of the drawn surface.
//
// Row 0 lies at the +z edge and rows advance towards −z; columns advance towards +x; y is up.
// Points keep the positions stored in the file, which stray from the nominal grid position
// (−sizeX/2 + col·cellX, sizeZ/2 − row·cellZ); the nominal grid only locates cells.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/vertex_formats.h"
#include "platform/d3d8/d3d8.h"

struct GridPoint {
  int32_t layer = 0;         // 0 black, 1 … the named ground textures
  float x = 0, y = 0, z = 0;
  uint8_t brightness = 255;  // grey level of the vertex colour
};

// A corner of a cell (col, row): the point (col + dc, row + dr).
struct CellCorner {
  int dc, dr;
};

// The two triangles of one cell, T1 then T2, each with its corners in the order they are
// written (clockwise seen from above) and the index of its reference corner.
struct CellSplit {
  CellCorner corners[2][3];
  int reference[2];
};

// Cells with col + row odd are split along (col, row + 1)–(col + 1, row), even cells along
// (col, row)–(col + 1, row + 1), alternating like a checkerboard.
const CellSplit& cellSplit(int col, int row);

// Texture coordinates of the four corners of a cell, indexed [dr][dc].
struct CornerCoords {
  float u[2][2];
  float v[2][2];
};

// The ground textures' coordinates, which belong to the cell: they repeat every
// `texturePeriod` cells, u = 1 − ((row mod 3) + dr) / 3 runs down the rows (−z) and
// v = ((col mod 3) + dc) / 3 along the columns (+x).
constexpr int texturePeriod = 3;
CornerCoords layerCoords(int col, int row);
// One picture stretched over a block: (uA, vA) at (col, row), (uB, vA) at (col + 1, row),
// (uA, vB) at (col, row + 1), (uB, vB) at (col + 1, row + 1).
CornerCoords boxCoords(float uA, float vA, float uB, float vB);

struct TerrainGrid {
  int32_t countX = 0, countZ = 0;   // points per row, rows; both at least 2 once loaded
  float sizeX = 0, sizeZ = 0;       // extent in world units
  float cellX = 0, cellZ = 0;       // nominal cell size: size / (count − 1)
  std::vector<GridPoint> points;    // row·countX + col
  std::vector<D3DVECTOR> normals;   // vertex normal of each point, same order

  bool empty() const { return points.empty(); }
  const GridPoint& point(int col, int row) const { return points[size_t(row) * size_t(countX) + size_t(col)]; }
  const D3DVECTOR& normal(int col, int row) const { return normals[size_t(row) * size_t(countX) + size_t(col)]; }

  // Fills `normals`: at each point the sum of the cross products of the edge vectors to its
  // neighbours, (W−O)×(N−O), (N−O)×(E−O), (E−O)×(S−O), (S−O)×(W−O), each where both neighbours
  // exist, divided by its length; (0, 1, 0) where that sum has no length.
  void computeNormals();

  // Writes triangle `which` (0 = T1, 1 = T2) of cell (col, row): stored positions, vertex
  // normals, white of the point's brightness with `alpha[i]` at corner i, texture coordinates
  // from `coords`.
  void cellTriangle(int col, int row, int which, const uint8_t alpha[3], const CornerCoords& coords,
                    LitVertex out[3]) const;

  // Height of the drawn ground under (x, z), plus `groundLift`: interpolated in the triangle,
  // as drawn from the stored points, that covers the position in plan view, looked for in the
  // nominal cell (clamped to the grid) and the two rings of cells around it, since stored points
  // stray from the nominal grid. A position no triangle covers (beyond the grid) takes the
  // height of the nearest point on those triangles' edges. Constant time; 0 for an empty grid.
  float heightAt(float x, float z) const;
};

// Added to every height the terrain answers, so that what stands on the ground does not sink
// into it.
constexpr float groundLift = 0.075f;
