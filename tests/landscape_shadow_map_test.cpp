// landscape_shadow_map_test.cpp — the terrain shadow map against the recording device: blocks
// from the grid, the copy of the ground with the picture's inset coordinates, the multiplied
// draw and culling by the frame's frustum planes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "landscape/terrain_shadow_map.h"
#include "tests/draw_test_support.h"
#include "tests/landscape_test_support.h"
#include "tests/recording_device.h"

using namespace landscape_test;

namespace {

constexpr float inset = 1.0f / 2048.0f;

// A frustum of six planes that keep everything but `plane`; the box test reads them.
// A view whose planes let everything through but `plane` (the far one).
FrameView viewCutBy(FrustumPlane plane = {0, 0, 1, 1e6f}) {
  FrameView view = draw_test::openView();
  for (FrustumPlane& p : view.planes) p = {0, 0, 1, 1e6f};
  view.planes[frustumFar] = plane;
  return view;
}

struct ShadowMapTest : PoolFixture<RecordingDevice> {
  Terrain terrain;
  TerrainShadowMap shadow;

  void build(const Eld& eld) {
    const Bytes bytes = eld.bytes();
    ASSERT_TRUE(terrain.load(&device, bytes.data(), uint32_t(bytes.size())));
    shadow.build(terrain, *buffers);
  }
  std::vector<LitVertex> blockVertices(size_t block) {
    return verticesOf(buffers->vertexRecord(shadow.blocks()[block].buffer).buffer);
  }
};

TEST_F(ShadowMapTest, OneBlockCopiesTheWholeGroundWithThePictureStretchedOverIt) {
  Eld eld(40, 40, 2500.0f, 2500.0f);
  uint32_t seed = 7;
  for (EldPoint& p : eld.points) {
    seed = seed * 1664525u + 1013904223u;
    p.y = float(seed >> 24) * 0.5f;
    p.x += float((seed >> 8) & 31) - 16.0f;
  }
  build(eld);
  ASSERT_EQ(shadow.blocks().size(), 1u);
  const ShadowBlock& b = shadow.blocks()[0];
  EXPECT_EQ(shadow.blockW, 40);
  EXPECT_EQ(shadow.blockH, 40);
  EXPECT_EQ(b.cellsW, 39);
  EXPECT_EQ(b.cellsH, 39);
  EXPECT_EQ(b.triangleCount, 3042);
  EXPECT_FLOAT_EQ(b.startX, -1250.0f);
  EXPECT_FLOAT_EQ(b.startZ, 1250.0f);
  EXPECT_FLOAT_EQ(b.halfW, 1250.0f * 40.0f / 39.0f);
  EXPECT_EQ(buffers->vertexRecord(b.buffer).byteCount, 9126u * 36u);

  const std::vector<LitVertex> v = blockVertices(0);
  ASSERT_EQ(v.size(), 9126u);
  // Cells go column by column; each cell's two triangles are the terrain's own, corner for
  // corner, white and opaque, with the picture's coordinates instead of the ground texture's.
  const TerrainGrid& grid = terrain.grid();
  for (int col = 0; col < 39; ++col)
    for (int row = 0; row < 39; ++row)
      for (int which = 0; which < 2; ++which) {
        const size_t at = size_t((col * 39 + row) * 2 + which) * 3;
        const CellSplit& split = cellSplit(col, row);
        for (int i = 0; i < 3; ++i) {
          const CellCorner c = split.corners[which][i];
          const GridPoint& p = grid.point(col + c.dc, row + c.dr);
          const LitVertex& got = v[at + size_t(i)];
          ASSERT_EQ(got.x, p.x);
          ASSERT_EQ(got.y, p.y);
          ASSERT_EQ(got.nz, grid.normal(col + c.dc, row + c.dr).z);
          ASSERT_EQ(got.diffuse, 0xFFFFFFFFu);
          const int k = col + c.dc, r = row + c.dr;
          ASSERT_FLOAT_EQ(got.u, k == 0 ? inset : float(k) / 40.0f) << col << "," << row;
          ASSERT_FLOAT_EQ(got.v, r == 0 ? inset : float(r) / 40.0f) << col << "," << row;
        }
      }
  // The picture's corner (0, 0) sits at the terrain's −x, +z corner point; its far edge at 0.975.
  EXPECT_EQ(v[0].x, grid.point(0, 0).x);
  EXPECT_EQ(v[0].z, 1250.0f);
  EXPECT_EQ(v[0].u, inset);
  EXPECT_EQ(v.back().u, 0.975f);
  EXPECT_EQ(v.back().v, 0.975f);
  // The bounds hold every stored point.
  for (const GridPoint& p : grid.points) {
    EXPECT_LE(b.boundsMin.x, p.x);
    EXPECT_GE(b.boundsMax.x, p.x);
    EXPECT_LE(b.boundsMin.y, p.y);
    EXPECT_GE(b.boundsMax.y, p.y);
  }
  EXPECT_EQ(b.boundsMax.z, 1250.0f);
  EXPECT_EQ(b.boundsMin.z, -1250.0f);
}

TEST_F(ShadowMapTest, CoordinatesNearThePictureEdgesAreInset) {
  // A cell's left u is u(col) = col / count, 1/2048 below 0.02; its right u is u(col + 1),
  // 2047/2048 above 0.98. Each is decided on its own, so at 60 columns the second column of
  // points carries 1/60 as cell 0's right edge and 1/2048 as cell 1's left edge.
  struct Case {
    int count, col;
    float left, right;
  } cases[] = {{40, 0, inset, 1.0f / 40}, {40, 38, 38.0f / 40, 0.975f},   {60, 0, inset, 1.0f / 60},
               {60, 1, inset, 2.0f / 60}, {60, 57, 57.0f / 60, 58.0f / 60}, {60, 58, 58.0f / 60, 1.0f - inset}};
  for (const Case& c : cases) {
    TerrainShadowMap map;
    const Bytes bytes = Eld(c.count, 3).bytes();
    ASSERT_TRUE(terrain.load(&device, bytes.data(), uint32_t(bytes.size())));
    map.build(terrain, *buffers);
    ASSERT_EQ(map.blocks().size(), 1u);
    const std::vector<LitVertex> v = verticesOf(buffers->vertexRecord(map.blocks()[0].buffer).buffer);
    // Cells go column by column, two rows of cells per column, six vertices per cell.
    const float leftX = terrain.grid().point(c.col, 0).x;
    for (size_t i = size_t(c.col) * 12; i < size_t(c.col + 1) * 12; ++i)
      EXPECT_FLOAT_EQ(v[i].u, v[i].x == leftX ? c.left : c.right) << c.count << " cell " << c.col;
  }
}

TEST_F(ShadowMapTest, DrawMultipliesTheBlocksInViewAndRestoresTheBlendStates) {
  Eld eld(5, 5, 400.0f, 400.0f);
  eld.heights([](float x, float) { return x * 0.1f; });
  build(eld);
  PictureArchive archive({"Texture/Shadow.jpg"});
  // The picture file is a TGA under a JPEG name; the loader reads it by its content.
  shadow.loadPicture(archive.file, nullptr, *textures);
  ASSERT_NE(shadow.picture.index, -1);
  EXPECT_STREQ(textures->entry(shadow.picture.index).name, "Shadow.jpg");
  EXPECT_STREQ(textures->entry(shadow.picture.index).group, "Texture\\");
  const int picture = static_cast<RecordingTexture*>(textures->entry(shadow.picture.index).texture)->id;
  const int block = static_cast<RecordingVertexBuffer*>(buffers->vertexRecord(shadow.blocks()[0].buffer).buffer)->id;

  const std::string before = "SetRenderState(19, 1)\nSetRenderState(20, 3)\nSetRenderState(27, 1)\nSetTexture(0, #" +
                             std::to_string(picture) + ")\n";
  const std::string drawn =
      "SetVertexShader(338)\nSetStreamSource(0, 36, #" + std::to_string(block) + ")\nDrawPrimitive(4, 0, 32)\n";
  const std::string after = "SetRenderState(27, 0)\nSetRenderState(19, 5)\nSetRenderState(20, 2)\n";
  // The block's bounds box is x and z ±200, y ±20.
  struct Case {
    const char* what;
    FrustumPlane plane;
    bool drawn;
  } cases[] = {
      {"all in front", {0, 0, 1, 1000}, true},
      {"straddling the plane", {0, 0, 1, 0}, true},
      {"straddling by height only", {0, 1, 0, -19.0f}, true},
      {"only its top corner inside", {1, 1, 1, -419.0f}, true},
      {"wholly behind", {0, 0, 1, -201}, false},
      {"wholly below", {0, -1, 0, -21.0f}, false},
      {"just past its top corner", {1, 1, 1, -421.0f}, false},
  };
  for (const Case& c : cases) {
    const FrameView view = viewCutBy(c.plane);
    device.clearCalls();
    shadow.draw(DrawContext{&device, *textures, *buffers, view});
    EXPECT_EQ(device.trace(), before + (c.drawn ? drawn : "") + after) << c.what;
  }
}

TEST_F(ShadowMapTest, NoTerrainOrNoBufferMeansNoBlocks) {
  shadow.build(terrain, *buffers);
  EXPECT_TRUE(shadow.blocks().empty());
  EXPECT_EQ(device.named("CreateVertexBuffer").size(), 0u);
  device.clearCalls();
  shadow.draw(DrawContext{&device, *textures, *buffers, viewCutBy()});
  EXPECT_EQ(device.named("DrawPrimitive").size(), 0u);
  EXPECT_EQ(device.renderStates[D3DRS_ALPHABLENDENABLE], DWORD(FALSE));

  const Bytes bytes = Eld(4, 4).bytes();
  ASSERT_TRUE(terrain.load(&device, bytes.data(), uint32_t(bytes.size())));
  device.vertexBufferRefusal = D3DERR_OUTOFVIDEOMEMORY;
  shadow.build(terrain, *buffers);
  EXPECT_TRUE(shadow.blocks().empty());
}

}  // namespace
