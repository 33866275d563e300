// terrain_shadow_map.cpp — shadow blocks from the terrain grid and their multiplied draw.
#include "landscape/terrain_shadow_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archive/archive_lookup.h"
#include "assets/vertex_formats.h"

namespace {

// Texture coordinates keep half a texel of a 1024-texel picture (1/2048) inside its edges, so
// the edges do not pick up the far side under filtering.
constexpr float edgeInset = 1.0f / 2048.0f;
// Coordinates below lowEdge or above highEdge are pulled in to edgeInset or 1 − edgeInset, so the
// block's outer edges sample just inside the picture.
constexpr float lowEdge = 0.02f;
constexpr float highEdge = 0.98f;

// Blocks needed to cover `count` points, rounded up: 25 points in blocks of 10 take 3; with block
// equal to count, as build sets it, 1.
int32_t blocksAlong(int32_t count, int32_t block) { return count / block + (count / block * block < count ? 1 : 0); }

}  // namespace

void TerrainShadowMap::build(const Terrain& terrain, BufferPool& buffers) {
  blocks_.clear();
  if (!terrain.loaded()) return;
  const TerrainGrid& grid = terrain.grid();
  // One block then spans the whole grid in each direction.
  blockW = grid.countX;
  blockH = grid.countZ;

  const int32_t across = blocksAlong(grid.countX, blockW), down = blocksAlong(grid.countZ, blockH);
  for (int32_t bx = 0; bx < across; ++bx)
    for (int32_t bz = 0; bz < down; ++bz) {
      ShadowBlock b;
      b.col0 = bx * blockW;
      b.row0 = bz * blockH;
      // A block that reaches the grid's end has one cell fewer than its points: at col0 0 with 65
      // points that is 64 cells.
      b.cellsW = b.col0 + blockW >= grid.countX ? grid.countX - b.col0 - 1 : blockW;
      b.cellsH = b.row0 + blockH >= grid.countZ ? grid.countZ - b.row0 - 1 : blockH;
      if (b.cellsW <= 0 || b.cellsH <= 0) continue;   // a last column or row of points only
      // Half sizes come from the nominal block size blockW, not from cellsW.
      b.halfW = float(blockW) * grid.cellX * 0.5f;
      b.halfH = float(blockH) * grid.cellZ * 0.5f;
      b.startX = -grid.sizeX * 0.5f + float(b.col0) * grid.cellX;
      b.startZ = grid.sizeZ * 0.5f - float(b.row0) * grid.cellZ;
      blocks_.push_back(b);
    }
  // A single failed block clears all of them, so draw then draws nothing.
  for (ShadowBlock& b : blocks_)
    if (!fillBlock(grid, b, buffers)) {
      blocks_.clear();
      return;
    }
}

bool TerrainShadowMap::fillBlock(const TerrainGrid& grid, ShadowBlock& b, BufferPool& buffers) const {
  const GridPoint& first = grid.point(b.col0, b.row0);
  // Bounds span the stored positions of all points of the block, edges included, so the culling
  // box holds the drawn surface even where points stray from the grid.
  b.boundsMin = b.boundsMax = {first.x, first.y, first.z};
  for (int32_t row = b.row0; row <= b.row0 + b.cellsH; ++row)
    for (int32_t col = b.col0; col <= b.col0 + b.cellsW; ++col) {
      const GridPoint& p = grid.point(col, row);
      b.boundsMin = {std::min(b.boundsMin.x, p.x), std::min(b.boundsMin.y, p.y), std::min(b.boundsMin.z, p.z)};
      b.boundsMax = {std::max(b.boundsMax.x, p.x), std::max(b.boundsMax.y, p.y), std::max(b.boundsMax.z, p.z)};
    }

  // Two triangles of three vertices per cell; the check below refuses a buffer smaller than this.
  const uint32_t vertexCount = uint32_t(b.cellsW) * uint32_t(b.cellsH) * 6;
  buffers.createVertexBuffer(b.buffer, litVertexFormat, vertexCount);
  auto* out = static_cast<LitVertex*>(buffers.lockVertices(b.buffer));
  if (!out || buffers.vertexRecord(b.buffer).byteCount < vertexCount * sizeof(LitVertex)) {
    if (out) buffers.unlockVertices(b.buffer);
    return false;
  }
  // With 65 points per row, the block's first column gives u 0, which becomes edgeInset, and its
  // last gives 64/65 ≈ 0.985, above highEdge, so 1 − 1/2048.
  const auto u = [&](int32_t k) { return float(k - b.col0) / float(blockW); };
  const auto v = [&](int32_t k) { return float(k - b.row0) / float(blockH); };
  static constexpr uint8_t opaque[3] = {255, 255, 255};
  for (int32_t col = b.col0; col < b.col0 + b.cellsW; ++col)
    for (int32_t row = b.row0; row < b.row0 + b.cellsH; ++row) {
      const float uA = u(col) < lowEdge ? edgeInset : u(col);
      const float vA = v(row) < lowEdge ? edgeInset : v(row);
      const float uB = u(col + 1) > highEdge ? 1.0f - edgeInset : u(col + 1);
      const float vB = v(row + 1) > highEdge ? 1.0f - edgeInset : v(row + 1);
      const CornerCoords coords = boxCoords(uA, vA, uB, vB);
      for (int which = 0; which < 2; ++which) {
        // triangleCount counts the triangles already written, so out + 3·triangleCount is the next
        // free vertex; it ends at 2·cellsW·cellsH, the count draw hands to DrawPrimitive.
        grid.cellTriangle(col, row, which, opaque, coords, out + 3 * b.triangleCount);
        ++b.triangleCount;
      }
    }
  buffers.unlockVertices(b.buffer);
  return true;
}

void TerrainShadowMap::draw(const DrawContext& context) const {
  IDirect3DDevice8* device = context.device;
  TextureManager& textures = context.textures;
  BufferPool& buffers = context.buffers;
  // Source factor zero and destination factor source colour give frame × textured colour.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  textures.bind(0, picture);
  for (const ShadowBlock& b : blocks_) {
    const D3DVECTOR& lo = b.boundsMin;
    const D3DVECTOR& hi = b.boundsMax;
    D3DXVECTOR3 corners[8];
    boxCorners(D3DXVECTOR3{lo.x, lo.y, lo.z}, D3DXVECTOR3{hi.x, hi.y, hi.z}, corners);
    if (!boxInFrustum(context.frame.planes, corners)) continue;
    buffers.useVertices(0, b.buffer);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(b.triangleCount));
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

void TerrainShadowMap::loadPicture(MemoryFile& archive, const char* password, TextureManager& textures) {
  ArchiveEntry entry;
  // A missing entry returns before touching `picture`.
  if (!fetchEntry(&entry, sceneTextureFolder, shadowPicture, archive, password)) return;
  picture = textures.loadFromMemory(entry.data(), entry.size, shadowPicture, sceneTextureFolder, false);
}
