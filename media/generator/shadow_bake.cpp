// shadow_bake.cpp — sweeps lines of texels away from the sun keeping the height of the shadow
// volume above each (one sweep per sun elevation across a widened sun disc gives the penumbra),
// tests the occluder proxies per texel, scans the horizon for sky occlusion, and averages down.
#include "media/generator/shadow_bake.h"

#include <algorithm>
#include <cmath>

namespace world {
namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kInset = 1.0f / 2048;
constexpr float kCellU = 1.0f / kGridPoints;   // picture width of one cell

// Picture coordinate → grid coordinate (fraction of columns): the first cell runs from the inset
// to 1/40, the others are plain.
float gridOf(float u) {
  if (u < kCellU) return (u - kInset) / (kCellU - kInset);
  return u * kGridPoints;
}

// Ground in full shadow keeps about two thirds of its light: the saver's own lighting already
// darkens ground turned from the sun, and the evening sky and the valley's sides light the shade
// warmly. Sunlit ground stays at full value, a touch warm.
const content::Color kShade{0.68f, 0.64f, 0.60f};
const content::Color kSunlit{1.0f, 0.99f, 0.96f};

// Sky visibility 0 … 1 on the height field's own grid, from the horizon in 12 directions.
std::vector<float> skyVisibility(const HeightField& field) {
  const int n = field.size();
  std::vector<float> out(size_t(n) * n);
  constexpr int kDirections = 12;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float x = field.worldX(i), z = field.worldZ(j), h = field.at(i, j), occluded = 0;
      for (int d = 0; d < kDirections; ++d) {
        float a = 6.2831853f * (d + 0.5f) / kDirections, dx = std::cos(a), dz = std::sin(a);
        float best = 0;
        for (float t = field.spacing(); t < 360; t *= 1.35f) best = std::max(best, (field.sample(x + dx * t, z + dz * t) - h) / t);
        occluded += best / std::sqrt(1 + best * best);   // sine of the horizon angle
      }
      out[size_t(j) * n + i] = 1 - occluded / kDirections;
    }
  return out;
}

bool slabHit(float origin, float dir, float half, float& enter, float& leave) {
  if (std::fabs(dir) < 1e-8f) return std::fabs(origin) <= half;
  float a = (-half - origin) / dir, b = (half - origin) / dir;
  enter = std::max(enter, std::min(a, b));
  leave = std::min(leave, std::max(a, b));
  return enter <= leave;
}

bool hits(const Occluder& o, Vec3 p, Vec3 d) {
  Vec3 q = p - o.centre;
  switch (o.shape) {
    case Occluder::Shape::box: {
      float c = std::cos(o.yaw * kDegrees), s = std::sin(o.yaw * kDegrees);
      Vec3 lq{q.x * c + q.z * s, q.y, -q.x * s + q.z * c}, ld{d.x * c + d.z * s, d.y, -d.x * s + d.z * c};
      float enter = 0, leave = 1e9f;
      return slabHit(lq.x, ld.x, o.halfSize.x, enter, leave) && slabHit(lq.y, ld.y, o.halfSize.y, enter, leave) &&
             slabHit(lq.z, ld.z, o.halfSize.z, enter, leave);
    }
    case Occluder::Shape::ellipsoid: {
      Vec3 lq{q.x / o.halfSize.x, q.y / o.halfSize.y, q.z / o.halfSize.z};
      Vec3 ld{d.x / o.halfSize.x, d.y / o.halfSize.y, d.z / o.halfSize.z};
      float a = ld.x * ld.x + ld.y * ld.y + ld.z * ld.z, b = lq.x * ld.x + lq.y * ld.y + lq.z * ld.z;
      float c = lq.x * lq.x + lq.y * lq.y + lq.z * lq.z - 1, disc = b * b - a * c;
      return disc >= 0 && (-b + std::sqrt(disc)) >= 0;
    }
    case Occluder::Shape::cylinder: {
      float r = o.halfSize.x, a = d.x * d.x + d.z * d.z, b = q.x * d.x + q.z * d.z, c = q.x * q.x + q.z * q.z - r * r;
      float disc = b * b - a * c;
      if (a < 1e-12f || disc < 0) return false;
      float enter = (-b - std::sqrt(disc)) / a, leave = (-b + std::sqrt(disc)) / a;
      enter = std::max(enter, 0.0f);
      return slabHit(q.y, d.y, o.halfSize.y, enter, leave);
    }
  }
  return false;
}

}  // namespace

float shadowPictureX(float u) { return -kHalfExtent + gridOf(u) * kCell; }
float shadowPictureZ(float v) { return kHalfExtent - gridOf(v) * kCell; }

float occluderTransmittance(const std::vector<Occluder>& occluders, Vec3 p, Vec3 toSun) {
  float light = 1;
  for (const Occluder& o : occluders)
    if (hits(o, p, toSun)) light *= o.transmittance;
  return light;
}

content::Image bakeShadowPicture(const HeightField& field, const std::vector<Occluder>& occluders,
                                 const ShadowBakeOptions& options) {
  const int n = options.size * options.supersample;
  std::vector<float> xs(static_cast<size_t>(n)), zs(static_cast<size_t>(n)), heights(size_t(n) * n);
  for (int i = 0; i < n; ++i) {
    xs[size_t(i)] = shadowPictureX((i + 0.5f) / n);
    zs[size_t(i)] = shadowPictureZ((i + 0.5f) / n);
  }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) heights[size_t(j) * n + i] = field.sample(xs[size_t(i)], zs[size_t(j)]);

  // The sun stands in the south-west, exactly along the picture's diagonals: texel (i, j) has its
  // sunward neighbour at (i − 1, j + 1). Each anti-diagonal is swept from its sunward end.
  constexpr int kElevations = 13;
  constexpr float kSpread = 3.0f;   // degrees either side of the sun's elevation
  std::vector<float> lit(size_t(n) * n, 0.0f);
  float slopes[kElevations];
  for (int k = 0; k < kElevations; ++k)
    slopes[k] = std::tan((sunElevationDegrees + kSpread * (2.0f * k / (kElevations - 1) - 1)) * kDegrees);
  for (int line = 0; line < 2 * n - 1; ++line) {
    int j = std::min(line, n - 1), i = line - j;
    float shadowTop[kElevations];
    std::fill(shadowTop, shadowTop + kElevations, -1e9f);
    float px = xs[size_t(i)], pz = zs[size_t(j)];
    for (; i < n && j >= 0; ++i, --j) {
      float x = xs[size_t(i)], z = zs[size_t(j)], h = heights[size_t(j) * n + i];
      float step = std::hypot(x - px, z - pz), sum = 0;
      // Nothing stands beyond the terrain's edge: the picture's margin there casts no shadow.
      bool inside = std::fabs(x) <= kHalfExtent && std::fabs(z) <= kHalfExtent;
      for (int k = 0; k < kElevations; ++k) {
        shadowTop[k] = std::max(shadowTop[k] - step * slopes[k], inside ? h : -1e9f);
        sum += h >= shadowTop[k] - 0.25f ? 1.0f : 0.0f;
      }
      lit[size_t(j) * n + i] = sum / kElevations;
      px = x;
      pz = z;
    }
  }

  const Vec3 toSun = sunDirection();
  const std::vector<float> sky = skyVisibility(field);
  content::Image fine(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float x = xs[size_t(i)], z = zs[size_t(j)];
      float light = lit[size_t(j) * n + i];
      if (light > 0 && !occluders.empty())
        light *= occluderTransmittance(occluders, {x, heights[size_t(j) * n + i] + 0.5f, z}, toSun);
      // Relief: the fine surface's light against the same surface smoothed over a cell.
      Vec3 normal = field.normal(x, z);
      float sx = field.sample(x + kCell * 0.5f, z) - field.sample(x - kCell * 0.5f, z);
      float sz = field.sample(x, z + kCell * 0.5f) - field.sample(x, z - kCell * 0.5f);
      Vec3 smooth = normalize({-sx, kCell, -sz});
      auto dot = [&](Vec3 a) { return std::max(0.0f, a.x * toSun.x + a.y * toSun.y + a.z * toSun.z); };
      float relief = std::clamp(1 + 0.5f * (dot(normal) - dot(smooth)), 0.88f, 1.06f);
      // Sky visibility, bilinear on the field's grid.
      float gx = std::clamp((x + kHalfExtent) / field.spacing(), 0.0f, float(field.size() - 1.001f));
      float gz = std::clamp((kHalfExtent - z) / field.spacing(), 0.0f, float(field.size() - 1.001f));
      int fi = int(gx), fj = int(gz), m = field.size();
      float fx = gx - fi, fz = gz - fj;
      auto s = [&](int a, int b) { return sky[size_t(fj + b) * m + fi + a]; };
      float open = (s(0, 0) * (1 - fx) + s(1, 0) * fx) * (1 - fz) + (s(0, 1) * (1 - fx) + s(1, 1) * fx) * fz;
      float hollow = 0.86f + 0.14f * content::smoothstep(0.55f, 0.97f, open);
      // Ground turned away from the sun is already dark from the saver's own lighting of the mesh:
      // darken it once (hollows only), not again for lying in its own shade.
      float facing = content::smoothstep(0.02f, 0.25f, dot(smooth));
      light = 1 - (1 - light) * facing;
      content::Color c = content::mix(kShade, kSunlit * relief, light) * hollow;
      c = {std::min(c.r, 1.0f), std::min(c.g, 1.0f), std::min(c.b, 1.0f)};
      fine.set(i, j, c);
    }
  return content::resample(fine, options.size, options.size);
}

}  // namespace world
