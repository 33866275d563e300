// landscape_terrain_test.cpp — the terrain against the recording device: reading the ELD file
// and refusing bad ones, the layer lists (split, weights, placement, texture coordinates,
// normals), the textures and the two-pass draw, and heights that match the drawn ground.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/texture_manager.h"
#include "landscape/terrain.h"
#include "tests/draw_test_support.h"
#include "tests/landscape_test_support.h"
#include "tests/recording_device.h"

using namespace landscape_test;

namespace {

struct TerrainTest : ::testing::Test {
  RecordingDevice device;
  std::unique_ptr<Terrain> terrain = std::make_unique<Terrain>();

  // Converts the built file to bytes and hands the terrain the raw pointer and size; the result is
  // whatever the terrain's load returns.
  bool load(const Eld& eld) { return load(eld.bytes()); }
  bool load(const Bytes& bytes) { return terrain->load(&device, bytes.data(), uint32_t(bytes.size())); }
  // Reads back the vertices the terrain wrote into a layer's recording buffer, so a test checks
  // exactly what would reach the device.
  std::vector<LitVertex> opaque(int layer) { return verticesOf(terrain->layer(layer).opaqueBuffer); }
  std::vector<LitVertex> blend(int layer) { return verticesOf(terrain->layer(layer).blendBuffer); }
  void draw(TextureManager& textures) {
    // A fresh pool only fills the context's pool slot; the trace in the draw test shows the
    // layers' own buffers being bound.
    BufferPool unused;
    terrain->draw(DrawContext{&device, textures, unused, draw_test::openView()});
  }
};

// The grid point a vertex was written from.
struct Corner {
  int col, row;
  bool operator==(const Corner&) const = default;
};
// Row-major linear search with exact float equality on x, y and z; the first matching point wins,
// and {-1, -1} marks a vertex that matches no grid point.
Corner cornerOf(const Eld& eld, const LitVertex& v) {
  for (int row = 0; row < eld.countZ; ++row)
    for (int col = 0; col < eld.countX; ++col) {
      const EldPoint& p = eld.points[size_t(row) * size_t(eld.countX) + size_t(col)];
      if (p.x == v.x && p.y == v.y && p.z == v.z) return {col, row};
    }
  return {-1, -1};
}

// One triangle as the corners it was written from and their alphas.
struct Triangle {
  Corner corners[3];
  uint8_t alpha[3];
  bool operator==(const Triangle&) const = default;
};
// Groups vertices in threes; a trailing one or two vertices are dropped by the i + 2 < size bound.
std::vector<Triangle> trianglesOf(const Eld& eld, const std::vector<LitVertex>& v) {
  std::vector<Triangle> out;
  for (size_t i = 0; i + 2 < v.size(); i += 3)
    out.push_back({{cornerOf(eld, v[i]), cornerOf(eld, v[i + 1]), cornerOf(eld, v[i + 2])},
                   {alphaOf(v[i]), alphaOf(v[i + 1]), alphaOf(v[i + 2])}});
  return out;
}

TEST_F(TerrainTest, AUniformCellGoesToItsLayersOpaqueListOnly) {
  Eld eld(2, 2);
  eld.names = {"a.jpg", "b.jpg", "c.jpg"};
  for (EldPoint& p : eld.points) p.layer = 2;
  ASSERT_TRUE(load(eld)) << terrain->loadError();
  // Four layers for three names: layer 0 is the black base, so name i becomes layer i + 1 and
  // b.jpg lands in layer 2.
  EXPECT_EQ(terrain->layerCount(), 4);
  EXPECT_STREQ(terrain->layer(0).name, "Black.bmp");
  EXPECT_STREQ(terrain->layer(2).name, "b.jpg");
  for (int i = 0; i < 4; ++i) {
    // A 2 × 2 grid is one cell, so its two triangles all go to layer 2's opaque list.
    EXPECT_EQ(terrain->layer(i).opaqueCount, i == 2 ? 2 : 0) << i;
    EXPECT_EQ(terrain->layer(i).blendCount, 0) << i;
  }
  // One buffer, exactly the list's size, write-only in the managed pool.
  EXPECT_EQ(device.traceOf({"CreateVertexBuffer"}), "CreateVertexBuffer(216, 8, 338, 1, #1)\n");
  const std::vector<Triangle> t = trianglesOf(eld, opaque(2));
  const std::vector<Triangle> expected = {{{{0, 0}, {1, 0}, {1, 1}}, {255, 255, 255}},
                                          {{{0, 1}, {0, 0}, {1, 1}}, {255, 255, 255}}};
  EXPECT_EQ(t, expected);
  // Destroying the terrain must release the one buffer it created, which liveObjects confirms.
  terrain.reset();
  EXPECT_EQ(device.liveObjects(), 0);
}

TEST_F(TerrainTest, AMixedEvenCellIsLaidBlackAndBlendedOncePerCornerOfAnotherLayer) {
  Eld eld(2, 2);
  eld.names = {"one.jpg", "two.jpg", "unused.jpg"};
  for (EldPoint& p : eld.points) p.layer = 2;
  eld.at(0, 0).layer = 1;
  ASSERT_TRUE(load(eld));

  // T1 = (0,0) (1,0) (1,1), T2 = (0,1) (0,0) (1,1); both refer to corner (0, 0), layer 1.
  const Corner a{0, 0}, b{1, 0}, c{1, 1}, d{0, 1};
  // Each triangle holds corner a once, so layer 1 gets one copy with 255 at a's position: index 0
  // in T1, index 1 in T2.
  const std::vector<Triangle> layerOne = {{{a, b, c}, {255, 0, 0}}, {{d, a, c}, {0, 255, 0}}};
  // Layer 2 owns b, c and d, so T1 gets one copy for b and one for c, and T2 one for d and one for
  // c, each with 255 only at that corner: four triangles.
  const std::vector<Triangle> layerTwo = {{{a, b, c}, {0, 255, 0}},
                                          {{a, b, c}, {0, 0, 255}},
                                          {{d, a, c}, {255, 0, 0}},
                                          {{d, a, c}, {0, 0, 255}}};
  EXPECT_EQ(trianglesOf(eld, blend(1)), layerOne);
  EXPECT_EQ(trianglesOf(eld, opaque(0)), layerOne) << "the black base carries the reference weights";
  EXPECT_EQ(trianglesOf(eld, blend(2)), layerTwo);
  // Layer 3 (unused.jpg) gets no list because no point refers to it.
  const int opaqueCounts[] = {2, 0, 0, 0}, blendCounts[] = {0, 2, 4, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(terrain->layer(i).opaqueCount, opaqueCounts[i]) << i;
    EXPECT_EQ(terrain->layer(i).blendCount, blendCounts[i]) << i;
  }
  // Colours are white; across every triangle the blend weights sum to 255 at each corner.
  for (const LitVertex& v : blend(2)) EXPECT_EQ(v.diffuse & 0xFFFFFF, 0xFFFFFFu);
  const std::vector<Triangle> all = [&] {
    auto one = trianglesOf(eld, blend(1)), two = trianglesOf(eld, blend(2));
    one.insert(one.end(), two.begin(), two.end());
    return one;
  }();
  // For T1 corner a: 255 from layer 1 plus 0 and 0 from layer 2; corner b: 0 + 255 + 0. Each
  // corner ends at exactly 255.
  for (const Triangle& shape : layerOne) {
    int sums[3] = {0, 0, 0};
    for (const Triangle& t : all)
      if (std::equal(t.corners, t.corners + 3, shape.corners))
        for (int i = 0; i < 3; ++i) sums[i] += t.alpha[i];
    EXPECT_EQ(sums[0], 255);
    EXPECT_EQ(sums[1], 255);
    EXPECT_EQ(sums[2], 255);
  }
}

TEST_F(TerrainTest, CellsSplitLikeACheckerboardAndEveryTriangleFacesUp) {
  Eld eld(4, 3);
  for (int i = 0; i < int(eld.points.size()); ++i) eld.points[size_t(i)].y = float((i * 7) % 5);
  ASSERT_TRUE(load(eld));
  const std::vector<Triangle> t = trianglesOf(eld, opaque(1));
  // A 4 × 3 grid has 3 × 2 cells, two triangles each: 12.
  ASSERT_EQ(t.size(), 12u);
  // Cell (0, 0) is even: split along (0,0)–(1,1). Cell (1, 0) is odd: along (1,1)–(2,0).
  const Triangle even1{{{0, 0}, {1, 0}, {1, 1}}, {255, 255, 255}}, even2{{{0, 1}, {0, 0}, {1, 1}}, {255, 255, 255}};
  const Triangle odd1{{{1, 1}, {1, 0}, {2, 0}}, {255, 255, 255}}, odd2{{{1, 1}, {2, 0}, {2, 1}}, {255, 255, 255}};
  // Triangles are stored cell by cell along a row, so cell (1, 0) starts at t[2] and cell (0, 1)
  // at t[(1 · 3 + 0) · 2] = t[6]; the split alternates with the parity of col + row.
  EXPECT_EQ(t[0], even1);
  EXPECT_EQ(t[1], even2);
  EXPECT_EQ(t[2], odd1);
  EXPECT_EQ(t[3], odd2);
  // Cell (0, 1) is odd again.
  EXPECT_EQ(t[6], (Triangle{{{0, 2}, {0, 1}, {1, 1}}, {255, 255, 255}}));
  // Clockwise seen from above: the face normal (B − A) × (C − A) points up.
  const std::vector<LitVertex> v = opaque(1);
  for (size_t i = 0; i < v.size(); i += 3) {
    const float ax = v[i + 1].x - v[i].x, az = v[i + 1].z - v[i].z;
    const float bx = v[i + 2].x - v[i].x, bz = v[i + 2].z - v[i].z;
    // The xz cross product of the edges; a positive value means the triangle is clockwise seen
    // from above.
    EXPECT_GT(az * bx - ax * bz, 0.0f) << "triangle " << i / 3;
  }
}

TEST_F(TerrainTest, TextureCoordinatesBelongToTheCellAndRepeatEveryThreeCells) {
  Eld eld(5, 7);
  ASSERT_TRUE(load(eld));
  const std::vector<LitVertex> v = opaque(1);
  // Cell (2, 4) is even; its T1 = (2,4) (3,4) (3,5), stored at cell index 4·4 + 2.
  const size_t first = (4 * 4 + 2) * 6;
  EXPECT_FLOAT_EQ(v[first + 0].u, 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(v[first + 0].v, 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(v[first + 2].u, 1.0f / 3.0f) << "corner (3, 5)";
  EXPECT_FLOAT_EQ(v[first + 2].v, 1.0f);
  // Point (3, 3) is shared by cells (2, 2) and (3, 3): tu 0 in one, 1 in the other.
  const size_t cell22 = (2 * 4 + 2) * 6, cell33 = (3 * 4 + 3) * 6;
  EXPECT_EQ(cornerOf(eld, v[cell22 + 2]), (Corner{3, 3}));
  EXPECT_FLOAT_EQ(v[cell22 + 2].u, 0.0f);
  EXPECT_FLOAT_EQ(v[cell22 + 2].v, 1.0f);
  // The same point carries different coordinates in the two cells, so coordinates are written per
  // cell, not per point.
  EXPECT_EQ(cornerOf(eld, v[cell33]), (Corner{3, 3}));
  EXPECT_FLOAT_EQ(v[cell33].u, 1.0f);
  EXPECT_FLOAT_EQ(v[cell33].v, 0.0f);
}

TEST_F(TerrainTest, NormalsFollowTheSurfaceAroundEachPoint) {
  // On a plane every term is parallel: each point, edge and corner included, gets its normal.
  Eld slope(4, 4);
  slope.heights([](float x, float z) { return 0.5f * x - 0.25f * z; });
  ASSERT_TRUE(load(slope));
  // The plane y = 0.5x − 0.25z has normal (−0.5, 1, 0.25), of length √1.3125 ≈ 1.146.
  const float len = std::sqrt(0.25f + 1.0f + 0.0625f);
  for (const LitVertex& v : opaque(1)) {
    EXPECT_NEAR(v.nx, -0.5f / len, 1e-5f);
    EXPECT_NEAR(v.ny, 1.0f / len, 1e-5f);
    EXPECT_NEAR(v.nz, 0.25f / len, 1e-5f);
  }
  // A raised point (1, 1) tilts its neighbours' normals but not the corner (0, 0), whose normal
  // uses only (E − O) × (S − O).
  Eld bump(3, 3);
  bump.at(1, 1).y = 30.0f;
  ASSERT_TRUE(load(bump));
  const D3DVECTOR corner = terrain->grid().normal(0, 0), edge = terrain->grid().normal(1, 0);
  EXPECT_EQ(corner.x, 0.0f);
  EXPECT_EQ(corner.y, 1.0f);
  EXPECT_EQ(corner.z, 0.0f);
  // A rise of 30 over the 50-unit spacing gives a z component of 30 / √(30² + 50²) ≈ 0.514.
  EXPECT_NEAR(edge.z, 30.0f / std::sqrt(30.0f * 30.0f + 50.0f * 50.0f), 1e-5f) << "leans away from the bump, to +z";
}

TEST_F(TerrainTest, LoadsTexturesByLayerNameAndDrawsOpaqueThenBlendLists) {
  RecordingDirect3D d3d(&device);
  TextureManager textures;
  textures.init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
  Eld eld(2, 2);
  // Layer 2's file is absent from the archive and layer 3 has an empty name; neither adds a
  // texture entry, so only two exist.
  eld.names = {"one.tga", "missing.tga", ""};
  for (EldPoint& p : eld.points) p.layer = 2;
  eld.at(0, 0).layer = 1;
  ASSERT_TRUE(load(eld));
  PictureArchive archive(std::vector<std::string>{"Texture\\Terra\\one.tga", "Texture\\Terra\\Black.bmp"});
  terrain->loadTextures(archive.file, nullptr, textures);
  ASSERT_EQ(textures.count(), 2);
  EXPECT_STREQ(textures.entry(0).name, "Black.bmp");
  EXPECT_STREQ(textures.entry(1).name, "one.tga");
  // The group comes back with forward slashes although the archive path used backslashes.
  EXPECT_STREQ(textures.entry(1).group, "Texture/Terra/");
  EXPECT_EQ(terrain->layer(2).texture.index, -1);

  device.clearCalls();
  draw(textures);
  const int black = static_cast<RecordingVertexBuffer*>(terrain->layer(0).opaqueBuffer)->id;
  const int blendOne = static_cast<RecordingVertexBuffer*>(terrain->layer(1).blendBuffer)->id;
  const int blendTwo = static_cast<RecordingVertexBuffer*>(terrain->layer(2).blendBuffer)->id;
  const int blackTexture = static_cast<RecordingTexture*>(textures.entry(0).texture)->id;
  const int oneTexture = static_cast<RecordingTexture*>(textures.entry(1).texture)->id;
  char expected[1024];
  // States and vertex shader are set once; state 27 goes off for the black base, then on for the
  // blend lists of layers 1 and 2 (2 and 4 triangles). Empty lists emit no calls, and layer 2
  // binds no texture.
  std::snprintf(expected, sizeof expected,
                "SetRenderState(27, 1)\nSetRenderState(7, 1)\nSetRenderState(14, 1)\nSetVertexShader(338)\n"
                "SetRenderState(27, 0)\n"
                "SetStreamSource(0, 36, #%d)\nSetTexture(0, #%d)\nDrawPrimitive(4, 0, 2)\n"
                "SetRenderState(27, 1)\n"
                "SetStreamSource(0, 36, #%d)\nSetTexture(0, #%d)\nDrawPrimitive(4, 0, 2)\n"
                "SetStreamSource(0, 36, #%d)\nSetTexture(0, null)\nDrawPrimitive(4, 0, 4)\n",
                black, blackTexture, blendOne, oneTexture, blendTwo);
  EXPECT_EQ(device.trace(), expected);
  textures.releaseAll();
}

TEST_F(TerrainTest, AFileWithoutNamesCoversTheWholeGridInUntexturedBlack) {
  RecordingDirect3D d3d(&device);
  TextureManager textures;
  textures.init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
  Eld eld(4, 4);
  eld.names.clear();
  for (EldPoint& p : eld.points) p.layer = 0;
  ASSERT_TRUE(load(eld));
  EXPECT_EQ(terrain->layerCount(), 1);
  // 4 × 4 points make 9 cells, 18 triangles, all in layer 0's opaque list; with no texture load it
  // draws with a null texture.
  EXPECT_EQ(terrain->layer(0).opaqueCount, 18);
  device.clearCalls();
  draw(textures);
  EXPECT_EQ(device.traceOf({"SetTexture", "DrawPrimitive"}), "SetTexture(0, null)\nDrawPrimitive(4, 0, 18)\n");
}

TEST_F(TerrainTest, AnUnloadedTerrainSetsItsStatesAndDrawsNothing) {
  TextureManager textures;
  draw(textures);
  EXPECT_EQ(device.traceOf({"DrawPrimitive", "SetStreamSource"}), "");
  // Even with nothing loaded the draw still leaves blending and depth writes switched on.
  EXPECT_EQ(device.renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
  EXPECT_EQ(device.renderStates[D3DRS_ZWRITEENABLE], DWORD(TRUE));
  EXPECT_EQ(terrain->heightAt(0, 0), 0.0f);
}

TEST_F(TerrainTest, RefusesFilesThatDoNotFitAndStaysEmpty) {
  // Each case starts from a valid 3 × 3 file with two names and applies one change before
  // serialising.
  const auto edit = [](auto change) {
    Eld e(3, 3);
    e.names = {"a.jpg", "b.jpg"};
    change(e);
    return e.bytes();
  };
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"negative name count", edit([](Eld& e) { e.names.clear(); }) /* patched below */},
      {"fifty names", edit([](Eld& e) { e.names.assign(50, "x.jpg"); })},
      {"a name of 128 characters", edit([](Eld& e) { e.names[1] = std::string(128, 'n'); })},
      {"one column", edit([](Eld& e) { e.countX = 1; e.points.resize(3); })},
      {"zero rows", edit([](Eld& e) { e.countZ = 0; e.points.clear(); })},
      {"more points than the file holds", edit([](Eld& e) { e.countZ = 4; })},
      {"a huge grid", edit([](Eld& e) { e.countX = 0x10000; e.countZ = 0x10000; })},
      {"a layer beyond the names", edit([](Eld& e) { e.at(2, 2).layer = 3; })},
      {"a negative layer", edit([](Eld& e) { e.at(0, 1).layer = -1; })},
      {"zero size", edit([](Eld& e) { e.sizeX = 0; })},
      {"size not a number", edit([](Eld& e) { e.sizeZ = NAN; })},
      {"a point not a number", edit([](Eld& e) { e.at(1, 1).y = INFINITY; })},
      {"a point beyond a million units", edit([](Eld& e) { e.at(1, 1).x = 2e6f; })},
  };
  cases[1].bytes[3] = 0x80;   // name count −2147483648
  // Every refusal must leave an error message, an unloaded terrain and a zero height.
  for (const Case& c : cases) {
    EXPECT_FALSE(load(c.bytes)) << c.what;
    EXPECT_NE(terrain->loadError(), nullptr) << c.what;
    EXPECT_FALSE(terrain->loaded()) << c.what;
    EXPECT_EQ(terrain->heightAt(0, 0), 0.0f) << c.what;
  }
  // Cut anywhere, the file is refused; a good load before is dropped by a bad one.
  const Bytes whole = edit([](Eld&) {});
  // Reloading the whole file first shows that each refusal also drops the earlier good load.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    ASSERT_TRUE(load(whole));
    EXPECT_FALSE(load(Bytes(whole.begin(), whole.begin() + long(cut)))) << cut;
    EXPECT_EQ(terrain->layerCount(), 0);
  }
  // None of the refused loads may leave a device object alive.
  EXPECT_EQ(device.liveObjects(), 0);
}

TEST_F(TerrainTest, ARefusedBufferLeavesTheTerrainEmpty) {
  Eld eld(3, 3);
  eld.at(1, 1).layer = 0;
  device.vertexBufferRefusal = D3DERR_OUTOFVIDEOMEMORY;
  // When the buffer is refused the load fails and clears the grid it had already read.
  EXPECT_FALSE(load(eld));
  EXPECT_FALSE(terrain->loaded());
  EXPECT_TRUE(terrain->grid().empty());
  // A null device is refused as well.
  EXPECT_FALSE(terrain->load(nullptr, eld.bytes().data(), uint32_t(eld.bytes().size())));
  EXPECT_EQ(device.liveObjects(), 0);
}

// ---- heights --------------------------------------------------------------------------------

// Height of the drawn surface under (x, z): the drawn triangle that covers it, interpolated.
bool drawnHeight(const std::vector<LitVertex>& v, float x, float z, float& y) {
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    const LitVertex &a = v[i], &b = v[i + 1], &c = v[i + 2];
    const double area = double(b.x - a.x) * (c.z - a.z) - double(c.x - a.x) * (b.z - a.z);
    const double wb = (double(x - a.x) * (c.z - a.z) - double(c.x - a.x) * (z - a.z)) / area;
    const double wc = (double(b.x - a.x) * (z - a.z) - double(x - a.x) * (b.z - a.z)) / area;
    const double wa = 1.0 - wb - wc;
    if (wa >= -1e-6 && wb >= -1e-6 && wc >= -1e-6) {
      y = float(wa * a.y + wb * b.y + wc * c.y);
      return true;
    }
  }
  // No triangle covers the point, as outside the jittered outline.
  return false;
}

TEST_F(TerrainTest, HeightsOnFlatGroundCarryOneLiftEverywhere) {
  for (float h : {0.0f, 5.0f, -12.5f}) {
    Eld eld(4, 4);
    eld.heights([h](float, float) { return h; });
    ASSERT_TRUE(load(eld));
    for (float x : {-50.0f, -10.0f, 0.0f, 33.3f, 50.0f, 400.0f})
      for (float z : {-60.0f, -50.0f, 0.0f, 49.0f, 50.0f})
        EXPECT_FLOAT_EQ(terrain->heightAt(x, z), h + 0.075f) << h << " at " << x << ", " << z;
  }
}

TEST_F(TerrainTest, HeightsFollowTheDrawnTrianglesOfAJitteredBumpyGrid) {
  // Points stray up to 0.3 of a cell from the nominal grid; heights vary point to point.
  Eld eld(7, 6, 300.0f, 250.0f);
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return float((seed >> 8) & 0xFFFF) / 65535.0f - 0.5f;   // −0.5 … 0.5
  };
  for (EldPoint& p : eld.points) {
    // next() spans −0.5 … 0.5, so points move up to 0.6 · 0.5 · 50 = 15 units, 0.3 of the 50-unit
    // spacing (300 / 6 and 250 / 5).
    p.x += 0.6f * next() * 50.0f;
    p.z += 0.6f * next() * 50.0f;
    p.y = 40.0f * next();
  }
  ASSERT_TRUE(load(eld));
  const std::vector<LitVertex> drawn = opaque(1);
  for (size_t i = 0; i < drawn.size(); i += 3) {   // no folds: every triangle faces up
    const LitVertex &a = drawn[i], &b = drawn[i + 1], &c = drawn[i + 2];
    // The same upward-facing test as the checkerboard test, with the factors written in another
    // order.
    ASSERT_GT((b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z), 0.0f);
  }
  int checked = 0;
  // About 36 × 35 samples; those no drawn triangle covers are skipped, and over 1000 must remain.
  for (float x = -130.0f; x <= 130.0f; x += 7.3f)
    for (float z = -105.0f; z <= 105.0f; z += 6.1f) {
      float y = 0;
      if (!drawnHeight(drawn, x, z, y)) continue;
      EXPECT_NEAR(terrain->heightAt(x, z), y + 0.075f, 1e-3f) << x << ", " << z;
      ++checked;
    }
  EXPECT_GT(checked, 1000);
}

TEST_F(TerrainTest, HeightsAtAndBeyondTheEdgesStayOnTheGround) {
  // A slope: at the +x and −z edges and past them the query answers from the edge cells.
  Eld eld(5, 5);
  eld.heights([](float x, float z) { return 0.5f * x - 0.25f * z; });
  ASSERT_TRUE(load(eld));
  struct Case {
    float x, z, y;
  } cases[] = {
      {50, -50, 37.5f},  {-50, 50, -37.5f}, {50, 50, 12.5f},    {-50, -50, -12.5f},
      {49.9f, -49.9f, 0.5f * 49.9f + 0.25f * 49.9f},
      {80, 0, 25.0f},    {0, -90, 12.5f},   {1e9f, -1e9f, 37.5f}, {-1e9f, 1e9f, -37.5f},
  };
  // Off-grid queries clamp to the edge: (80, 0) reads x = 50, giving 25; (0, −90) reads z = −50,
  // giving 12.5; ±1e9 reaches the corners, ±37.5.
  for (const Case& c : cases) EXPECT_NEAR(terrain->heightAt(c.x, c.z), c.y + 0.075f, 1e-3f) << c.x << ", " << c.z;
  const float nan = terrain->heightAt(NAN, NAN);
  // A NaN query still gives a finite height.
  EXPECT_TRUE(std::isfinite(nan));
}

}  // namespace
