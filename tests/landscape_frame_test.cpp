// landscape_frame_test.cpp — one frame of the sky box, the terrain and the shadow map, as the
// frame pass draws them, allocates nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "landscape/sky_box.h"
#include "landscape/terrain.h"
#include "landscape/terrain_shadow_map.h"
#include "tests/counting_allocator.h"
#include "tests/draw_test_support.h"
#include "tests/landscape_test_support.h"
#include "tests/recording_device.h"

using namespace landscape_test;

namespace {

// Records nothing while drawing (recording allocates); everything else as the recording device.
struct QuietDevice : RecordingDevice {
  // While quiet is set, each overridden call returns D3D_OK without reaching the recording device.
  // Drawing then stores no call records, so the allocation counter sees only what the landscape
  // code allocates.
  bool quiet = false;
  // Counts every DrawPrimitive whether quiet or not, so the test can show the quiet frames really
  // drew.
  long draws = 0;
  HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
    return quiet ? D3D_OK : RecordingDevice::SetRenderState(s, v);
  }
  HRESULT SetVertexShader(DWORD h) override { return quiet ? D3D_OK : RecordingDevice::SetVertexShader(h); }
  HRESULT SetStreamSource(UINT s, IDirect3DVertexBuffer8* b, UINT stride) override {
    return quiet ? D3D_OK : RecordingDevice::SetStreamSource(s, b, stride);
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* t) override {
    return quiet ? D3D_OK : RecordingDevice::SetTexture(stage, t);
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) override {
    return quiet ? D3D_OK : RecordingDevice::SetTransform(s, m);
  }
  // While quiet, this hands back an identity matrix without a recorded call, so a draw that reads
  // a transform still gets a usable matrix.
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) override {
    if (!quiet) return RecordingDevice::GetTransform(s, m);
    *m = D3DMATRIX{};
    m->_11 = m->_22 = m->_33 = m->_44 = 1;
    return D3D_OK;
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, UINT start, UINT count) override {
    ++draws;
    return quiet ? D3D_OK : RecordingDevice::DrawPrimitive(t, start, count);
  }
};

TEST(LandscapeFrameTest, DrawingAFrameAllocatesNothing) {
  QuietDevice device;
  RecordingDirect3D d3d(&device);
  auto textures = std::make_unique<TextureManager>();
  auto buffers = std::make_unique<BufferPool>();
  textures->init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
  buffers->init(&device, nullptr);

  // A 12 × 12 grid over 500 × 500. The layer 1 + (i·7/5) % 2 mixes the two textures unevenly: i =
  // 0 → 1, i = 1 → 2, i = 2 → 1, i = 3 → 1, i = 4 → 2. Both layers therefore appear and meet
  // inside cells.
  Eld eld(12, 12, 500.0f, 500.0f);
  eld.names = {"a.tga", "b.tga"};
  for (size_t i = 0; i < eld.points.size(); ++i) eld.points[i].layer = int32_t(1 + (i * 7 / 5) % 2);
  const Bytes land = eld.bytes();
  Terrain terrain;
  ASSERT_TRUE(terrain.load(&device, land.data(), uint32_t(land.size())));
  PictureArchive archive(std::vector<std::string>{"Texture/Terra/a.tga", "Texture/Terra/b.tga"});
  terrain.loadTextures(archive.file, nullptr, *textures);
  SkyBox sky;
  ASSERT_TRUE(sky.buildGeometry(*buffers));
  const Bytes faces = esb({{"f0", "f1", "f2", "f3", "f4", "f5"}});
  ASSERT_TRUE(sky.read(faces.data(), uint32_t(faces.size())));
  TerrainShadowMap shadow;
  shadow.build(terrain, *buffers);
  const FrameView view = draw_test::openView();
  const DrawContext context{&device, *textures, *buffers, view};

  // Loading and building happen before quiet is set and before the count is read, so their
  // one-time allocations are not counted.
  device.quiet = true;
  const long before = allocationCount();
  // A zero count would mean the counter is not hooked in, and the equality after the frames would
  // then prove nothing.
  ASSERT_GT(before, 0) << "the counter sees this program's allocations";
  // Three frames, so an allocation on any frame, not only the first, changes the count.
  for (int frame = 0; frame < 3; ++frame) {
    sky.draw(context, 0);
    terrain.draw(context);
    shadow.draw(context);
  }
  EXPECT_EQ(allocationCount(), before);
  device.quiet = false;
  // A lower bound of 27 draws, counted as six sky draws, two terrain draws and one shadow draw per
  // frame.
  EXPECT_GE(device.draws, 3 * (6 + 2 + 1));

  // The test releases the textures and every non-null vertex buffer itself before the device goes
  // away.
  textures->releaseAll();
  for (int32_t i = 0; i < buffers->vertexBufferCount(); ++i)
    if (buffers->vertexRecord(i).buffer) buffers->vertexRecord(i).buffer->Release();
}

}  // namespace
