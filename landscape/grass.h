// grass.h — tufts of grass scattered round the centres of "Data/grass.egr", stood on the ground
// and sorted into a fixed 4 × 4 grid of regions, each drawn from one static buffer when its box
// is in view; the grass vertex shader sways the tops and varies the tint.
//
// A tuft is two upright quads crossed at right angles along the x and z axes, 15·s wide and
// 16.875·s high for a scale s of 1.75 … 2.25, stored four times larger than the world around
// four times its base point (the draw scales by 0.25). Everything is built once; the buffers are
// managed and survive a device reset.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "archive/memory_file.h"
#include "assets/draw_context.h"
#include "assets/texture_manager.h"
#include "landscape/grass_file.h"
#include "landscape/terrain.h"
#include "math/random_numbers.h"
#include "platform/d3d8/d3d8.h"

constexpr DWORD grassVertexFormat = D3DFVF_XYZ | D3DFVF_TEX1;   // 0x102
constexpr int grassRegionsAcross = 4;                            // regions along x and along z
constexpr size_t maxGrassRegions = grassRegionsAcross * grassRegionsAcross;
constexpr int grassVerticesPerTuft = 12;
constexpr float grassStoredScale = 0.25f;                        // stored positions × this = world
constexpr float grassMoreDensity = 1.1f;                         // tufts per listed tuft, option on
constexpr float grassFewerDensity = 0.75f;                       // option off

struct GrassVertex {
  float x, y, z;
  float u, v;
};
static_assert(sizeof(GrassVertex) == 20);

// The upright quad every tuft is made of: six vertices, two triangles, in the x–y plane.
extern const GrassVertex grassTemplate[6];

struct GrassRegion {
  float x0 = 0, yMin = 0, z0 = 0;
  float x1 = 0, yMax = 0, z1 = 0;
  std::vector<D3DXVECTOR3> tufts;              // base positions, world units
  IDirect3DVertexBuffer8* buffer = nullptr;    // made only for a region with tufts
  // The culling box: the base points' box (from height 0) grown by a tuft's half-width, its
  // height and its sway, so no tuft is culled while any of it is in view.
  D3DXVECTOR3 cullCorners[8] = {};
};

class Grass {
 public:
  Grass() = default;
  ~Grass();
  Grass(const Grass&) = delete;
  Grass& operator=(const Grass&) = delete;

  // Parses an EGR image (the caller keeps and frees the bytes) into the patch table. False, with
  // no patches, for a refused file; loadError() then says why.
  bool load(const uint8_t* bytes, uint32_t size);

  // Once, after the terrain: makes the 16 regions over the terrain's extent, places the tufts
  // round the patches with `random` (1.1 tufts per listed tuft with `moreGrass`, else 0.75),
  // fills a buffer per region with tufts, and makes the grass shader from grassShaderEntry in
  // `archive`. On an unloaded terrain no tuft is placed. A region whose buffer cannot be made or
  // locked is left without one; without the shader nothing is drawn.
  void build(IDirect3DDevice8* device, MemoryFile& archive, const char* password, const Terrain& terrain,
             bool moreGrass, RandomNumbers& random);

  // Once per frame, last of the scene objects: sets the grass shader's constants (its waves'
  // time phases from `shaderSeconds`, the shader clock in seconds, each reduced by its wave's
  // own period), its states, binds `grassTexture`, and draws each region with tufts whose box
  // `boxInFrustum` accepts against the frame's frustum, the region nearest the eye first. Leaves culling counter-clockwise, alpha
  // test off and destination factor one. Expects blending on, the alpha comparison
  // greater-or-equal. No allocation.
  void draw(const DrawContext& context, const TextureSlot& grassTexture, double shaderSeconds) const;

  int32_t patchCount() const { return int32_t(patches_.size()); }
  const GrassPatch& patch(int32_t index) const { return patches_[size_t(index)]; }
  const std::vector<GrassRegion>& regions() const { return regions_; }
  int32_t tuftCount() const;
  DWORD shader() const { return shader_; }
  const char* loadError() const { return loadError_; }

 private:
  void release();
  void makeRegions(float sizeX, float sizeZ);
  void placeTufts(const Terrain& terrain, float density, RandomNumbers& random);
  static void fillRegion(IDirect3DDevice8* device, GrassRegion& region, RandomNumbers& random);
  // The regions' indices by their centres' distance from `eye` along the ground, nearest first.
  size_t nearestFirst(const D3DXVECTOR3& eye, std::array<uint8_t, maxGrassRegions>& order) const;

  std::vector<GrassPatch> patches_;
  std::vector<GrassRegion> regions_;
  DWORD shader_ = 0;
  const char* loadError_ = nullptr;
};
