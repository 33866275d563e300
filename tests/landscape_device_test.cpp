// landscape_device_test.cpp — the terrain and its shadow map drawn on the real OpenGL device,
// seen straight from above: the blend pass over the black base reproduces the layer textures
// weighted by their corners, and the shadow picture multiplies the frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "landscape/terrain.h"
#include "landscape/terrain_shadow_map.h"
#include "tests/d3d8_test_support.h"
#include "tests/draw_test_support.h"
#include "tests/landscape_test_support.h"

using namespace landscape_test;

namespace {

struct LandscapeDeviceTest : d3d8test::DeviceTest {
  std::unique_ptr<TextureManager> textures;
  std::unique_ptr<BufferPool> buffers;

  void SetUp() override {
    DeviceTest::SetUp();
    textures = std::make_unique<TextureManager>();
    buffers = std::make_unique<BufferPool>();
    textures->init(direct3d, device, D3DFMT_X8R8G8B8, window);
    buffers->init(device, window);
  }
  void TearDown() override {
    textures->releaseAll();
    for (int32_t i = 0; i < buffers->vertexBufferCount(); ++i)
      if (buffers->vertexRecord(i).buffer) buffers->vertexRecord(i).buffer->Release();
    DeviceTest::TearDown();
  }

  // The frame pass's states for the ground, lighting off so that the colour is the texture's:
  // stage 0 colour = texture × diffuse, alpha = diffuse alpha, additive blend factors; an eye
  // 100 units above the origin looking down (+x right, +z up on screen) through an orthographic
  // projection 100 units across, so the 100 × 100 terrain fills the 64 × 64 window.
  void setGroundStates() {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    D3DMATRIX identity{}, view{}, projection{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    view._11 = 1;
    view._32 = 1;
    view._23 = -1;
    view._43 = 100;
    view._44 = 1;
    projection._11 = projection._22 = 0.02f;
    projection._33 = 1.0f / 200.0f;
    projection._44 = 1;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
  }
};

TEST_F(LandscapeDeviceTest, BlendedLayersAddUpToTheirTexturesAndTheShadowMultiplies) {
  // Red in column 0, green elsewhere: the left cells fade from red to green, the right ones are green.
  Eld eld(3, 3);
  eld.names = {"red.tga", "green.tga"};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) eld.at(col, row).layer = col == 0 ? 1 : 2;
  const Bytes land = eld.bytes();
  Terrain terrain;
  ASSERT_TRUE(terrain.load(device, land.data(), uint32_t(land.size())));
  PictureArchive archive = PictureArchive::of({
      {"Texture/Terra/Black.bmp", tinyTga(0, 0, 0)},
      {"Texture/Terra/red.tga", tinyTga(255, 0, 0)},
      {"Texture/Terra/green.tga", tinyTga(0, 255, 0)},
      {"Texture/Shadow.jpg", tinyTga(128, 128, 128)}});
  terrain.loadTextures(archive.file, nullptr, *textures);
  TerrainShadowMap shadow;
  shadow.build(terrain, *buffers);
  shadow.loadPicture(archive.file, nullptr, *textures);
  ASSERT_NE(shadow.picture.index, -1);

  setGroundStates();
  clear(0xFF0000FF);
  device->BeginScene();
  const FrameView view = draw_test::openView();
  const DrawContext context{device, *textures, *buffers, view};
  terrain.draw(context);
  device->EndScene();
  const std::vector<uint32_t> ground = readPixels();
  ASSERT_EQ(ground.size(), size_t(width) * height);
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      const d3d8test::Rgb c = d3d8test::rgbOf(ground[y * width + x]);
      ASSERT_LE(c.b, 1) << "the ground covers the clear colour at " << x << ", " << y;
      ASSERT_NEAR(c.r + c.g, 255, 3) << "weights add up to one at " << x << ", " << y;
      if (x >= width / 2 + 1) {
        ASSERT_LE(c.r, 1) << "green cells at " << x << ", " << y;
      }
    }
  EXPECT_GT(d3d8test::rgbOf(ground[size_t(height / 2) * width]).r, 240) << "red along the left edge";
  EXPECT_LT(d3d8test::rgbOf(ground[size_t(height / 2) * width + width / 4]).r, 160) << "fading towards green";

  device->BeginScene();
  shadow.draw(context);
  device->EndScene();
  const std::vector<uint32_t> shaded = readPixels();
  for (size_t i = 0; i < shaded.size(); i += 37) {
    const d3d8test::Rgb before = d3d8test::rgbOf(ground[i]), after = d3d8test::rgbOf(shaded[i]);
    ASSERT_NEAR(after.r + after.g, (before.r + before.g) * 128 / 255, 6) << "pixel " << i;
  }
}

}  // namespace
