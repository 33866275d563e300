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
void buriedWidths(const WorldPlan& plan, float x, float z, Vec2 n, float level, int cap, std::vector<uint8_t>& out) {
  out.assign(size_t(cap), 0);
  for (int d = 0; d < cap; ++d) {
    bool buried = true;
    for (int side = -1; side <= 1 && buried; side += 2) {
      const float ex = x + n.x * float(d * side), ez = z + n.z * float(d * side);
      buried = onTerrain(ex, ez) && plan.meshHeightAt(ex, ez) > level + 1;
    }
    out[size_t(d)] = buried;
  }
}

// The anchors and handles of one course: segments of about kSegmentLength, handles along the
// course's direction a third of the segment away, heights at the water level.
std::vector<RiverPoint> controlPoints(const Polyline& line) {
  // At most as many segments as the river file's 150 points hold.
  const int segments = std::clamp(int(std::lround(line.length() / kSegmentLength)), 1, (riverPointCapacity - 1) / 3);
  const float step = line.length() / float(segments);
  std::vector<RiverPoint> points;
  for (int k = 0; k <= segments; ++k) {
    const float s = step * float(k);
    const CoursePoint p = line.at(s);
    const Vec2 t = line.tangent(s);
    if (k > 0) {
      const CoursePoint q = line.at(s - step);
      points.push_back({p.x - t.x * step / 3, q.level + (p.level - q.level) * 2 / 3, p.z - t.z * step / 3, 0});
    }
    points.push_back({p.x, p.level, p.z, p.width * 0.5f});
    if (k < segments) {
      const CoursePoint r = line.at(s + step);
      points.push_back({p.x + t.x * step / 3, p.level + (r.level - p.level) / 3, p.z + t.z * step / 3, 0});
    }
  }
  return points;
}

Vec3 vec(const RiverPoint& p) { return {p.x, p.y, p.z}; }

// The wide strip's half-width at each anchor, chosen anchor by anchor downstream: the width that
// buries both edges of the most pairs the river will draw along the segment before it (the
// width narrows or widens linearly between anchors), of equals the one nearest the plan's water
// width. The first anchor takes the narrowest width that buries its first pair.
void fitWideWidths(const WorldPlan& plan, std::vector<RiverPoint>& points) {
  const int segments = int(points.size() - 1) / 3;
  std::vector<std::vector<uint8_t>> buried(kSteps);
  for (int s = 0; s < segments; ++s) {
    const RiverPoint* p = points.data() + 3 * s;
    const int cap = int(std::max(p[0].width, p[3].width)) + 120;
    Vec3 prev = bezierPoint(1, vec(p[0]), vec(p[1]), vec(p[2]), vec(p[3]));
    Vec2 n{0, 1};
    for (int j = 1; j <= kSteps; ++j) {
      const Vec3 cur = bezierPoint(1 - float(j) / kSteps, vec(p[0]), vec(p[1]), vec(p[2]), vec(p[3]));
      const float dx = cur.x - prev.x, dz = cur.z - prev.z, l = std::hypot(dx, dz);
      if (l > 1e-4f) n = {-dz / l, dx / l};
      buriedWidths(plan, prev.x, prev.z, n, prev.y, cap, buried[size_t(j - 1)]);
      prev = cur;
    }
    float& start = points[size_t(3 * s)].width;
    if (s == 0) {
      start = p[0].width;
      for (int d = 0; d < cap; ++d)
        if (buried[0][size_t(d)]) {
          start = float(d);
          break;
        }
    }
    const float planHalf = p[3].width;
    int best = -1, bestWidth = cap - 1;
    for (int w = 0; w < cap; ++w) {
      int good = 0;
      for (int j = 1; j <= kSteps; ++j) {
        const int at = int(std::lround(start + float(j) / kSteps * (float(w) - start)));
        good += at >= 0 && at < cap && buried[size_t(j - 1)][size_t(at)];
      }
      if (good > best || (good == best && std::fabs(float(w) - planHalf) < std::fabs(float(bestWidth) - planHalf)))
        best = good, bestWidth = w;
    }
    points[size_t(3 * s + 3)].width = float(bestWidth);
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
