// landscape_river_test.cpp — the river against the recording device: the river file's refusals
// and round trip, the strips sampled from a course (pairs, widths, texture run, the fading end,
// a closed loop, repeated samples), when strips are built, and the draw's states, constants and
// triangle counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "landscape/river.h"
#include "math/frustum.h"
#include "tests/draw_test_support.h"
#include "tests/landscape_test_support.h"

using namespace landscape_test;

namespace {

// One path in the shape the erd helper writes it. The defaults give an open path textured with
// water.tga and repeated every 20 units.
struct ErdPath {
  std::vector<RiverPoint> points;
  std::string texture = "water.tga";
  float textureLength = 20.0f;
  int32_t closed = 0;
  // At −1 the helper writes points.size(); tests set this to write a count that disagrees with the
  // points that follow.
  int32_t pointCountField = -1;   // written instead of points.size() when set
};

// Writes the path count, then for each path: its point count, the texture name, the texture
// length, the closed flag and four floats per point (x, y, z, width).
Bytes erd(const std::vector<ErdPath>& paths, int32_t countField = -1) {   // −1: the real count
  Bytes b;
  put32(b, uint32_t(countField >= 0 ? countField : int32_t(paths.size())));
  for (const ErdPath& p : paths) {
    // The count's high half is filled with 0xBEEF0000. The round-trip test shows the parser
    // accepts it and encodeRiverFile writes it back unchanged.
    put32(b, uint32_t(p.pointCountField >= 0 ? p.pointCountField : int32_t(p.points.size())) | 0xBEEF0000u);
    putString(b, p.texture);
    putFloat(b, p.textureLength);
    put32(b, uint32_t(p.closed));
    for (const RiverPoint& q : p.points) {
      putFloat(b, q.x);
      putFloat(b, q.y);
      putFloat(b, q.z);
      putFloat(b, q.width);
    }
  }
  return b;
}

// One segment from (0, 0, 0) to (10, 0, 0), handles on the line, anchor half-widths 5 and 5.
ErdPath straight(float startWidth = 5, float endWidth = 5) {
  // Four points make one segment: two anchors with handles at the thirds. The handles' width of 99
  // is never expected in a strip, because the strip's widths come from the anchors.
  return {{{0, 0, 0, startWidth}, {10.0f / 3, 0, 0, 99}, {20.0f / 3, 0, 0, 99}, {10, 0, 0, endWidth}}};
}

// The fixture's archive holds the River shader and water.tga, so load finds both the shader and
// the default texture.
struct RiverTest : ::testing::Test {
  RecordingDevice device;
  RecordingDirect3D d3d{&device};
  TextureManager textures;
  BufferPool buffers;
  River river;
  PictureArchive archive = PictureArchive::of({{"shaders\\River.vsh", shaderText("River.vsh")}, {"Texture\\water.tga", tinyTga()}});

  void SetUp() override {
    textures.init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
    buffers.init(&device, nullptr);
  }
  void TearDown() override {   // the pool and the table release nothing by themselves
    textures.releaseAll();
    for (int32_t i = 0; i < buffers.vertexBufferCount(); ++i)
      if (buffers.vertexRecord(i).buffer) buffers.vertexRecord(i).buffer->Release();
  }
  // Creates the shader first, then parses the file, looking up textures in the same archive;
  // returns what river.load returns.
  bool load(const Bytes& file) {
    river.createShader(&device, archive.file, nullptr);
    return river.load(&device, "Data/Road.erd", file.data(), uint32_t(file.size()), archive.file, nullptr, textures);
  }
  // Copies the strip out of its pool record and keeps only two vertices per pair, dropping
  // anything past the used pairs.
  std::vector<LitVertex> strip(int32_t path) {
    const RiverPath& p = river.path(path);
    std::vector<LitVertex> v = verticesOf(buffers.vertexRecord(p.strip).buffer);
    v.resize(size_t(2 * p.pairCount));
    return v;
  }
};

TEST(RiverFile, RefusesWhatDoesNotFitAndWritesWhatItReads) {
  ErdPath longName = straight();
  longName.texture = std::string(56, 'w');   // "Texture\" + 56 characters needs 65 bytes
  ErdPath tooMany = straight();
  tooMany.pointCountField = 151;
  ErdPath nan = straight();
  nan.points[2].y = NAN;
  ErdPath zeroLength = straight();
  zeroLength.textureLength = 0;
  Bytes cut = erd({straight()});
  cut.resize(cut.size() - 1);
  // One path whose bytes stop two characters into its name.
  Bytes unterminated = {1, 0, 0, 0, 4, 0, 0, 0, 'w', 'a'};
  const struct {
    const char* what;
    Bytes bytes;
  } refused[] = {
      {"empty", {}},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"26 paths", erd(std::vector<ErdPath>(26, straight()))},
      {"count beyond the paths", erd({straight()}, 2)},
      {"151 points", erd({tooMany})},
      {"name too long for its path", erd({longName})},
      {"unterminated name", unterminated},
      {"NaN coordinate", erd({nan})},
      {"zero texture length", erd({zeroLength})},
      {"cut inside the points", cut},
  };
  // Each refusal must return an error and also empty the output. The output starts with one
  // element, so anything left over would show.
  for (const auto& c : refused) {
    std::vector<RiverPathData> out(1);
    EXPECT_NE(parseRiverFile(c.bytes.data(), c.bytes.size(), out), nullptr) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }

  // The good file holds an open path, a closed path with anchor widths 3 and 7, and a one-point
  // path with an empty name; the parser accepts all three.
  ErdPath closed = straight(3, 7);
  closed.closed = 1;
  const Bytes good = erd({straight(), closed, {{{1, 2, 3, 4}}, "", 5.0f, 0}});
  std::vector<RiverPathData> paths;
  ASSERT_EQ(parseRiverFile(good.data(), good.size(), paths), nullptr);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_TRUE(paths[1].closed());
  EXPECT_FALSE(paths[0].closed());
  EXPECT_EQ(paths[1].points[3].width, 7.0f);
  EXPECT_EQ(encodeRiverFile(paths), good);   // the ignored half of the count field included
}

// One segment gives 55 pairs. tu is distance over texture length, so the end pair has 10 / 20 =
// 0.5. Pair k has alpha (1 − k/54)·255, truncated.
TEST_F(RiverTest, AStraightOpenSegmentMakesFiftyFivePairsFadingToATransparentEnd) {
  ASSERT_TRUE(load(erd({straight()})));
  // Load leaves the counter at 2; the strips test shows two updates bring it to 0.
  EXPECT_EQ(river.rebuildCounter(), 2);
  river.update(buffers);
  const RiverPath& p = river.path(0);
  ASSERT_EQ(p.pairCount, 55);
  const std::vector<LitVertex> v = strip(0);
  EXPECT_NEAR(v[0].x, 0, 1e-5);
  EXPECT_NEAR(v[0].z, -5, 1e-5);
  EXPECT_NEAR(v[1].z, 5, 1e-5);
  EXPECT_EQ(v[0].v, 1.0f);
  EXPECT_EQ(v[1].v, 0.0f);
  EXPECT_EQ(v[0].u, 0.0f);
  EXPECT_NEAR(v[108].u, 10.0f / 20.0f, 1e-5);
  EXPECT_NEAR(v[108].x, 10, 1e-4);
  for (size_t pair = 0; pair + 1 < 55; ++pair) {
    const uint8_t alpha = uint8_t((1.0f - float(pair) / 54.0f) * 255.0f);
    EXPECT_EQ(alphaOf(v[2 * pair]), alpha) << pair;
    EXPECT_EQ(v[2 * pair].diffuse, v[2 * pair + 1].diffuse) << pair;
  }
  EXPECT_EQ(alphaOf(v[0]), 255);
  // Vertex 106 is pair 53: (1/54)·255 ≈ 4.72, which truncates to 4. The last pair, vertex 108, is
  // white with alpha 0.
  EXPECT_EQ(alphaOf(v[106]), 4);
  EXPECT_EQ(v[108].diffuse, 0x00FFFFFFu);
}

TEST_F(RiverTest, WidthsComeFromTheAnchorsOneStepAheadAndTheStripRunsAlongCurves) {
  // Two segments: widths 2 → 8 → 4; the course bends from +x to +z.
  ErdPath bend{{{0, 1, 0, 2}, {10, 1, 0, 0}, {20, 1, 0, 0}, {30, 1, 0, 8}, {30, 1, 10, 0}, {30, 1, 20, 0}, {30, 1, 30, 4}}};
  ASSERT_TRUE(load(erd({bend})));
  river.update(buffers);
  // Two segments of 54 steps share their joint pair: 2·54 + 1 = 109.
  ASSERT_EQ(river.path(0).pairCount, 2 * 54 + 1);
  const std::vector<LitVertex> v = strip(0);
  auto halfWidth = [&](size_t pair) {
    return std::hypot(v[2 * pair].x - v[2 * pair + 1].x, v[2 * pair].z - v[2 * pair + 1].z) / 2;
  };
  EXPECT_NEAR(halfWidth(0), 2 + 6.0f / 54, 1e-4);   // j = 1 already
  EXPECT_NEAR(halfWidth(53), 8, 1e-4);
  EXPECT_NEAR(halfWidth(54), 8 - 4.0f / 54, 1e-4);   // second segment starts from 8
  EXPECT_NEAR(halfWidth(108), 4, 1e-4);
  // run adds up the distances between pair midpoints. tu × 20 must match it within 0.01, so the
  // texture advances with distance along the curve, not with the curve parameter.
  float run = 0;
  for (size_t pair = 0; pair < 109; ++pair) {
    EXPECT_NEAR(v[2 * pair].y, 1.0f, 1e-5);
    // The pair's midpoint lies on the course, and tu counts the distance walked.
    if (pair > 0) {
      const float mx = (v[2 * pair].x + v[2 * pair + 1].x) / 2, pmx = (v[2 * pair - 2].x + v[2 * pair - 1].x) / 2;
      const float mz = (v[2 * pair].z + v[2 * pair + 1].z) / 2, pmz = (v[2 * pair - 2].z + v[2 * pair - 1].z) / 2;
      run += std::hypot(mx - pmx, mz - pmz);
    }
    EXPECT_NEAR(v[2 * pair].u * 20.0f, run, 1e-2) << pair;
  }
}

// Seven points, closed, so two segments and 109 pairs. The last pair (vertices 216 and 217) must
// sit exactly on the first, and every vertex stays opaque white, with no fade.
TEST_F(RiverTest, AClosedLoopEndsOpaqueOnItsFirstPair) {
  ErdPath loop{{{0, 0, 0, 3}, {10, 0, 0, 0}, {20, 0, 10, 0}, {20, 0, 20, 3},
                {10, 0, 30, 0}, {-10, 0, 20, 0}, {0, 0, 0, 3}}, "water.tga", 20.0f, 1};
  ASSERT_TRUE(load(erd({loop})));
  river.update(buffers);
  const std::vector<LitVertex> v = strip(0);
  ASSERT_EQ(v.size(), 2u * 109);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(v[216 + k].x, v[k].x);
    EXPECT_EQ(v[216 + k].z, v[k].z);
  }
  for (const LitVertex& x : v) EXPECT_EQ(x.diffuse, 0xFFFFFFFFu);
}

TEST_F(RiverTest, RepeatedSamplesKeepTheirHeadingAndShortPathsAreNeitherBuiltNorDrawn) {
  // All four points of the second segment in one place: every step there has no length.
  ErdPath stall{{{0, 0, 0, 2}, {3, 0, 0, 0}, {6, 0, 0, 0}, {9, 0, 0, 2}, {9, 0, 0, 0}, {9, 0, 0, 0}, {9, 0, 0, 2}}};
  // Two- and three-point paths hold no whole four-point segment, so they get no strip.
  ErdPath two{{{0, 0, 0, 1}, {5, 0, 0, 1}}};
  ErdPath three{{{0, 0, 0, 1}, {5, 0, 0, 1}, {9, 0, 0, 1}}};
  ASSERT_TRUE(load(erd({two, stall, three})));
  river.update(buffers);
  EXPECT_EQ(river.path(0).pairCount, 0);
  EXPECT_EQ(river.path(0).strip, -1);
  EXPECT_EQ(river.path(2).pairCount, 0);
  const std::vector<LitVertex> v = strip(1);
  ASSERT_EQ(v.size(), 2u * 109);
  // From pair 54 on, every sample lies at (9, 0, 0). The values must stay finite and keep the
  // first segment's +x heading, so each pair spans z = ±2.
  for (size_t i = 108; i < v.size(); i += 2) {
    ASSERT_TRUE(std::isfinite(v[i].x) && std::isfinite(v[i].z) && std::isfinite(v[i].u)) << i;
    EXPECT_NEAR(v[i].x, 9, 1e-5) << i;   // still across the course as it ran: along −z/+z
    EXPECT_NEAR(std::fabs(v[i].z), 2, 1e-5) << i;
  }

  device.calls.clear();
  river.draw(DrawContext{&device, textures, buffers, draw_test::openView()});
  const auto draws = device.named("DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);   // only the path with whole segments
  // 109 pairs make 218 vertices, and a strip of n vertices has n − 2 = 216 triangles.
  EXPECT_EQ(draws[0].args[2], 2 * 109 - 2);
}

TEST_F(RiverTest, StripsAreBuiltByTheFirstTwoUpdatesOnly) {
  ASSERT_TRUE(load(erd({straight()})));
  river.update(buffers);
  const int32_t record = river.path(0).strip;
  river.update(buffers);
  EXPECT_EQ(river.rebuildCounter(), 0);
  EXPECT_EQ(river.path(0).strip, record);   // the record is made again in place
  const std::vector<LitVertex> second = strip(0);
  device.calls.clear();
  // Once the counter is 0, updates make no device calls and leave the vertices unchanged.
  river.update(buffers);
  river.update(buffers);
  EXPECT_TRUE(device.calls.empty());
  EXPECT_EQ(river.rebuildCounter(), 0);
  const std::vector<LitVertex> after = strip(0);
  EXPECT_EQ(std::memcmp(after.data(), second.data(), after.size() * sizeof(LitVertex)), 0);
}

TEST_F(RiverTest, DrawBlendsEveryStripInFileOrderThroughTheShaderAndRestoresTheState) {
  ErdPath narrow = straight(2, 2);
  narrow.texture = "missing.tga";
  ASSERT_TRUE(load(erd({straight(), narrow})));
  ASSERT_NE(river.shader(), 0u);
  EXPECT_NE(river.path(0).texture.index, -1);
  EXPECT_EQ(river.path(1).texture.index, -1);   // missing: drawn untextured
  river.update(buffers);
  device.calls.clear();
  river.draw(DrawContext{&device, textures, buffers, draw_test::openView()});

  // The exact order is compared: six states are set before the strips and five are set back
  // afterwards.
  EXPECT_EQ(device.traceOf({"SetRenderState"}),
            "SetRenderState(137, 0)\nSetRenderState(14, 0)\nSetRenderState(27, 1)\nSetRenderState(15, 1)\n"
            "SetRenderState(20, 6)\nSetRenderState(24, 0)\n"
            "SetRenderState(15, 0)\nSetRenderState(27, 0)\nSetRenderState(20, 2)\nSetRenderState(137, 1)\n"
            "SetRenderState(14, 1)\n");
  // Compared with float equality, so the draw must write exactly these values.
  const std::vector<float> c20 = {1.0f, -0.5f, 0.041f, -0.001388f}, c22 = {5, 1, 2, 0.75f}, c23 = {0.25f, 0.25f, 7, 0.75f};
  EXPECT_EQ(device.shaderConstants[20], c20);
  EXPECT_EQ(device.shaderConstants[22], c22);
  EXPECT_EQ(device.shaderConstants[23], c23);
  const auto draws = device.named("DrawPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  // The first strip has 55 pairs: 110 vertices, 108 triangles, from vertex 0.
  EXPECT_EQ(draws[0].args, (std::vector<double>{double(D3DPT_TRIANGLESTRIP), 0.0, 108.0}));
  const auto textureCalls = device.named("SetTexture");
  ASSERT_EQ(textureCalls.size(), 2u);
  EXPECT_NE(textureCalls[0].object, nullptr);
  // The path whose texture is missing binds a null texture and is drawn untextured.
  EXPECT_EQ(textureCalls[1].object, nullptr);
  // After the draw, the vertex shader slot holds the lit vertex format, so the river's shader is
  // no longer bound.
  EXPECT_EQ(device.vertexShader, litVertexFormat);
  EXPECT_EQ(device.stageStates[std::make_pair(DWORD(0), DWORD(D3DTSS_ALPHAOP))], DWORD(D3DTOP_MODULATE));
}

// Three segments along +x (0 → 10 → 20 → 30); the view is cut by one plane at a time, the
// others let everything through.
TEST_F(RiverTest, OnlyRunsOfSegmentsInViewAreDrawnFromAnEvenVertex) {
  // Three segments give 3·54 + 1 = 163 pairs. Each segment is 108 triangles, so segment k starts
  // at vertex 108·k.
  ErdPath course{{{0, 0, 0, 2}, {3, 0, 0, 9}, {7, 0, 0, 9}, {10, 0, 0, 2}, {13, 0, 0, 9}, {17, 0, 0, 9},
                  {20, 0, 0, 2}, {23, 0, 0, 9}, {27, 0, 0, 9}, {30, 0, 0, 2}}};
  ASSERT_TRUE(load(erd({course})));
  river.update(buffers);
  ASSERT_EQ(river.path(0).pairCount, 3 * 54 + 1);
  const RiverSegmentBounds& middle = river.path(0).segmentBounds[1];
  EXPECT_NEAR(middle.low.x, 10.0f, 0.3f);
  EXPECT_NEAR(middle.high.x, 20.0f, 0.3f);
  // On a flat course the bounds' height comes only from the waves.
  EXPECT_FLOAT_EQ(middle.high.y, riverWaveReach);   // the waves' reach above the flat course
  EXPECT_FLOAT_EQ(middle.low.y, -riverWaveReach);

  struct Case {
    const char* what;
    FrustumPlane plane;                              // inside where a·x + b·y + c·z + d ≥ 0
    std::vector<std::vector<double>> draws;          // (type, start vertex, triangles)
  };
  const double strip = double(D3DPT_TRIANGLESTRIP);
  // Traced cases: x ≤ 12 keeps segments 0 and 1, giving 216 triangles from vertex 0. x ≥ 22 keeps
  // segment 2 from vertex 216. x ≥ 15 keeps segments 1 and 2, giving 216 triangles from vertex
  // 108. A view that sees only what lies above the waves or beside the course draws nothing.
  const std::vector<Case> cases = {
      {"everything", {0, 0, 0, 1}, {{strip, 0, 324}}},
      {"x <= 12: the first two segments", {-1, 0, 0, 12}, {{strip, 0, 216}}},
      {"x >= 22: the last segment", {1, 0, 0, -22}, {{strip, 216, 108}}},
      {"x >= 15: the last two", {1, 0, 0, -15}, {{strip, 108, 216}}},
      {"y >= 5: above the waves", {0, 1, 0, -5}, {}},
      {"z <= -40: beside the course", {0, 0, -1, -40}, {}},
  };
  for (const Case& c : cases) {
    FrameView view = draw_test::openView();
    // Every plane accepts everything, then only the left plane is replaced, so one cut is tested
    // at a time.
    for (FrustumPlane& p : view.planes) p = {0, 0, 0, 1};
    view.planes[frustumLeft] = c.plane;
    device.calls.clear();
    river.draw(DrawContext{&device, textures, buffers, view});
    std::vector<std::vector<double>> draws;
    for (const auto& call : device.named("DrawPrimitive")) draws.push_back(call.args);
    EXPECT_EQ(draws, c.draws) << c.what;
    // The strip's stream is bound only when some run is visible.
    EXPECT_EQ(device.named("SetStreamSource").size(), c.draws.empty() ? 0u : 1u) << c.what;
  }
}

// With no shader in the archive, load still succeeds but shader() is 0. The draw then draws
// nothing yet leaves Z writes on.
TEST_F(RiverTest, WithoutItsShaderOrItsFileTheRiverSetsItsStatesAndDrawsNothing) {
  PictureArchive noShader({"Texture\\water.tga"});
  river.createShader(&device, noShader.file, nullptr);
  const Bytes file = erd({straight()});
  ASSERT_TRUE(river.load(&device, "Data/Road.erd", file.data(), uint32_t(file.size()), noShader.file, nullptr, textures));
  EXPECT_EQ(river.shader(), 0u);
  river.update(buffers);
  device.calls.clear();
  river.draw(DrawContext{&device, textures, buffers, draw_test::openView()});
  EXPECT_TRUE(device.named("DrawPrimitive").empty());
  EXPECT_EQ(device.renderStates[D3DRS_ZWRITEENABLE], DWORD(TRUE));

  // A river with no file loaded still sets its shader constants while drawing nothing.
  River empty;
  device.calls.clear();
  empty.draw(DrawContext{&device, textures, buffers, draw_test::openView()});
  EXPECT_TRUE(device.named("DrawPrimitive").empty());
  EXPECT_FALSE(device.named("SetVertexShaderConstant").empty());
}

// Saving must reproduce the loaded bytes exactly, including the count's high half. A path in a
// missing folder makes save return false.
TEST_F(RiverTest, SaveWritesTheFileItLoaded) {
  ErdPath closed = straight(3, 7);
  closed.closed = 1;
  const Bytes file = erd({straight(), closed});
  ASSERT_TRUE(load(file));
  const std::string path = ::testing::TempDir() + "river_save.erd";
  ASSERT_TRUE(river.save(path.c_str()));
  std::ifstream in(path, std::ios::binary);
  const Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, file);
  std::remove(path.c_str());
  EXPECT_FALSE(river.save("/nonexistent-folder/river.erd"));
}

}  // namespace
