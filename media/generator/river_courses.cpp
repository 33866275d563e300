// river_courses.cpp — Bézier chains along the plan's river courses, with the wide strip's
// widths measured against the drawn terrain so that its edges are always under a bank.
#include "media/generator/river_courses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/generator/tracks.h"

namespace world {
namespace {

constexpr int kSteps = 54;   // samples per segment, as the river draws them

// A course as a polyline with its arc length, read at any distance along it.
struct Polyline {
  const RiverCourse& course;
  std::vector<float> along;

  explicit Polyline(const RiverCourse& c) : course(c) {
    along.push_back(0);
    for (size_t i = 1; i < c.points.size(); ++i)
      along.push_back(along.back() + std::hypot(c.points[i].x - c.points[i - 1].x, c.points[i].z - c.points[i - 1].z));
  }
  float length() const { return along.back(); }
  CoursePoint at(float s) const {
    s = std::clamp(s, 0.0f, length());
    size_t i = size_t(std::upper_bound(along.begin(), along.end(), s) - along.begin());
    i = std::clamp<size_t>(i, 1, along.size() - 1);
    const CoursePoint &a = course.points[i - 1], &b = course.points[i];
    const float span = along[i] - along[i - 1], t = span > 0 ? (s - along[i - 1]) / span : 0;
    return {a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t, a.width + (b.width - a.width) * t,
            a.level + (b.level - a.level) * t};
  }
  // Unit direction downstream at s, from the course a little before and after.
  Vec2 tangent(float s) const {
    const CoursePoint a = at(s - 15), b = at(s + 15);
    const float l = std::hypot(b.x - a.x, b.z - a.z);
    return l > 0 ? Vec2{(b.x - a.x) / l, (b.z - a.z) / l} : Vec2{1, 0};
  }
};

bool onTerrain(float x, float z) { return std::fabs(x) < kHalfExtent && std::fabs(z) < kHalfExtent; }

// For every half-width 0 … cap − 1 (world units) at (x, z) across the course (unit normal n):
// whether the drawn ground stands above `level` + 1 at both ends, so a strip edge there is buried.
// Beyond the terrain's edge nothing is drawn for an edge to show over.
void buriedWidths(const WorldPlan& plan, float x, float z, Vec2 n, float level, int cap, std::vector<uint8_t>& out) {
  out.assign(size_t(cap), 0);
  for (int d = 0; d < cap; ++d) {
    bool buried = true;
    for (int side = -1; side <= 1 && buried; side += 2) {
      const float ex = x + n.x * float(d * side), ez = z + n.z * float(d * side);
      buried = !onTerrain(ex, ez) || plan.meshHeightAt(ex, ez) > level + 1;
    }
    out[size_t(d)] = buried;
  }
}

// Where the anchors of one course lie along it: segments of about kSegmentLength, an anchor at
// the top and the foot of every fall (so each fall is one short, steep segment and the pools
// between stay level with their water), and a course that joins another ends in one segment from
// its mouth into the other's water, where the open path's last segment fades out. No more segments
// than the river file's 150 points hold: where there would be, the pools' segments grow longer.
std::vector<float> anchorsAlong(const Polyline& line) {
  const float mouth = std::clamp(line.course.mouthAlong, kSegmentLength * 0.5f, line.length());
  const bool joins = line.length() - mouth > 1;
  // The falls (runs of falling points), and the stretches between them, each from its start to
  // its end along the course.
  std::vector<std::pair<float, float>> drops, pools;
  for (size_t i : line.course.falls()) {
    if (line.along[i + 1] > mouth) break;
    if (!drops.empty() && drops.back().second >= line.along[i]) drops.back().second = line.along[i + 1];
    else drops.push_back({line.along[i], line.along[i + 1]});
  }
  float from = 0;
  for (const auto& [top, foot] : drops) {
    pools.push_back({from, top});
    from = foot;
  }
  pools.push_back({from, mouth});
  const int room = (riverPointCapacity - 1) / 3 - (joins ? 1 : 0) - int(drops.size());
  for (float segment = kSegmentLength;; segment *= 1.1f) {
    std::vector<float> anchors{0};
    int segments = 0;
    for (size_t k = 0; k < pools.size(); ++k) {
      const auto [a, b] = pools[k];
      if (b - a > 1) {
        const int n = std::max(1, int(std::lround((b - a) / segment)));
        segments += n;
        for (int j = 1; j <= n; ++j) anchors.push_back(a + (b - a) * float(j) / float(n));
      }
      if (k < drops.size()) anchors.push_back(drops[k].second);
    }
    if (segments > room) continue;
    if (joins) anchors.push_back(line.length());
    return anchors;
  }
}

// The anchors and handles of one course: handles along the course's direction a third of the
// segment away, heights at the water level.
std::vector<RiverPoint> controlPoints(const Polyline& line) {
  const std::vector<float> anchors = anchorsAlong(line);
  std::vector<RiverPoint> points;
  for (size_t k = 0; k < anchors.size(); ++k) {
    const float s = anchors[k];
    const CoursePoint p = line.at(s);
    const Vec2 t = line.tangent(s);
    if (k > 0) {
      const float step = s - anchors[k - 1];
      const CoursePoint q = line.at(anchors[k - 1]);
      points.push_back({p.x - t.x * step / 3, q.level + (p.level - q.level) * 2 / 3, p.z - t.z * step / 3, 0});
    }
    points.push_back({p.x, p.level, p.z, p.width * 0.5f});
    if (k + 1 < anchors.size()) {
      const float step = anchors[k + 1] - s;
      const CoursePoint r = line.at(anchors[k + 1]);
      points.push_back({p.x + t.x * step / 3, p.level + (r.level - p.level) / 3, p.z + t.z * step / 3, 0});
    }
  }
  return points;
}

Vec3 vec(const RiverPoint& p) { return {p.x, p.y, p.z}; }

// The wide strip's half-width at each anchor, chosen for the whole course at once: the widths
// that bury both edges of the most pairs the river will draw (the width narrows or widens
// linearly between anchors), of equals those nearest the plan's water width and changing least
// from anchor to anchor. Edges beyond the terrain's edge do not count.
void fitWideWidths(const WorldPlan& plan, std::vector<RiverPoint>& points) {
  constexpr int kUnit = 2;   // widths tried, in steps of this many units
  const int segments = int(points.size() - 1) / 3;
  float widest = 0;
  for (size_t k = 0; k < points.size(); k += 3) widest = std::max(widest, points[k].width);
  const int cap = int(widest) + 120, states = cap / kUnit;
  // shown[s][j][i]: the pair j of segment s shows an edge at half-width i · kUnit.
  std::vector<std::vector<std::vector<uint8_t>>> shown(static_cast<size_t>(segments));
  std::vector<uint8_t> buried;
  for (int s = 0; s < segments; ++s) {
    const RiverPoint* p = points.data() + 3 * s;
    shown[size_t(s)].resize(size_t(kSteps));
    Vec3 prev = bezierPoint(1, vec(p[0]), vec(p[1]), vec(p[2]), vec(p[3]));
    Vec2 n{0, 1};
    for (int j = 1; j <= kSteps; ++j) {
      const Vec3 cur = bezierPoint(1 - float(j) / kSteps, vec(p[0]), vec(p[1]), vec(p[2]), vec(p[3]));
      const float dx = cur.x - prev.x, dz = cur.z - prev.z, l = std::hypot(dx, dz);
      if (l > 1e-4f) n = {-dz / l, dx / l};
      buriedWidths(plan, prev.x, prev.z, n, prev.y, cap, buried);
      std::vector<uint8_t>& row = shown[size_t(s)][size_t(j - 1)];
      row.assign(size_t(states), 0);
      for (int i = 0; i < states; ++i) row[size_t(i)] = !buried[size_t(i * kUnit)];
      prev = cur;
    }
  }
  // Least cost to each anchor for each of its widths, and the width before it on that way.
  auto offPlan = [&](int k, int i) { return std::fabs(float(i * kUnit) - points[size_t(3 * k)].width); };
  std::vector<std::vector<float>> cost(size_t(segments + 1), std::vector<float>(size_t(states)));
  std::vector<std::vector<int>> from(size_t(segments + 1), std::vector<int>(size_t(states), 0));
  for (int i = 0; i < states; ++i) cost[0][size_t(i)] = offPlan(0, i);
  for (int s = 0; s < segments; ++s)
    for (int b = 0; b < states; ++b) {
      float best = 1e30f;
      for (int a = 0; a < states; ++a) {
        int showing = 0;
        for (int j = 1; j <= kSteps; ++j)
          showing += shown[size_t(s)][size_t(j - 1)][size_t(std::lround(float(a) + float(j) / kSteps * float(b - a)))];
        const float c = cost[size_t(s)][size_t(a)] + 1000.0f * float(showing) + 0.3f * float(std::abs(b - a) * kUnit);
        if (c < best) best = c, from[size_t(s + 1)][size_t(b)] = a;
      }
      cost[size_t(s + 1)][size_t(b)] = best + offPlan(s + 1, b);
    }
  int i = int(std::min_element(cost.back().begin(), cost.back().end()) - cost.back().begin());
  for (int k = segments; k >= 0; --k) {
    points[size_t(3 * k)].width = float(i * kUnit);
    i = from[size_t(k)][size_t(i)];
  }
}

RiverPathData makePath(const std::vector<RiverPoint>& points, const char* texture, float textureLength) {
  RiverPathData path;
  path.pointCount = uint16_t(points.size());
  std::strncpy(path.texture, texture, sizeof path.texture - 1);
  path.textureLength = textureLength;
  path.closedField = 0;
  std::copy(points.begin(), points.end(), path.points);
  return path;
}

}  // namespace

std::vector<RiverPathData> riverPaths(const WorldPlan& plan) {
  std::vector<RiverPathData> paths;
  for (const RiverCourse& course : plan.rivers()) {
    const Polyline line(course);
    std::vector<RiverPoint> wide = controlPoints(line);
    std::vector<RiverPoint> narrow = wide;
    fitWideWidths(plan, wide);
    // The narrow strip: the middle of the water, its soft edges well inside the banks.
    for (size_t k = 0; k < narrow.size(); k += 3) narrow[k].width = std::min(narrow[k].width * 0.55f, wide[k].width);
    paths.push_back(makePath(wide, "water.tga", kWideTextureLength));
    paths.push_back(makePath(narrow, "water3.tga", kNarrowTextureLength));
  }
  return paths;
}

std::vector<uint8_t> encodeRoadFile(const WorldPlan& plan) { return encodeRiverFile(riverPaths(plan)); }

}  // namespace world
