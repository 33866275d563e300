// landscape_grass_test.cpp — the grass against the recording device: the grass file's refusals,
// tufts per patch with and without the option, regions left empty, the tuft's shape in its
// buffer, the culling box that covers the blades, the shader's constants and wave phases, and
// the states the draw leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets/texture_manager.h"
#include "math/matrices.h"
#include "math/frustum.h"
#include "math/random_numbers.h"
#include "landscape/grass.h"
#include "landscape/terrain.h"
#include "tests/draw_test_support.h"
#include "tests/landscape_test_support.h"

using namespace landscape_test;

namespace {

Bytes egr(const std::vector<GrassPatch>& patches, int32_t countField = -1) {
  Bytes b;
  put32(b, uint32_t(countField >= 0 ? countField : int32_t(patches.size())));
  for (const GrassPatch& p : patches) {
    putFloat(b, p.x);
    putFloat(b, p.y);
    putFloat(b, p.z);
    put32(b, uint32_t(p.tuftCount));
  }
  return b;
}

std::vector<GrassVertex> grassVertices(IDirect3DVertexBuffer8* buffer) {
  const auto* b = static_cast<RecordingVertexBuffer*>(buffer);
  std::vector<GrassVertex> v(b->bytes.size() / sizeof(GrassVertex));
  std::memcpy(v.data(), b->bytes.data(), v.size() * sizeof(GrassVertex));
  return v;
}

// A view whose planes accept everything (tests replace one).
FrameView openFrustum() {
  FrameView view = draw_test::openView();
  for (FrustumPlane& p : view.planes) p = {0, 0, 0, 1};
  return view;
}

struct GrassTest : ::testing::Test {
  RecordingDevice device;
  RecordingDirect3D d3d{&device};
  TextureManager textures;
  Terrain terrain;
  Grass grass;
  BufferPool pool;
  RandomNumbers random;
  PictureArchive archive = PictureArchive::of({{"shaders\\grass.vsh", shaderText("grass.vsh")}});

  void SetUp() override {
    textures.init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
    // 1000 × 1000, flat at height 10; cells of 125, so tufts fall within 93.75 of their patch.
    const Bytes land = Eld(9, 9, 1000, 1000).heights([](float, float) { return 10.0f; }).bytes();
    ASSERT_TRUE(terrain.load(&device, land.data(), uint32_t(land.size())));
    random.seedRandom(7);
  }
  void draw(const FrameView& view, double seconds = 0.0) {
    grass.draw(DrawContext{&device, textures, pool, view}, TextureSlot{}, seconds);
  }
  void build(const std::vector<GrassPatch>& patches, bool more = true) {
    const Bytes file = egr(patches);
    ASSERT_TRUE(grass.load(file.data(), uint32_t(file.size())));
    grass.build(&device, archive.file, nullptr, terrain, more, random);
  }
};

TEST(GrassFile, RefusesWhatDoesNotFit) {
  Bytes cut = egr({{1, 2, 3, 10}});
  cut.pop_back();
  const struct {
    const char* what;
    Bytes bytes;
  } refused[] = {
      {"empty", {}},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"151 patches", egr(std::vector<GrassPatch>(151, GrassPatch{0, 0, 0, 1}))},
      {"count beyond the patches", egr({{1, 2, 3, 10}}, 2)},
      {"cut short", cut},
      {"NaN position", egr({{NAN, 0, 0, 10}})},
      {"negative tufts", egr({{0, 0, 0, -1}})},
      {"257 tufts", egr({{0, 0, 0, 257}})},
  };
  for (const auto& c : refused) {
    std::vector<GrassPatch> out(1);
    EXPECT_NE(parseGrassFile(c.bytes.data(), c.bytes.size(), out), nullptr) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
  const std::vector<GrassPatch> patches = {{1, 2, 3, 10}, {-4, 5, -6, 256}};
  std::vector<GrassPatch> out;
  const Bytes good = egr(patches);
  ASSERT_EQ(parseGrassFile(good.data(), good.size(), out), nullptr);
  EXPECT_EQ(encodeGrassFile(out), good);
}

TEST_F(GrassTest, TenListedTuftsMakeElevenWithTheOptionAndSevenWithout) {
  build({{-375, 0, -375, 10}}, true);
  EXPECT_EQ(grass.tuftCount(), 11);
  Grass fewer;
  const Bytes file = egr({{-375, 0, -375, 10}});
  ASSERT_TRUE(fewer.load(file.data(), uint32_t(file.size())));
  fewer.build(&device, archive.file, nullptr, terrain, false, random);
  EXPECT_EQ(fewer.tuftCount(), 7);
}

TEST_F(GrassTest, TuftsStandOnTheGroundInTheirRegionAndEmptyRegionsGetNoBuffer) {
  build({{-375, 0, -375, 20}});
  const auto& regions = grass.regions();
  ASSERT_EQ(regions.size(), 16u);
  EXPECT_EQ(regions[0].x0, -500.0f);
  EXPECT_EQ(regions[1].z0, -250.0f);   // inner loop along z
  EXPECT_EQ(regions[4].x0, -250.0f);
  ASSERT_EQ(regions[0].tufts.size(), 22u);
  for (const D3DXVECTOR3& t : regions[0].tufts) {
    EXPECT_NEAR(t.y, 10.0f + groundLift, 1e-4);
    EXPECT_LE(std::hypot(t.x + 375, t.z + 375), 93.75f + 1e-3f);
  }
  EXPECT_NEAR(regions[0].yMax, 10.075f, 1e-4);
  EXPECT_EQ(regions[0].yMin, 0.0f);
  for (size_t i = 1; i < regions.size(); ++i) EXPECT_EQ(regions[i].buffer, nullptr) << i;

  FrameView view = openFrustum();
  device.calls.clear();
  draw(view);
  const auto draws = device.named("DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args, (std::vector<double>{double(D3DPT_TRIANGLELIST), 0.0, 88.0}));
}

TEST_F(GrassTest, EachTuftIsTwoCrossedUprightQuadsOfOneRandomSize) {
  build({{-375, 0, -375, 30}});
  const GrassRegion& region = grass.regions()[0];
  const std::vector<GrassVertex> v = grassVertices(region.buffer);
  ASSERT_EQ(v.size(), region.tufts.size() * 12);
  for (size_t k = 0; k < region.tufts.size(); ++k) {
    const D3DXVECTOR3& base = region.tufts[k];
    const GrassVertex* q0 = &v[12 * k];
    const GrassVertex* q1 = q0 + 6;
    const float s = (q0[1].x - q0[0].x) / 60.0f;
    EXPECT_GE(s, 1.75f - 1e-4f);
    EXPECT_LE(s, 2.25f + 1e-4f);
    for (int n = 0; n < 6; ++n) {
      const GrassVertex& t = grassTemplate[n];
      // Stored four times the world: quad 0 along x, quad 1 along z, 2.25 s up per template unit.
      EXPECT_NEAR(q0[n].x, base.x * 4 + t.x * s, 1e-2) << k;
      EXPECT_NEAR(q0[n].z, base.z * 4, 1e-2) << k;
      EXPECT_NEAR(q0[n].y, base.y * 4 + t.y * 2.25f * s, 1e-2) << k;
      EXPECT_NEAR(q1[n].x, base.x * 4, 1e-2) << k;
      EXPECT_NEAR(std::fabs(q1[n].z - base.z * 4), std::fabs(t.x) * s, 1e-2) << k;
      EXPECT_EQ(q0[n].u, t.u);
      EXPECT_EQ(q1[n].v, t.v);
    }
    // In the world: 15 s wide and 16.875 s high (30 × 33.75 at s = 2).
    EXPECT_NEAR((q0[2].y - q0[0].y) * 0.25f, 16.875f * s, 1e-3);
  }
}

// The grown box: a view that sees only the blades (above the tufts' feet) still draws them.
TEST_F(GrassTest, RegionsAreCulledByABoxThatCoversTheBladesAndTheirSway) {
  build({{-375, 0, -375, 10}});
  FrameView view = openFrustum();
  const struct {
    float above;   // the view keeps y ≥ this
    size_t draws;
  } cases[] = {{5, 1}, {10.075f + 30, 1}, {10.075f + 60, 0}};
  for (const auto& c : cases) {
    view.planes[frustumBottom] = {0, 1, 0, -c.above};
    device.calls.clear();
    draw(view);
    EXPECT_EQ(device.named("DrawPrimitive").size(), c.draws) << c.above;
  }
  // Beside the region by less than a tuft's half-width: a tuft at its edge would reach into view.
  view = openFrustum();
  view.planes[frustumLeft] = {1, 0, 0, -(-250.0f + 10.0f)};   // x ≥ −240, the region ends at −250
  device.calls.clear();
  draw(view);
  EXPECT_EQ(device.named("DrawPrimitive").size(), 1u);
}

// The regions in view are drawn nearest first, wherever the eye stands, so the depth test rejects
// the tufts hidden behind nearer ones.
TEST_F(GrassTest, RegionsAreDrawnNearestFirst) {
  // Patches in three regions along the diagonal: (−375, −375), (−125, −125) and (375, 375).
  build({{-375, 0, -375, 10}, {-125, 0, -125, 10}, {375, 0, 375, 10}});
  const auto& regions = grass.regions();
  auto regionOf = [&](const void* buffer) {
    for (size_t i = 0; i < regions.size(); ++i)
      if (regions[i].buffer == buffer) return int(i);
    return -1;
  };
  struct Case {
    D3DXVECTOR3 eye;
    std::vector<int> order;   // regions by index (x outer, z inner)
  };
  for (const Case& c : {Case{{-500, 50, -500}, {0, 5, 15}}, Case{{500, 50, 500}, {15, 5, 0}}, Case{{-100, 50, -100}, {5, 0, 15}}}) {
    FrameView view = openFrustum();
    view.eye = c.eye;
    device.calls.clear();
    draw(view);
    std::vector<int> order;
    for (const auto& call : device.named("SetStreamSource")) order.push_back(regionOf(call.object));
    EXPECT_EQ(order, c.order) << c.eye.x;
  }
}

TEST_F(GrassTest, DrawSetsTheShaderConstantsWithWavePhasesReducedByTheirPeriods) {
  build({{-375, 0, -375, 10}});
  D3DXMATRIX moved = identityMatrix(), projection = identityMatrix();
  moved._41 = 3;
  projection._11 = 2;
  FrameView view = makeFrameView(moved, projection);

  const double seconds = 1.0e6 + 0.5;   // about eleven days of running
  draw(view, seconds);
  const double rates[4] = {0.105, 0.21, 0.245, 0.35};
  for (int k = 0; k < 4; ++k) {
    const float phase = device.shaderConstants[9][size_t(k)];
    EXPECT_GE(phase, 0.0f);
    EXPECT_LT(phase, 1.0f);
    EXPECT_NEAR(phase, std::fmod(rates[k] * seconds, 1.0), 1e-6) << k;
  }
  const std::vector<float> c0 = {0, 0.5f, 1, 2}, c11 = {4, 4, 0, 2.5f}, c19 = {0.6f, 0.7f, 0.2f, 0};
  EXPECT_EQ(device.shaderConstants[0], c0);
  EXPECT_EQ(device.shaderConstants[11], c11);
  EXPECT_EQ(device.shaderConstants[19], c19);
  // c4 … c7: rows of the transpose of scale(0.25) × view × projection.
  EXPECT_EQ(device.shaderConstants[4], (std::vector<float>{0.5f, 0, 0, 6}));
  EXPECT_EQ(device.shaderConstants[5], (std::vector<float>{0, 0.25f, 0, 0}));
  EXPECT_EQ(device.shaderConstants[7], (std::vector<float>{0, 0, 0, 1}));

  EXPECT_EQ(device.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
  EXPECT_EQ(device.renderStates[D3DRS_ALPHATESTENABLE], DWORD(FALSE));
  EXPECT_EQ(device.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
  EXPECT_EQ(device.renderStates[D3DRS_ALPHAREF], 100u);
  EXPECT_EQ(device.renderStates[D3DRS_LIGHTING], DWORD(FALSE));
}

TEST_F(GrassTest, WithoutTheShaderOrTheTerrainNothingIsDrawn) {
  PictureArchive noShader({"Texture\\other.tga"});
  const Bytes file = egr({{-375, 0, -375, 10}});
  ASSERT_TRUE(grass.load(file.data(), uint32_t(file.size())));
  grass.build(&device, noShader.file, nullptr, terrain, true, random);
  EXPECT_EQ(grass.shader(), 0u);
  FrameView view = openFrustum();
  device.calls.clear();
  draw(view);
  EXPECT_TRUE(device.named("DrawPrimitive").empty());
  EXPECT_EQ(device.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));

  Terrain none;
  Grass bare;
  ASSERT_TRUE(bare.load(file.data(), uint32_t(file.size())));
  bare.build(&device, archive.file, nullptr, none, true, random);
  EXPECT_EQ(bare.regions().size(), 16u);
  EXPECT_EQ(bare.tuftCount(), 0);
  EXPECT_NE(bare.shader(), 0u);
}

TEST_F(GrassTest, ARegionWhoseBufferIsRefusedIsLeftOut) {
  device.vertexBufferRefusal = D3DERR_OUTOFVIDEOMEMORY;
  build({{-375, 0, -375, 10}});
  EXPECT_EQ(grass.regions()[0].buffer, nullptr);
  FrameView view = openFrustum();
  device.calls.clear();
  draw(view);
  EXPECT_TRUE(device.named("DrawPrimitive").empty());
}

}  // namespace
