// terrain_grid.cpp — vertex normals, cell split, triangle builders and the height query of the
// ground grid.
#include "landscape/terrain_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Odd cells (index 0) and even cells (index 1).
constexpr CellSplit splits[2] = {
    {{{{0, 1}, {0, 0}, {1, 0}}, {{0, 1}, {1, 0}, {1, 1}}}, {1, 2}},
    {{{{0, 0}, {1, 0}, {1, 1}}, {{0, 1}, {0, 0}, {1, 1}}}, {0, 1}},
};

D3DVECTOR minus(const GridPoint& a, const GridPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

D3DVECTOR cross(const D3DVECTOR& a, const D3DVECTOR& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void add(D3DVECTOR& sum, const D3DVECTOR& v) {
  sum.x += v.x;
  sum.y += v.y;
  sum.z += v.z;
}

// Index of the cell holding grid coordinate `value`, limited to 0 … cells − 1 (NaN gives 0).
int cellIndex(float value, int cells) {
  // The negated test sends negatives and NaN to cell 0.
  if (!(value >= 0.0f)) return 0;
  // Values past the last cell clamp to it. For example, with cells = 10, 12.3 gives 9 and 3.7
  // gives 3.
  if (value >= float(cells - 1)) return cells - 1;
  return int(value);
}

}  // namespace

// The two splits alternate like a checkerboard: cells where col + row is even use splits[1], and
// odd cells use splits[0].
const CellSplit& cellSplit(int col, int row) { return splits[(col + row) % 2 == 0 ? 1 : 0]; }

CornerCoords layerCoords(int col, int row) {
  CornerCoords c{};
  const float period = float(texturePeriod);
  for (int dr = 0; dr < 2; ++dr)
    for (int dc = 0; dc < 2; ++dc) {
      // The texture repeats every texturePeriod cells. u falls with the row from 1, and v rises
      // with the column from 0, both restarting at each period.
      c.u[dr][dc] = 1.0f - float(row % texturePeriod + dr) / period;
      c.v[dr][dc] = float(col % texturePeriod + dc) / period;
    }
  return c;
}

CornerCoords boxCoords(float uA, float vA, float uB, float vB) {
  // u runs along the columns (uA to uB) and v along the rows (vA to vB).
  return {{{uA, uB}, {uA, uB}}, {{vA, vA}, {vB, vB}}};
}

void TerrainGrid::computeNormals() {
  // Each point starts with an upward normal. A point whose summed normal is zero or not finite
  // keeps it.
  normals.assign(points.size(), D3DVECTOR{0, 1, 0});
  for (int row = 0; row < countZ; ++row)
    for (int col = 0; col < countX; ++col) {
      const GridPoint& o = point(col, row);
      const bool west = col > 0, east = col + 1 < countX, north = row > 0, south = row + 1 < countZ;
      D3DVECTOR sum{0, 0, 0};
      // The four terms are the quadrants whose two neighbours both exist. An interior point sums
      // four cross products, an edge point two and a corner point one; the sum is then normalised.
      if (west && north) add(sum, cross(minus(point(col - 1, row), o), minus(point(col, row - 1), o)));
      if (north && east) add(sum, cross(minus(point(col, row - 1), o), minus(point(col + 1, row), o)));
      if (east && south) add(sum, cross(minus(point(col + 1, row), o), minus(point(col, row + 1), o)));
      if (south && west) add(sum, cross(minus(point(col, row + 1), o), minus(point(col - 1, row), o)));
      const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
      if (length > 0.0f && std::isfinite(length))
        normals[size_t(row) * size_t(countX) + size_t(col)] = {sum.x / length, sum.y / length, sum.z / length};
    }
}

void TerrainGrid::cellTriangle(int col, int row, int which, const uint8_t alpha[3], const CornerCoords& coords,
                               LitVertex out[3]) const {
  const CellSplit& split = cellSplit(col, row);
  for (int i = 0; i < 3; ++i) {
    const CellCorner c = split.corners[which][i];
    const GridPoint& p = point(col + c.dc, row + c.dr);
    const D3DVECTOR& n = normal(col + c.dc, row + c.dr);
    const D3DCOLOR grey = p.brightness;
    // The colour packs the corner's alpha into the top byte and the point's brightness as a grey.
    // For example, alpha 128 with brightness 255 gives 0x80FFFFFF.
    out[i] = {p.x, p.y, p.z, n.x, n.y, n.z, (D3DCOLOR(alpha[i]) << 24) | (grey << 16) | (grey << 8) | grey,
              coords.u[c.dr][c.dc], coords.v[c.dr][c.dc]};
  }
}

float TerrainGrid::heightAt(float x, float z) const {
  if (empty()) return 0.0f;
  // x is measured from −sizeX/2, and z runs the other way, with row 0 at +sizeZ/2. For example,
  // sizeX 1000, cellX 100 and x = −250 give (500 − 250) / 100 = 2.5, so column 2.
  const int col0 = cellIndex((sizeX * 0.5f + x) / cellX, countX - 1);
  const int row0 = cellIndex((sizeZ * 0.5f - z) / cellZ, countZ - 1);

  // The nominal cell first, then the rings around it (stored points stray from the nominal
  // grid): the first drawn triangle that covers (x, z) in plan view answers. When none does,
  // the nearest point of the triangles' edges answers.
  constexpr int reach = 2;
  // The fallback starts at the nominal point with an infinite distance, so the first edge examined
  // replaces it.
  float nearestY = point(col0, row0).y;
  float nearestDistance = INFINITY;
  for (int ring = 0; ring <= reach; ++ring)
    for (int row = std::max(row0 - ring, 0); row <= std::min(row0 + ring, countZ - 2); ++row)
      for (int col = std::max(col0 - ring, 0); col <= std::min(col0 + ring, countX - 2); ++col) {
        // Only cells on the border of the current ring are tested, so each cell is visited once.
        // Ring 0 is the nominal cell alone.
        if (std::max(std::abs(col - col0), std::abs(row - row0)) != ring) continue;
        const CellSplit& split = cellSplit(col, row);
        for (int which = 0; which < 2; ++which) {
          const GridPoint* p[3];
          for (int i = 0; i < 3; ++i)
            p[i] = &point(col + split.corners[which][i].dc, row + split.corners[which][i].dr);
          const float ex1 = p[1]->x - p[0]->x, ez1 = p[1]->z - p[0]->z;
          const float ex2 = p[2]->x - p[0]->x, ez2 = p[2]->z - p[0]->z;
          // The triangle's signed plan area, doubled. Near-zero (degenerate) triangles skip the
          // inside test, but their edges still feed the fallback.
          const float area = ex1 * ez2 - ex2 * ez1;
          if (std::abs(area) > 1e-6f) {
            const float px = x - p[0]->x, pz = z - p[0]->z;
            // These are barycentric weights from Cramer's rule. (x, z) lies inside when all three
            // weights are at least zero.
            const float w1 = (px * ez2 - ex2 * pz) / area;
            const float w2 = (ex1 * pz - px * ez1) / area;
            const float w0 = 1.0f - w1 - w2;
            // The small negative tolerance accepts points lying exactly on a shared edge despite
            // rounding.
            constexpr float onEdge = -1e-5f;
            if (w0 >= onEdge && w1 >= onEdge && w2 >= onEdge) return w0 * p[0]->y + w1 * p[1]->y + w2 * p[2]->y + groundLift;
          }
          for (int i = 0; i < 3; ++i) {
            const GridPoint& a = *p[i];
            const GridPoint& b = *p[(i + 1) % 3];
            const float dx = b.x - a.x, dz = b.z - a.z;
            const float length2 = dx * dx + dz * dz;
            // The point is projected onto the edge and clamped to the segment. A zero-length edge
            // uses its start point.
            const float t = length2 > 0.0f ? std::clamp(((x - a.x) * dx + (z - a.z) * dz) / length2, 0.0f, 1.0f) : 0.0f;
            const float qx = x - (a.x + t * dx), qz = z - (a.z + t * dz);
            const float distance = qx * qx + qz * qz;
            if (distance < nearestDistance) {
              nearestDistance = distance;
              // The height is interpolated along the edge at the nearest point.
              nearestY = a.y + t * (b.y - a.y);
            }
          }
        }
      }
  // groundLift is added here too, so both answers sit the same amount above the surface.
  return nearestY + groundLift;
}
