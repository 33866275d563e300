// terrain_shadow_map.h — the baked shadow picture laid over the ground from above and
// multiplied into the frame right after the terrain is drawn.
//
// Build copies the terrain's surface, triangle for triangle, into blocks of the grid (one
// block covers the whole grid) whose texture coordinates stretch the picture over it: u grows
// towards +x, v towards −z, so the picture's top edge lies along the terrain's +z edge.
// Draw multiplies each block in view into the frame buffer. A shadow map built on an
// unloaded terrain has no blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/memory_file.h"
#include "assets/buffer_pool.h"
#include "assets/draw_context.h"
#include "assets/texture_manager.h"
#include "landscape/terrain.h"
#include "platform/d3d8/d3d8.h"

struct ShadowBlock {
  int32_t col0 = 0, row0 = 0;        // first grid column and row
  int32_t cellsW = 0, cellsH = 0;    // cells across and down
  float halfW = 0, halfH = 0;        // half the nominal block size, world units
  int32_t triangleCount = 0;
  int32_t buffer = -1;               // record number in the buffer pool
  float startX = 0, startZ = 0;      // nominal position of the block's first point
  D3DVECTOR boundsMin{}, boundsMax{};  // over the block's stored points
};

class TerrainShadowMap {
 public:
  virtual ~TerrainShadowMap() = default;

  // Slot 0. Makes the blocks and their vertex buffers from the terrain's grid; on a terrain
  // that is not loaded, or when the pool cannot make or lock a buffer, no blocks. Called once,
  // after the terrain's load and loadTextures.
  virtual void build(const Terrain& terrain, BufferPool& buffers);

  // Slot 1. Multiplies the frame by the picture times the lit white ground (source factor
  // zero, destination factor source colour) for every block whose bounds box `boxInFrustum`
  // accepts against the frame's frustum, then leaves blending off with factors source alpha and
  // one. Expects the terrain's draw states. No allocation.
  virtual void draw(const DrawContext& context) const;

  // Fetches the picture from the archive and makes its texture into `picture`; a missing
  // picture leaves the slot empty (the multiply then uses the untextured lit colour).
  void loadPicture(MemoryFile& archive, const char* password, TextureManager& textures);

  TextureSlot picture;
  int32_t blockW = 10, blockH = 10;   // block size in grid points; build sets the grid's counts

  const std::vector<ShadowBlock>& blocks() const { return blocks_; }

 private:
  bool fillBlock(const TerrainGrid& grid, ShadowBlock& block, BufferPool& buffers) const;

  std::vector<ShadowBlock> blocks_;
};
