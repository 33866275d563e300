// world_plan.cpp — builds the valley: river courses first (the terrain is carved along them), the
// sites and paths, then the height field (shape, erosion, carving), the ground layers of the
// terrain grid and the creatures' flight paths.
#include "media/generator/world_plan.h"

#include <algorithm>
#include <cmath>

#include "media/generator/image.h"
#include "media/generator/noise.h"

namespace world {
namespace {

constexpr float kDegrees = 0.017453292f;
constexpr int kFineSize = 513;
constexpr uint32_t kPlanSeed = content::kContentSeed ^ 0x0A11E7u;
// Dry grid points this far beyond a course's water stand at least kBankFreeboard above it.
constexpr float kBankReach = 2 * kCell;
constexpr float kBankFreeboard = 3;
// The brook's fall per unit of its course at its mouth; it steepens upstream.
constexpr float kMouthFall = 0.1f;
// Down the steep hillside the brook runs in pools, each falling this much per unit of its length,
// from one fall to the next; a fall drops about kFallHeight (half a metre or so, as the steps of a
// small mountain brook do; each a fifth more or less), so the water keeps within half a fall of
// the hillside's smooth line.
constexpr float kPoolFall = 0.025f;
constexpr float kFallHeight = 28;
constexpr float kSteepSlope = 0.08f;   // where the smooth line falls more steeply, the water steps

float sq(float v) { return v * v; }
float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
float lerp(float a, float b, float t) { return a + (b - a) * t; }
float smooth(float e0, float e1, float x) { return content::smoothstep(e0, e1, x); }

// Smooth minimum: like min, rounded over a width of about k.
float smoothMin(float a, float b, float k) {
  float h = clampf(0.5f + 0.5f * (b - a) / k, 0, 1);
  return lerp(b, a, h) - k * h * (1 - h);
}

float fbm(float x, float z, int octaves, float gain, uint32_t salt) {
  return content::fbm(x, z, octaves, gain, kPlanSeed + salt);
}

// Domain-warped fractal noise (each level displaces the next), about 0 … 1.
float warpedFbm(float x, float z, float frequency, uint32_t salt) {
  float px = x * frequency, pz = z * frequency;
  float qx = fbm(px, pz, 4, 0.5f, salt + 1), qz = fbm(px + 5.2f, pz + 1.3f, 4, 0.5f, salt + 2);
  float rx = fbm(px + 3 * qx + 1.7f, pz + 3 * qz + 9.2f, 4, 0.5f, salt + 3);
  float rz = fbm(px + 3 * qx + 8.3f, pz + 3 * qz + 2.8f, 4, 0.5f, salt + 4);
  return fbm(px + 3 * rx, pz + 3 * rz, 5, 0.5f, salt + 5);
}

struct ControlPoint {
  float x, z, width, level;
};

// Catmull–Rom curve through the control points, sampled about every `spacing` units.
std::vector<CoursePoint> sampleCourse(const std::vector<ControlPoint>& c, float spacing) {
  std::vector<CoursePoint> out;
  auto at = [&](int i) { return c[size_t(std::clamp(i, 0, int(c.size()) - 1))]; };
  for (int i = 0; i + 1 < int(c.size()); ++i) {
    ControlPoint p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    int steps = std::max(1, int(std::ceil(std::hypot(p2.x - p1.x, p2.z - p1.z) / spacing)));
    for (int s = 0; s < steps; ++s) {
      float t = float(s) / steps, t2 = t * t, t3 = t2 * t;
      auto cr = [&](float a, float b, float cc, float d) {
        return 0.5f * (2 * b + (cc - a) * t + (2 * a - 5 * b + 4 * cc - d) * t2 + (3 * b - a - 3 * cc + d) * t3);
      };
      out.push_back({cr(p0.x, p1.x, p2.x, p3.x), cr(p0.z, p1.z, p2.z, p3.z), lerp(p1.width, p2.width, t),
                     lerp(p1.level, p2.level, t)});
    }
  }
  const ControlPoint& last = c.back();
  out.push_back({last.x, last.z, last.width, last.level});
  return out;
}

// 0 … 1: how far up the rim's rise (x, z) lies, 1 at the terrain's edge, 0 from 720 units inside.
float rimRise(float x, float z) {
  float edge = smoothMin(kHalfExtent - std::fabs(x), kHalfExtent - std::fabs(z), 180);
  return 1 - smooth(-60, 720, edge);
}

// Cross-section of a river's carving at distance `d` from its centre line: the bed at `depth`
// below the surface in the middle, the water's edge a little under the surface, a bank rising
// over about two cells, then the valley's side at a moderate slope. Smooth everywhere, so the
// coarse grid draws banks without steps.
// `side` is the slope of the valley's side beyond the bank.
float channelProfile(float d, float halfWidth, float level, float depth, float side) {
  const float bankWidth = 110, bankRise = 12;
  float bank = halfWidth + bankWidth;
  float h = level - depth + (depth + bankRise) * smooth(0, bank, d);
  float beyond = d - bank;
  return h + side * (beyond > 40 ? beyond : sq(std::max(0.0f, beyond + 40)) / 160);
}

}  // namespace

Vec3 sunDirection() {
  float a = sunAzimuthDegrees * kDegrees, e = sunElevationDegrees * kDegrees;
  return {std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
}

const char* groundTextureName(Ground ground) {
  switch (ground) {
    case Ground::meadow: return "meadow.jpg";
    case Ground::earth: return "earth.jpg";
    case Ground::rock: return "rock.jpg";
    case Ground::bank: return "bank.jpg";
    case Ground::bed: return "riverbed.jpg";
  }
  return "";
}

RiverCourse::Nearest RiverCourse::nearest(float x, float z) const {
  Nearest best;
  float bestSq = 1e30f, along = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const CoursePoint &a = points[i], &b = points[i + 1];
    float ex = b.x - a.x, ez = b.z - a.z, len2 = ex * ex + ez * ez;
    float len = std::sqrt(len2);
    // Cheap rejection: the segment's whole extent lies farther than the best so far.
    float cx = x - a.x, cz = z - a.z;
    float reach = std::sqrt(bestSq) + len;
    if (std::fabs(cx) > reach || std::fabs(cz) > reach) {
      along += len;
      continue;
    }
    float t = len2 > 0 ? clampf((cx * ex + cz * ez) / len2, 0, 1) : 0;
    float dx = cx - ex * t, dz = cz - ez * t, d2 = dx * dx + dz * dz;
    if (d2 < bestSq) {
      bestSq = d2;
      best.width = lerp(a.width, b.width, t);
      best.level = lerp(a.level, b.level, t);
      best.along = along + len * t;
      best.tangent = len > 0 ? Vec2{ex / len, ez / len} : Vec2{1, 0};
    }
    along += len;
  }
  best.distance = std::sqrt(bestSq);
  return best;
}

std::vector<size_t> RiverCourse::falls() const {
  std::vector<size_t> out;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const float run = std::hypot(points[i + 1].x - points[i].x, points[i + 1].z - points[i].z);
    if (points[i].level - points[i + 1].level > kFallSlope * run) out.push_back(i);
  }
  return out;
}

float RiverCourse::highestWaterAround(float x, float z, float reach) const {
  float highest = -1e9f;
  for (const CoursePoint& p : points)
    if (std::max(std::fabs(p.x - x), std::fabs(p.z - z)) < p.width * 0.5f + reach) highest = std::max(highest, p.level);
  return highest;
}

float RiverCourse::length() const {
  float sum = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i)
    sum += std::hypot(points[i + 1].x - points[i].x, points[i + 1].z - points[i].z);
  return sum;
}

bool Site::contains(Vec3 p, float margin) const {
  float c = std::cos(yaw * kDegrees), s = std::sin(yaw * kDegrees);
  float dx = p.x - centre.x, dz = p.z - centre.z;
  float lx = dx * c + dz * s, lz = -dx * s + dz * c;
  return std::fabs(lx) <= halfSize.x + margin && std::fabs(p.y - centre.y) <= halfSize.y + margin &&
         std::fabs(lz) <= halfSize.z + margin;
}

float Path::distance(float x, float z) const {
  float best = 1e9f;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    Vec2 a = points[i], b = points[i + 1];
    float ex = b.x - a.x, ez = b.z - a.z, len2 = ex * ex + ez * ez;
    float t = len2 > 0 ? clampf(((x - a.x) * ex + (z - a.z) * ez) / len2, 0, 1) : 0;
    best = std::min(best, std::hypot(x - a.x - ex * t, z - a.z - ez * t));
  }
  return best;
}

const WorldPlan& WorldPlan::valley() {
  static const WorldPlan plan;
  return plan;
}

WorldPlan::WorldPlan() : fine_(kFineSize, kExtent) {
  layRivers();
  laySites();
  shapeTerrain();
  paintLayers();
  planCreatures();
  planPlacements();
}

// The main river enters at the north-east edge and leaves at the west edge; the brook rises on the
// north-west hill and joins it in the middle of the valley.
// Both ends of the main river bend inside the rim's hills, so no view along the valley runs out
// through the gap where the water crosses the terrain's edge; its upper course keeps well away
// from the north edge, so the rim there stands high.
void WorldPlan::layRivers() {
  RiverCourse main;
  main.name = "river";
  main.depth = 16;
  main.points = sampleCourse({{1340, 470, 150, 18},  {1180, 500, 150, 17.5f}, {1000, 580, 150, 17},
                              {820, 560, 150, 16},   {680, 500, 155, 15},    {560, 420, 160, 14},
                              {330, 230, 160, 13},   {170, 40, 165, 12},     {40, -140, 180, 11},
                              {-70, -300, 180, 10},  {-130, -470, 185, 9},   {-220, -640, 185, 8},
                              {-400, -760, 185, 7},  {-620, -770, 180, 6},   {-870, -700, 180, 5},
                              {-1060, -600, 180, 4.5f}, {-1200, -560, 180, 4}, {-1340, -550, 180, 3}},
                             12);
  RiverCourse brook;
  brook.name = "brook";
  brook.depth = 8;
  brook.points = sampleCourse({{-800, 860, 70, 168},  {-660, 720, 72, 130}, {-520, 560, 76, 92},
                               {-390, 420, 80, 62},   {-260, 290, 84, 38},  {-120, 170, 88, 22},
                               {20, 90, 90, 15},      {130, 45, 90, 12.5f}},
                              12);
  main.mouthAlong = main.length();
  brook.mouthAlong = brook.length();
  rivers_ = {main, brook};
}

void WorldPlan::laySites() {
  cottageGround_ = 28;
  cottage_ = {"cottage", {-380, cottageGround_ + 94, -470}, {125, 96, 90}, 12};

  // The footbridge crosses the main river at right angles, east of the cottage.
  const RiverCourse& river = rivers_[0];
  Vec2 centre;
  float best = 1e9f;
  for (const CoursePoint& p : river.points) {
    float d = std::hypot(p.x + 110, p.z + 400);
    if (d < best) best = d, centre = {p.x, p.z};
  }
  RiverCourse::Nearest n = river.nearest(centre.x, centre.z);
  float span = n.width + 150, deck = n.level + 32;
  float bottom = n.level - river.depth, top = deck + 48;   // from the river bed to the railings
  float yaw = std::atan2(n.tangent.x, -n.tangent.z) / kDegrees;   // box x across the river
  bridge_ = {"bridge", {centre.x, (bottom + top) / 2, centre.z}, {span / 2, (top - bottom) / 2, 42}, yaw};

  bigTree_ = {"big tree", {380, 0, -170}, {38, 160, 38}, 0};

  // Footpaths: yard to the bridge, over the east meadow past the big tree up the south-east
  // slope, and from the yard north along the west bank.
  float c = std::cos(yaw * kDegrees), s = std::sin(yaw * kDegrees);
  Vec2 west{centre.x - c * span / 2, centre.z - s * span / 2}, east{centre.x + c * span / 2, centre.z + s * span / 2};
  if (west.x > east.x) std::swap(west, east);
  paths_ = {
      {{{-330, -440}, {-250, -420}, west}, 34},
      {{east, {140, -380}, {300, -270}, {470, -280}, {640, -390}, {820, -560}, {1000, -720}}, 30},
      {{{-430, -390}, {-470, -200}, {-450, -20}, {-500, 180}, {-580, 330}}, 28},
  };
}

// The valley before the brook: a floor along the main river, hills rising gently to both sides,
// and a rim all round that hides the terrain's edge. Every rise spans many cells of the drawn
// 40 × 40 grid (62.5 units each), so the mesh draws it as a slope and not as a wall. The rim is
// lower towards the south-west, where the low sun stands: a high rim there would throw its shadow
// over the whole valley.
float WorldPlan::valleyShape(float x, float z) const {
  RiverCourse::Nearest m = rivers_[0].nearest(x, z);
  float warp = 220 * (fbm(x * 0.0013f, z * 0.0013f, 3, 0.5f, 11) - 0.5f);
  float t = smooth(170, 1150, m.distance + warp);
  float hills = 250 + 200 * warpedFbm(x, z, 0.0010f, 20);
  float floor = m.level + 16 + 22 * fbm(x * 0.0032f, z * 0.0032f, 3, 0.5f, 30);
  float h = floor + (hills - floor) * t;
  // Ridged detail on the slopes, where rock can show.
  float ridge = 1 - std::fabs(2 * fbm(x * 0.004f, z * 0.004f, 4, 0.5f, 40) - 1);
  h += 26 * t * ridge * ridge;
  // The rim: rising over the last 720 units to the edge, the crest higher away from the sun.
  float towardSun = std::max(0.0f, -(x + z) / std::sqrt(2.0f * (x * x + z * z) + 1));
  float crest = (340 + 130 * (fbm(x * 0.002f, z * 0.002f, 3, 0.5f, 90) - 0.5f)) * (1 - 0.3f * smooth(0.7f, 1.0f, towardSun));
  // The river passes through the rim in a gap that widens gently up its sides.
  float rim = floor + (crest - floor) * rimRise(x, z) * smooth(100, 420, m.distance);
  return -smoothMin(-h, -rim, 60);
}

namespace {

// Where the smooth line of a course falls steeply (more than kSteepSlope), its water comes down in
// pools and falls. Laid from the mouth upstream: each pool rises gently (kPoolFall per unit) until
// it lies half a fall below the line, where the water above stands half a fall over it and drops
// to the pool over one point spacing. Where the line falls gently the water follows it. The levels
// stay monotone and the course's last point keeps its level.
void stepDownTheSlope(RiverCourse& course) {
  std::vector<CoursePoint>& p = course.points;
  if (p.size() < 3) return;
  const std::vector<CoursePoint> line = p;
  // Each fall its own height, so the steps do not read as a stair.
  int falls = 0;
  auto fallHeight = [&] { return kFallHeight * (0.8f + 0.4f * content::hashUnit(uint32_t(falls), 0xFA11u, 0, kPlanSeed)); };
  float height = fallHeight();
  for (size_t i = p.size() - 1; i-- > 0;) {
    const float run = std::hypot(p[i + 1].x - p[i].x, p[i + 1].z - p[i].z);
    // How steep the smooth line is here, over a few points either way.
    const size_t a = i > 4 ? i - 4 : 0, b = std::min(p.size() - 1, i + 4);
    float span = 0;
    for (size_t k = a; k < b; ++k) span += std::hypot(p[k + 1].x - p[k].x, p[k + 1].z - p[k].z);
    const float slope = span > 0 ? (line[a].level - line[b].level) / span : 0;
    const float half = slope > kSteepSlope ? 0.5f * height : 0.0f, target = line[i].level;
    float level = std::min(p[i + 1].level + kPoolFall * run, target + half);
    if (half > 0 && level < target - half) {
      level = target + half;
      ++falls;
      height = fallHeight();
    }
    p[i].level = std::max(level, p[i + 1].level);
  }
}

}  // namespace

void WorldPlan::shapeTerrain() {
  // The brook runs a little below the valley's shape where it rises, always downhill, and meets
  // the river at the river's level.
  RiverCourse& brook = rivers_[1];
  float lowest = rivers_[0].nearest(brook.points.back().x, brook.points.back().z).level + 0.5f;
  float previous = 1e9f;
  for (CoursePoint& p : brook.points) {
    p.level = std::max(lowest, std::min(previous - 0.05f, valleyShape(p.x, p.z) - 26));
    previous = p.level;
  }
  brook.points.back().level = lowest;
  // Its mouth: from where its water, with the bank beyond, reaches the river's water, it lies at
  // the river's level; above that it falls gently at first, so it meets the river's surface and
  // never drops into it over a step.
  const RiverCourse& river = rivers_[0];
  brook.mouthAlong = brook.length();
  float along = 0;
  for (size_t i = 0; i < brook.points.size(); ++i) {
    if (i > 0) along += std::hypot(brook.points[i].x - brook.points[i - 1].x, brook.points[i].z - brook.points[i - 1].z);
    RiverCourse::Nearest m = river.nearest(brook.points[i].x, brook.points[i].z);
    if (m.distance < (m.width + brook.points[i].width) * 0.5f + kCell) {
      brook.mouthAlong = along;
      break;
    }
  }
  along = 0;
  for (size_t i = 0; i < brook.points.size(); ++i) {
    if (i > 0) along += std::hypot(brook.points[i].x - brook.points[i - 1].x, brook.points[i].z - brook.points[i - 1].z);
    const float above = std::max(0.0f, brook.mouthAlong - along);
    brook.points[i].level = std::min(brook.points[i].level, lowest + kMouthFall * above * (1 + above / 250));
  }
  stepDownTheSlope(brook);

  const int n = fine_.size();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float x = fine_.worldX(i), z = fine_.worldZ(j);
      float h = valleyShape(x, z);
      // The brook's gully down the north-west hill, fading out away from it.
      RiverCourse::Nearest b = brook.nearest(x, z);
      float gully = b.level + 8 + 0.4f * std::max(0.0f, b.distance - b.width * 0.5f);
      h = lerp(smoothMin(h, gully, 30), h, smooth(200, 420, b.distance));
      fine_.at(i, j) = h;
    }

  erodeWithDroplets(fine_, 45000, 500, kPlanSeed ^ 0xE0);
  settleTalus(fine_, 0.9f, 12);

  // Level the cottage's yard, then carve the channels (after erosion, so the water runs where the
  // plan says, and after the yard, which must not fill the river beside it).
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float x = fine_.worldX(i), z = fine_.worldZ(j);
      float& h = fine_.at(i, j);
      h = lerp(cottageGround_, h, smooth(150, 290, std::hypot(x - cottage_.centre.x, z - cottage_.centre.z)));
      // The valley's sides steepen a little up the rim, so a river near the edge leaves the rim
      // standing.
      float side = 0.5f + 0.35f * sq(rimRise(x, z));
      for (const RiverCourse& c : rivers_) {
        RiverCourse::Nearest r = c.nearest(x, z);
        if (r.distance < r.width * 0.5f + 900) h = smoothMin(h, channelProfile(r.distance, r.width * 0.5f, r.level, c.depth, side), 8);
      }
      // The bank's slope must not reach under the cottage: its core stays at the yard's level.
      float yard = std::hypot(x - cottage_.centre.x, z - cottage_.centre.z);
      h = std::max(h, lerp(cottageGround_, h, smooth(110, 150, yard)));
    }
  bigTree_.centre.y = groundAt(bigTree_.centre.x, bigTree_.centre.z) + bigTree_.halfSize.y;

  // The drawn grid takes the fine field averaged over the point's neighbourhood (a tent one cell
  // wide each way), not a point sample: detail finer than a cell would otherwise alias into
  // random bumps and saw-tooth banks.
  gridY_.assign(size_t(kGridPoints) * kGridPoints, 0);
  constexpr int kTaps = 5;
  for (int row = 0; row < kGridPoints; ++row)
    for (int col = 0; col < kGridPoints; ++col) {
      float x = -kHalfExtent + col * kCell, z = kHalfExtent - row * kCell;
      float sum = 0, weights = 0;
      for (int b = -kTaps; b <= kTaps; ++b)
        for (int a = -kTaps; a <= kTaps; ++a) {
          float w = (1 - std::fabs(float(a)) / (kTaps + 1)) * (1 - std::fabs(float(b)) / (kTaps + 1));
          sum += w * groundAt(x + a * kCell / (kTaps + 1), z + b * kCell / (kTaps + 1));
          weights += w;
        }
      gridY_[size_t(row) * kGridPoints + col] = sum / weights;
    }
}

void WorldPlan::paintLayers() {
  gridLayer_.assign(size_t(kGridPoints) * kGridPoints, Ground::meadow);
  for (int row = 0; row < kGridPoints; ++row)
    for (int col = 0; col < kGridPoints; ++col) {
      float x = -kHalfExtent + col * kCell, z = kHalfExtent - row * kCell;
      float& y = gridY_[size_t(row) * kGridPoints + col];
      Ground g = Ground::meadow;
      float bankNoise = fbm(x * 0.006f, z * 0.006f, 3, 0.5f, 50);
      bool wet = false, bank = false;
      for (const RiverCourse& c : rivers_) {
        RiverCourse::Nearest r = c.nearest(x, z);
        if (r.distance < r.width * 0.5f + 12) {
          wet = true;
          // The drawn bed stays under the water of every stretch within a cell of the point.
          float lowest = r.level;
          for (const CoursePoint& p : c.points)
            if (std::hypot(p.x - x, p.z - z) < kCell) lowest = std::min(lowest, p.level);
          y = std::min(y, lowest - 3);
        } else if (r.distance < r.width * 0.5f + 20 + 70 * bankNoise && y < r.level + 24) {
          bank = true;
        }
      }
      // Slope over a cell from the fine field.
      Vec3 normal = fine_.normal(x, z);
      float coarse = std::hypot(fine_.sample(x + kCell * 0.5f, z) - fine_.sample(x - kCell * 0.5f, z),
                                fine_.sample(x, z + kCell * 0.5f) - fine_.sample(x, z - kCell * 0.5f)) / kCell;
      float slope = std::max(coarse, std::sqrt(std::max(0.0f, 1 - normal.y * normal.y)) / std::max(normal.y, 0.1f) * 0.8f);
      float rockNoise = fbm(x * 0.008f, z * 0.008f, 3, 0.5f, 60);
      bool onPath = false;
      for (const Path& p : paths_) onPath = onPath || p.distance(x, z) < p.halfWidth + 12;
      bool yard = std::hypot(x - cottage_.centre.x, z - cottage_.centre.z) < 175;
      if (wet) g = Ground::bed;
      else if (bank) g = Ground::bank;
      else if (onPath || yard) g = Ground::earth;
      else if (slope > 0.95f || (slope > 0.6f && rockNoise > 0.62f)) g = Ground::rock;
      else if (woodDensity(x, z) > 0.55f && fbm(x * 0.01f, z * 0.01f, 2, 0.5f, 70) > 0.6f) g = Ground::earth;
      gridLayer_[size_t(row) * kGridPoints + col] = g;
    }
  holdTheWaterInItsBanks();
}

// The drawn grid averages the fine field over a cell each way, which pulls the points beside a
// channel down towards its bed, and on a steep hillside the ground beside a brook can fall away
// below its surface: either way the water's strip would show over its banks. Every dry grid
// point within two cells of a course's water stands at least a little above that water (beside a
// fall, above the pool at its top), so the
// mesh rises out of the water within a cell or so of its edge and the strip's edges lie under a
// bank; a point is left as it was where raising it would lift the mesh over a course's middle.
void WorldPlan::holdTheWaterInItsBanks() {
  const std::vector<float> before = gridY_;
  for (int row = 0; row < kGridPoints; ++row)
    for (int col = 0; col < kGridPoints; ++col) {
      const float x = -kHalfExtent + col * kCell, z = kHalfExtent - row * kCell;
      if (gridLayer_[size_t(row) * kGridPoints + col] == Ground::bed) continue;
      float& y = gridY_[size_t(row) * kGridPoints + col];
      for (const RiverCourse& c : rivers_) {
        RiverCourse::Nearest r = c.nearest(x, z);
        const float beyond = r.distance - r.width * 0.5f;
        // Beside a fall the mesh reaches from the pool above to the pool below: it holds the higher.
        const float level = std::max(r.level, c.highestWaterAround(x, z, kCell));
        if (beyond < kBankReach) y = std::max(y, level + kBankFreeboard + 0.08f * std::max(0.0f, beyond));
      }
    }
  for (bool changed = true; changed;) {
    changed = false;
    for (const RiverCourse& c : rivers_)
      for (size_t i = 0; i < c.points.size(); ++i) {
        // The water's strip runs straight in height between points some way apart: it may lie as
        // low here as the course's lowest water a strip segment either way.
        const CoursePoint& p = c.points[i];
        float lowest = p.level;
        for (size_t k = i > 7 ? i - 7 : 0; k < std::min(c.points.size(), i + 8); ++k) lowest = std::min(lowest, c.points[k].level);
        if (std::fabs(p.x) >= kHalfExtent || std::fabs(p.z) >= kHalfExtent || meshHeightAt(p.x, p.z) < lowest - 1.5f)
          continue;
        const int col = std::clamp(int((p.x + kHalfExtent) / kCell), 0, kGridPoints - 2);
        const int row = std::clamp(int((kHalfExtent - p.z) / kCell), 0, kGridPoints - 2);
        for (int dr = 0; dr <= 1; ++dr)
          for (int dc = 0; dc <= 1; ++dc) {
            const size_t at = size_t(row + dr) * kGridPoints + size_t(col + dc);
            changed = changed || gridY_[at] != before[at];
            gridY_[at] = before[at];
          }
      }
  }
}

Vec3 WorldPlan::gridPoint(int col, int row) const {
  return {-kHalfExtent + col * kCell, gridY_[size_t(row) * kGridPoints + col], kHalfExtent - row * kCell};
}

Ground WorldPlan::gridLayer(int col, int row) const { return gridLayer_[size_t(row) * kGridPoints + col]; }

float WorldPlan::meshHeightAt(float x, float z) const {
  float gx = clampf((x + kHalfExtent) / kCell, 0, kGridPoints - 1);
  float gz = clampf((kHalfExtent - z) / kCell, 0, kGridPoints - 1);
  int col = std::min(int(gx), kGridPoints - 2), row = std::min(int(gz), kGridPoints - 2);
  float fx = gx - col, fz = gz - row;
  auto y = [&](int dc, int dr) { return gridY_[size_t(row + dr) * kGridPoints + col + dc]; };
  if ((col + row) % 2 == 0) {   // split along (col, row)–(col + 1, row + 1)
    if (fx >= fz) return y(0, 0) + (y(1, 0) - y(0, 0)) * fx + (y(1, 1) - y(1, 0)) * fz;
    return y(0, 0) + (y(1, 1) - y(0, 1)) * fx + (y(0, 1) - y(0, 0)) * fz;
  }
  if (fx + fz <= 1) return y(0, 0) + (y(1, 0) - y(0, 0)) * fx + (y(0, 1) - y(0, 0)) * fz;
  return y(1, 1) + (y(0, 1) - y(1, 1)) * (1 - fx) + (y(1, 0) - y(1, 1)) * (1 - fz);
}

float WorldPlan::surfaceAt(float x, float z) const {
  return std::max({meshHeightAt(x, z), groundAt(x, z), waterAt(x, z)});
}

float WorldPlan::waterAt(float x, float z) const {
  float level = -1e9f;
  for (const RiverCourse& c : rivers_) {
    RiverCourse::Nearest r = c.nearest(x, z);
    if (r.distance < r.width * 0.5f) level = std::max(level, r.level);
  }
  return level;
}

float WorldPlan::woodDensity(float x, float z) const {
  const RiverCourse& river = rivers_[0];
  RiverCourse::Nearest r = river.nearest(x, z);
  float height = groundAt(x, z) - r.level;
  float patches = smooth(0.38f, 0.62f, fbm(x * 0.0035f, z * 0.0035f, 3, 0.5f, 80));
  float density = smooth(90, 200, height) * (0.35f + 0.65f * patches);
  for (const RiverCourse& c : rivers_) density *= smooth(60, 160, c.nearest(x, z).distance - c.points[0].width * 0.5f);
  for (const Path& p : paths_) density *= smooth(p.halfWidth, p.halfWidth + 60, p.distance(x, z));
  density *= smooth(220, 380, std::hypot(x - cottage_.centre.x, z - cottage_.centre.z));
  return clampf(density, 0, 1);
}

bool WorldPlan::isMeadow(float x, float z) const {
  if (std::fabs(x) > kHalfExtent || std::fabs(z) > kHalfExtent) return false;
  for (const RiverCourse& c : rivers_)
    if (c.nearest(x, z).distance < c.points[0].width * 0.5f + 60) return false;
  for (const Path& p : paths_)
    if (p.distance(x, z) < p.halfWidth + 8) return false;
  if (std::hypot(x - cottage_.centre.x, z - cottage_.centre.z) < 190) return false;
  Vec3 normal = fine_.normal(x, z);
  return normal.y > 0.85f && woodDensity(x, z) < 0.3f;
}

namespace {

CreaturePath circle(const char* name, Vec2 centre, float rx, float rz, int points, float speed,
                    float clearance, const std::vector<float>& heights) {
  CreaturePath path{name, {}, speed, clearance};
  for (int i = 0; i < points; ++i) {
    float a = 6.2831853f * float(i) / points;
    // A slightly irregular ring, so the flight does not look drawn with compasses.
    float wobble = 1 + 0.12f * std::sin(3 * a + 0.7f);
    path.loop.push_back({centre.x + rx * wobble * std::cos(a), heights[size_t(i) % heights.size()],
                         centre.z + rz * wobble * std::sin(a)});
  }
  return path;
}

}  // namespace

// Birds high over the meadows, dragonflies low over the river by the bridge and upstream, moths
// round the cottage. Heights are absolute; each path is checked against the ground by the tracks.
void WorldPlan::planCreatures() {
  creatures_.clear();
  creatures_.push_back(circle("birds over the meadow", {260, 60}, 330, 260, 8, 6.0f, 150, {420, 450, 470, 440}));
  creatures_.push_back(circle("birds over the valley", {-120, 160}, 560, 380, 10, 6.2f, 150, {500, 520, 540, 510, 490}));
  // Dragonflies: zigzag loops along the water a little above the surface.
  auto alongRiver = [&](const char* name, float fromAlong, float toAlong, float speed) {
    const RiverCourse& river = rivers_[0];
    CreaturePath path{name, {}, speed, 12};
    std::vector<Vec3> there, back;
    float along = 0;
    for (size_t i = 0; i + 1 < river.points.size(); ++i) {
      const CoursePoint& p = river.points[i];
      float step = std::hypot(river.points[i + 1].x - p.x, river.points[i + 1].z - p.z);
      if (along >= fromAlong && along <= toAlong && int(along / 60) != int((along + step) / 60)) {
        float tx = (river.points[i + 1].x - p.x) / step, tz = (river.points[i + 1].z - p.z) / step;
        float side = p.width * 0.3f * (there.size() % 2 ? 1 : -1);
        there.push_back({p.x - tz * side, p.level + 26 + 8 * float(there.size() % 3), p.z + tx * side});
        back.push_back({p.x + tz * side * 0.6f, p.level + 40, p.z - tx * side * 0.6f});
      }
      along += step;
    }
    path.loop = there;
    path.loop.insert(path.loop.end(), back.rbegin(), back.rend());
    creatures_.push_back(path);
  };
  RiverCourse::Nearest atBridge = rivers_[0].nearest(bridge_.centre.x, bridge_.centre.z);
  alongRiver("dragonflies by the bridge", atBridge.along - 420, atBridge.along - 100, 5.0f);
  alongRiver("dragonflies upstream", 520, 900, 5.5f);
  creatures_.push_back(circle("moths round the cottage", {cottage_.centre.x, cottage_.centre.z}, 200, 175, 8, 3.75f, 60,
                              {cottageGround_ + 150, cottageGround_ + 175, cottageGround_ + 135, cottageGround_ + 165}));
  planWatchedCreatures();
}

}  // namespace world
