// landscape_sun_test.cpp — the sun against the recording device: the visibility cone about the
// view axis, the corona's place, size and colour, its square shape on any viewport, and a sun
// without a quad.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assets/texture_manager.h"
#include "math/angles.h"
#include "math/frame_view.h"
#include "math/vectors.h"
#include "math/matrices.h"
#include "landscape/sun.h"
#include "tests/landscape_test_support.h"

using namespace landscape_test;

namespace {

// The scene's projection: 54° across, 44° up and down, w = view z + 1.
D3DXMATRIX sceneProjection() {
  D3DXMATRIX p{};
  p._11 = 1.962611f;
  p._22 = 2.475087f;
  p._33 = 1.000167f;
  p._34 = 1.0f;
  p._43 = -0.050008f;
  p._44 = 1.0f;
  return p;
}

struct SunTest : ::testing::Test {
  RecordingDevice device;
  RecordingDirect3D d3d{&device};
  TextureManager textures;
  Sun sun;
  BufferPool pool;
  PictureArchive archive = PictureArchive::of({{"Texture\\corona.tga", tinyTga(255, 255, 255)}});

  void SetUp() override {
    textures.init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
    sun.createQuad(&device);
    sun.load(archive.file, nullptr, textures);
    sun.azimuth = 225;
    sun.elevation = 20;
    sun.distance = 100;
  }
  void TearDown() override { textures.releaseAll(); }

  // The eye at `eye`, looking `pitch` degrees above the sun's direction (in the vertical plane
  // through it), then draws the sun.
  void lookAndDraw(float pitch, D3DXVECTOR3 eye = {0, 0, 0}, float brightness = 1.0f) {
    const D3DXVECTOR3 dir = directionOfAngles(225.0f, 20.0f + pitch);
    D3DXMATRIX view;
    lookAtMatrix(eye, vecAdd(eye, dir), {0, 1, 0}, view);
    device.calls.clear();
    sun.draw(DrawContext{&device, textures, pool, makeFrameView(view, sceneProjection())}, brightness);
  }
  std::vector<ScreenVertex> quad() {
    const auto* b = static_cast<RecordingVertexBuffer*>(sun.quad());
    std::vector<ScreenVertex> v(4);
    std::memcpy(v.data(), b->bytes.data(), sizeof(ScreenVertex) * 4);
    return v;
  }
};

TEST_F(SunTest, TheSunIsSeenWithinThirtyTwoDegreesOfTheViewAxis) {
  const struct {
    float pitch;   // view above the sun's direction, degrees
    uint8_t visible;
    float size;
  } cases[] = {{0, 1, 1.1f}, {-11, 1, 0.725f}, {-30, 1, 0.35f}, {30, 1, 0.35f}, {-33, 0, 0}, {33, 0, 0}, {180, 0, 0}};
  for (const auto& c : cases) {
    lookAndDraw(c.pitch);
    EXPECT_EQ(sun.visible, c.visible) << c.pitch;
    EXPECT_EQ(device.named("DrawPrimitive").size(), size_t(c.visible)) << c.pitch;
    if (c.visible) {
      EXPECT_NEAR(sun.offAxis, std::fabs(c.pitch), 1e-2) << c.pitch;
      EXPECT_NEAR(sun.size, c.size, 1e-3) << c.pitch;
    }
  }
  // Looking 30° below the sun: it is above the frame (22° up), yet seen; the corona lies
  // beyond the top edge.
  lookAndDraw(-30);
  EXPECT_LT(sun.screenY + sun.size * 0.5f, 0.0f);
  EXPECT_NEAR(sun.screenX, 0.5f, 1e-4);
}

TEST_F(SunTest, StraightAheadTheCoronaIsCentredSquareAndTintedByBrightness) {
  lookAndDraw(0, {0, 0, 0}, 0.5f);
  EXPECT_EQ(sun.colour(0.5f), 0xFF735A1Bu);
  EXPECT_EQ(sun.colour(1.0f), 0xFFE6B437u);
  EXPECT_EQ(sun.colour(2.0f), 0xFFFFFF6Eu);   // kept within 8 bits, not wrapped
  const std::vector<ScreenVertex> v = quad();
  // Bottom-left, top-left, bottom-right, top-right; 1.1 of 600 high, as wide on the 800 × 600 viewport.
  EXPECT_NEAR(v[0].x, 400 - 330, 0.05);
  EXPECT_NEAR(v[0].y, 300 + 330, 0.05);
  EXPECT_NEAR(v[3].x, 400 + 330, 0.05);
  EXPECT_NEAR(v[3].y, 300 - 330, 0.05);
  EXPECT_EQ(v[1].u, 0.0f);
  EXPECT_EQ(v[1].v, 0.0f);
  EXPECT_EQ(v[2].u, 1.0f);
  EXPECT_EQ(v[2].v, 1.0f);
  for (const ScreenVertex& x : v) {
    EXPECT_EQ(x.diffuse, 0xFF735A1Bu);
    EXPECT_EQ(x.z, 1.0f);   // on the far limit, behind all that the ground covers
    EXPECT_EQ(x.rhw, 0.5f);
  }
  EXPECT_EQ(device.traceOf({"SetVertexShader", "DrawPrimitive"}), "SetVertexShader(324)\nDrawPrimitive(5, 0, 2)\n");
  EXPECT_FALSE(device.named("SetTexture").empty());
  EXPECT_TRUE(device.named("SetRenderState").empty());   // the caller's states stay

  // A wide screen keeps the corona square in pixels.
  device.viewport = {0, 0, 1280, 720, 0, 1};
  lookAndDraw(10);
  const std::vector<ScreenVertex> w = quad();
  EXPECT_NEAR(w[3].x - w[0].x, w[0].y - w[3].y, 0.05);
}

TEST_F(SunTest, MovingTheEyeWithoutTurningLeavesTheCoronaWhereItIs) {
  lookAndDraw(12);
  const std::vector<ScreenVertex> here = quad();
  lookAndDraw(12, {500, 80, -300});
  const std::vector<ScreenVertex> there = quad();
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(there[size_t(i)].x, here[size_t(i)].x, 1e-2);
    EXPECT_NEAR(there[size_t(i)].y, here[size_t(i)].y, 1e-2);
  }
}

TEST_F(SunTest, WithoutItsQuadTheSunStillSaysWhetherItIsSeen) {
  RecordingDevice refusing;
  refusing.vertexBufferRefusal = D3DERR_OUTOFVIDEOMEMORY;
  Sun bare;
  bare.createQuad(&refusing);
  EXPECT_EQ(bare.quad(), nullptr);
  bare.load(archive.file, nullptr, textures);
  bare.azimuth = 225;
  bare.elevation = 20;
  bare.distance = 100;
  const D3DXVECTOR3 dir = directionOfAngles(225.0f, 20.0f);
  D3DXMATRIX view;
  lookAtMatrix({0, 0, 0}, dir, {0, 1, 0}, view);
  bare.draw(DrawContext{&refusing, textures, pool, makeFrameView(view, sceneProjection())}, 1.0f);
  EXPECT_EQ(bare.visible, 1);
  EXPECT_TRUE(refusing.named("DrawPrimitive").empty());

  // A sun with no distance has no direction: never seen.
  sun.distance = 0;
  lookAndDraw(0);
  EXPECT_EQ(sun.visible, 0);
}

}  // namespace
