// media_water_test.cpp — the river, grass and picture content against the world plan: the water
// lies on the carved bed (visible over the middle of every stretch, its wide strip's edges under
// the banks), the brook steps down its hill in pools and falls, the grass grows only on meadow,
// and the pictures with alpha have what the scene needs (seamless water along the flow, grass
// colour padded under clear texels and the tufts' feet fading into the ground, a corona and a
// smoke puff that fade out before their edges).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/buffer_pool.h"
#include "landscape/river.h"
#include "media/generator/grass_patches.h"
#include "media/generator/grass_tuft.h"
#include "media/generator/river_courses.h"
#include "media/generator/smoke_puff.h"
#include "media/generator/sun_corona.h"
#include "media/generator/tga_writer.h"
#include "media/generator/water_pictures.h"
#include "media/generator/world_plan.h"
#include "tests/landscape_test_support.h"

using namespace world;

namespace {

bool onTerrain(float x, float z) { return std::fabs(x) < kHalfExtent - 1 && std::fabs(z) < kHalfExtent - 1; }

// The strips exactly as the river builds them from the file.
struct BuiltRiver {
  RecordingDevice device;
  RecordingDirect3D d3d{&device};
  TextureManager textures;
  BufferPool buffers;
  River river;
  std::vector<std::vector<LitVertex>> strips;

  explicit BuiltRiver(const std::vector<uint8_t>& file) {
    textures.init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
    buffers.init(&device, nullptr);
    MemoryFile none;
    EXPECT_TRUE(river.load(&device, "Data/Road.erd", file.data(), uint32_t(file.size()), none, nullptr, textures))
        << river.loadError();
    river.update(buffers);
    for (int32_t i = 0; i < river.pathCount(); ++i) {
      std::vector<LitVertex> v = landscape_test::verticesOf(buffers.vertexRecord(river.path(i).strip).buffer);
      v.resize(size_t(2 * river.path(i).pairCount));
      strips.push_back(v);
    }
  }
  ~BuiltRiver() {
    for (int32_t i = 0; i < buffers.vertexBufferCount(); ++i)
      if (buffers.vertexRecord(i).buffer) buffers.vertexRecord(i).buffer->Release();
  }
};

TEST(RiverContent, FourStripsLieOnTheCarvedBedWithTheWideEdgesUnderTheBanks) {
  const WorldPlan& plan = WorldPlan::valley();
  const std::vector<RiverPathData> paths = riverPaths(plan);
  ASSERT_EQ(paths.size(), 4u);
  BuiltRiver built(encodeRoadFile(plan));
  ASSERT_EQ(built.river.pathCount(), 4);
  for (int course = 0; course < 2; ++course) {
    const RiverPathData &wide = paths[size_t(2 * course)], &narrow = paths[size_t(2 * course + 1)];
    EXPECT_STREQ(wide.texture, "water.tga");
    EXPECT_STREQ(narrow.texture, "water3.tga");
    EXPECT_EQ(wide.pointCount, narrow.pointCount);
    EXPECT_EQ((wide.pointCount - 1) % 3, 0);
    EXPECT_FALSE(wide.closed());
    for (int k = 0; k < wide.pointCount; k += 3) {
      EXPECT_EQ(wide.points[k].y, narrow.points[k].y);
      EXPECT_LT(narrow.points[k].width, wide.points[k].width) << "anchor " << k;
    }
    const std::vector<LitVertex>& strip = built.strips[size_t(2 * course)];
    const size_t pairs = strip.size() / 2, fading = pairs - 55;   // the open end's last segment fades out
    int checked = 0, buried = 0;
    for (size_t p = 0; p < pairs; ++p) {
      const LitVertex &a = strip[2 * p], &b = strip[2 * p + 1];
      const float cx = (a.x + b.x) / 2, cz = (a.z + b.z) / 2;
      if (!onTerrain(cx, cz)) continue;
      // Still water sinks by up to half a unit: the middle shows even then.
      EXPECT_LT(plan.meshHeightAt(cx, cz), a.y - 0.5f) << plan.rivers()[size_t(course)].name << " pair " << p;
      // Near the middle of the course, the plan's own water agrees with the strip's height.
      RiverCourse::Nearest n = plan.rivers()[size_t(course)].nearest(cx, cz);
      EXPECT_LT(n.distance, n.width * 0.5f) << "pair " << p << " strays from the course";
      if (p >= fading) continue;
      // The wide strip's edges lie under the ground, even with the waves up, or (where the brook
      // comes in) under the other course's water.
      const RiverCourse& other = plan.rivers()[size_t(1 - course)];
      for (const LitVertex* e : {&a, &b})
        if (onTerrain(e->x, e->z)) {
          const RiverCourse::Nearest o = other.nearest(e->x, e->z);
          const bool underOther = o.distance < o.width * 0.5f && o.level >= e->y;
          const bool hidden = plan.meshHeightAt(e->x, e->z) > e->y + 0.5f || underOther;
          buried += hidden;
          ++checked;
          EXPECT_TRUE(hidden) << plan.rivers()[size_t(course)].name << " pair " << p << " edge at (" << e->x << ", " << e->z
                              << ") shows at " << e->y << " over ground at " << plan.meshHeightAt(e->x, e->z);
        }
    }
    EXPECT_GT(checked, int(pairs));
    EXPECT_EQ(buried, checked) << plan.rivers()[size_t(course)].name;
  }
}

TEST(RiverContent, TheBrookComesDownTheHillInPoolsAndFalls) {
  const WorldPlan& plan = WorldPlan::valley();
  EXPECT_TRUE(plan.rivers()[0].falls().empty()) << "the main river flows";
  const RiverCourse& brook = plan.rivers()[1];
  ASSERT_GE(brook.falls().size(), 4u);
  // The brook's strip as the river draws it: every stretch between falls slopes gently, and each
  // fall (a run of steep steps) drops about half a metre, no more.
  BuiltRiver built(encodeRoadFile(plan));
  const std::vector<LitVertex>& strip = built.strips[2];
  const size_t pairs = strip.size() / 2;
  int falls = 0;
  float dropping = 0, steepestPool = 0;
  for (size_t p = 1; p < pairs; ++p) {
    const LitVertex &a = strip[2 * p - 2], &b = strip[2 * p - 1], &c = strip[2 * p], &d = strip[2 * p + 1];
    const float run = std::hypot((c.x + d.x - a.x - b.x) / 2, (c.z + d.z - a.z - b.z) / 2), drop = a.y - c.y;
    EXPECT_GE(drop, -0.01f) << "pair " << p << ": the water runs uphill";
    if (drop > kFallSlope * 0.5f * run) {
      dropping += drop;
      continue;
    }
    if (dropping > 0) {
      ++falls;
      EXPECT_GT(dropping, 15.0f) << "a fall ending at pair " << p;
      EXPECT_LT(dropping, 40.0f) << "a fall ending at pair " << p;
      dropping = 0;
    }
    if (run > 1) steepestPool = std::max(steepestPool, drop / run);
  }
  EXPECT_EQ(falls, int(brook.falls().size()));
  EXPECT_LT(steepestPool, 0.1f) << "a stretch of the brook slides down the hill";
}

TEST(GrassContent, PatchesLieOnMeadowAwayFromWaterPathsAndTheCottage) {
  const WorldPlan& plan = WorldPlan::valley();
  const std::vector<GrassPatch> patches = grassPatches(plan);
  EXPECT_GE(patches.size(), 100u);
  EXPECT_LE(patches.size(), 120u);
  for (const GrassPatch& p : patches) {
    EXPECT_GE(p.tuftCount, 14);
    EXPECT_LE(p.tuftCount, 32);
    // Every place a tuft's foot can fall.
    for (float d : {0.0f, kTuftReach * 0.5f, kTuftReach})
      for (int i = 0; i < 16; ++i) {
        const float a = 6.2831853f * float(i) / 16, x = p.x + std::cos(a) * d, z = p.z + std::sin(a) * d;
        EXPECT_LT(plan.waterAt(x, z), -1e8f) << "water under a tuft at " << x << ", " << z;
        for (const Path& path : plan.paths()) EXPECT_GT(path.distance(x, z), path.halfWidth) << x << ", " << z;
        EXPECT_FALSE(plan.cottage().contains({x, plan.cottageGround() + 10, z}, 30)) << x << ", " << z;
        EXPECT_TRUE(grassGrowsAt(plan, x, z)) << x << ", " << z;
      }
  }
  std::vector<GrassPatch> read;
  const std::vector<uint8_t> file = encodeGrassPatches(plan);
  ASSERT_EQ(parseGrassFile(file.data(), file.size(), read), nullptr);
  EXPECT_EQ(read.size(), patches.size());
}

TEST(WaterPictures, AlphaPicturesHaveTheEdgesTheSceneNeeds) {
  using namespace content;
  const Image water = paintWater(), highlights = paintWaterHighlights();
  for (const Image* img : {&water, &highlights}) {
    // Seamless along the flow: the last column runs into the first as any two neighbours do.
    float seam = 0, inside = 0;
    for (int y = 0; y < img->height; ++y) {
      const size_t row = size_t(y) * img->width;
      seam += std::fabs(img->alpha[row + img->width - 1] - img->alpha[row]);
      inside += std::fabs(img->alpha[row + img->width / 2] - img->alpha[row + img->width / 2 - 1]);
    }
    EXPECT_LT(seam, inside * 2 + 1);
  }
  // The narrow layer fades to nothing at both edges; the wide one stays mostly opaque.
  for (int x = 0; x < highlights.width; x += 17) {
    EXPECT_LT(highlights.alpha[size_t(x)], 0.02f);
    EXPECT_LT(highlights.alpha[size_t(highlights.height - 1) * highlights.width + x], 0.02f);
    EXPECT_GT(water.alpha[size_t(water.height / 2) * water.width + x], 0.5f);
  }

  const Image grass = paintGrassTuft();
  int clear = 0, greenUnderClear = 0;
  for (size_t i = 0; i < grass.alpha.size(); ++i) {
    if (grass.alpha[i] > 0.01f) continue;
    ++clear;
    const Color c = grass.get(int(i % grass.width), int(i / grass.width));
    greenUnderClear += c.g > 0.1f && c.g >= c.b;   // never the black of an unpadded cut-out
  }
  EXPECT_GT(clear, int(grass.alpha.size() / 10));
  EXPECT_EQ(greenUnderClear, clear) << "clear texels carry the blades' colour";
  // The tuft stands on its foot: most of its cover lies in the lower half. The foot fades into
  // the ground: the bottom rows are clear, and looking up each column to the first texel the
  // saver's alpha test keeps (texture alpha 0.56 and over, under the shader's tint of about 0.7),
  // the columns of the clump meet it at heights spread over many rows, not along a straight edge.
  const int gw = grass.width, gh = grass.height;
  float lower = 0, upper = 0;
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x) (y >= gh / 2 ? lower : upper) += grass.alpha[size_t(y) * gw + x];
  EXPECT_GT(lower, upper * 2);
  std::vector<float> feet;   // texels above the bottom edge, for columns kept within its lowest eighth
  for (int x = 0; x < gw; ++x)
    for (int y = gh - 1; y >= 0; --y)
      if (grass.alpha[size_t(y) * gw + x] >= 0.56f) {
        if (gh - 1 - y < gh / 8) feet.push_back(float(gh - 1 - y));
        break;
      }
  ASSERT_GT(feet.size(), size_t(gw / 4)) << "the clump stands on the bottom edge";
  float mean = 0, spread = 0;
  for (float f : feet) mean += f / float(feet.size());
  for (float f : feet) spread += (f - mean) * (f - mean) / float(feet.size());
  EXPECT_GE(*std::min_element(feet.begin(), feet.end()), 3.0f) << "a blade is kept on the card's bottom rows";
  EXPECT_GT(std::sqrt(spread), 3.0f) << "the blades' feet are cut along a straight line";

  for (const Image& glow : {paintCorona(), paintSmokePuff()}) {
    const int n = glow.width;
    EXPECT_GT(glow.alpha[size_t(n / 2) * n + n / 2], 0.5f);
    for (int i = 0; i < n; ++i) {
      EXPECT_LT(glow.alpha[size_t(i)], 0.01f);
      EXPECT_LT(glow.alpha[size_t(i) * n], 0.01f);
    }
  }
  const std::vector<uint8_t> tga = encodeTga32(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(tga.size(), 18u + 8u);
  EXPECT_EQ(tga[16], 32);
  EXPECT_EQ(std::vector<uint8_t>(tga.begin() + 18, tga.end()), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}

}  // namespace
