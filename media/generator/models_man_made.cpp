// models_man_made.cpp — the man-made models: the cottage (stone walls, timber frame, shingled
// roof, the chimney whose top is where the smoke rises), the fence, the wood pile and the
// footbridge with its legs reaching the ground on both banks and in the water.
#include <algorithm>
#include <cmath>

#include "media/generator/models.h"
#include "media/generator/noise.h"

namespace models {
namespace {

using world::ModelKind;
using world::normalize;

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = 0.017453292f;
constexpr uint32_t kManMadeSeed = content::kContentSeed ^ 0xB1D6Eu;

void box(Mesh& mesh, const std::string& texture, Vec3 low, Vec3 high, float texel) {
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  Vec3 c = (low + high) * 0.5f, h = (high - low) * 0.5f;
  for (const Vec3& f : normals) {
    Vec3 u = std::fabs(f.y) > 0 ? Vec3{1, 0, 0} : normalize(cross({0, 1, 0}, f));
    Vec3 v = cross(f, u);
    auto scaled = [&](Vec3 a) { return Vec3{a.x * h.x, a.y * h.y, a.z * h.z}; };
    auto corner = [&](float a, float b) {
      Vec3 p = c + scaled(f) + scaled(u) * a + scaled(v) * b;
      return mesh.add(makeVertex(p, f, dot(p, u) / texel, -dot(p, v) / texel));
    };
    int a = corner(-1, -1), b = corner(1, -1), d = corner(1, 1), e = corner(-1, 1);
    mesh.quad(texture, a, b, d, e);
  }
}

// A polygon face (convex, corners in order so that (p1 − p0) × (p2 − p0) is the outward normal),
// texture by world position across `u` and `v` axes.
void face(Mesh& mesh, const std::string& texture, const std::vector<Vec3>& corners, Vec3 u, Vec3 v, float texel) {
  Vec3 n = normalize(cross(corners[1] - corners[0], corners[2] - corners[0]));
  std::vector<int> index;
  for (const Vec3& p : corners) index.push_back(mesh.add(makeVertex(p, n, dot(p, u) / texel, -dot(p, v) / texel)));
  for (size_t i = 1; i + 1 < index.size(); ++i) mesh.triangle(texture, index[0], index[i], index[i + 1]);
}

// A log lying along x: bark round it, sawn ends.
void log(Mesh& mesh, Vec3 centre, float halfLength, float radius, float twist) {
  const int sides = 7;
  std::vector<int> a, b;
  for (int s = 0; s <= sides; ++s) {
    float t = 2 * kPi * float(s) / sides + twist;
    Vec3 n{0, std::cos(t), std::sin(t)};
    a.push_back(mesh.add(makeVertex(centre + Vec3{-halfLength, n.y * radius, n.z * radius}, n, float(s) / sides, 0)));
    b.push_back(mesh.add(makeVertex(centre + Vec3{halfLength, n.y * radius, n.z * radius}, n, float(s) / sides, 1.2f)));
  }
  // Round the log: with x along it and the angle turning y towards z, (b − a) × (a' − a) points out.
  for (int s = 0; s < sides; ++s) mesh.quad("bark.jpg", a[size_t(s)], b[size_t(s)], b[size_t(s) + 1], a[size_t(s) + 1]);
  for (int end = -1; end <= 1; end += 2) {
    std::vector<Vec3> ring;
    for (int s = 0; s < sides; ++s) {
      float t = 2 * kPi * float(s) / sides + twist;
      ring.push_back(centre + Vec3{halfLength * float(end), std::cos(t) * radius, std::sin(t) * radius});
    }
    if (end < 0) std::reverse(ring.begin(), ring.end());
    face(mesh, "OLDWOOD.JPG", ring, {0, 0, 1}, {0, 1, 0}, 30);
  }
}

}  // namespace

// Local frame: x along the cottage (the ridge), z across it, y up from the yard; the origin is the
// middle of the floor. The chimney's top lands on the plan's chimney top.
Model buildCottage(const world::WorldPlan& plan) {
  Model m;
  Mesh mesh;
  mesh.name = "cottage";
  const float hx = 100, hz = 65, wall = 90, ridge = 160, eave = 86, overhangX = 112, overhangZ = 80;
  // Walls on a foundation that reaches below the yard.
  box(mesh, "stonewall.jpg", {-hx, -30, -hz}, {hx, wall, hz}, 100);
  // Timber frame: corner posts and the wall plate.
  for (float x : {-hx, hx})
    for (float z : {-hz, hz}) box(mesh, "OLDWOOD.JPG", {x - 6, -2, z - 6}, {x + 6, wall + 2, z + 6}, 80);
  box(mesh, "OLDWOOD.JPG", {-hx - 3, wall - 8, -hz - 3}, {hx + 3, wall + 2, -hz + 3}, 80);
  box(mesh, "OLDWOOD.JPG", {-hx - 3, wall - 8, hz - 3}, {hx + 3, wall + 2, hz + 3}, 80);
  // Door and windows on the long walls (a plank door towards the path, windows either side).
  face(mesh, "OLDWOOD.JPG", {{10, 0, hz + 1}, {46, 0, hz + 1}, {46, 70, hz + 1}, {10, 70, hz + 1}}, {1, 0, 0}, {0, 1, 0}, 40);
  for (float x : {-60.0f, 70.0f})
    face(mesh, "window.jpg", {{x - 16, 34, hz + 1}, {x + 16, 34, hz + 1}, {x + 16, 66, hz + 1}, {x - 16, 66, hz + 1}},
         {1, 0, 0}, {0, 1, 0}, 32);
  for (float x : {-40.0f, 40.0f})
    face(mesh, "window.jpg", {{x + 16, 34, -hz - 1}, {x - 16, 34, -hz - 1}, {x - 16, 66, -hz - 1}, {x + 16, 66, -hz - 1}},
         {-1, 0, 0}, {0, 1, 0}, 32);
  // Gables of planks.
  face(mesh, "OLDWOOD.JPG", {{hx, wall, -hz}, {hx, ridge - 4, 0}, {hx, wall, hz}}, {0, 0, 1}, {0, 1, 0}, 60);
  face(mesh, "OLDWOOD.JPG", {{-hx, wall, hz}, {-hx, ridge - 4, 0}, {-hx, wall, -hz}}, {0, 0, 1}, {0, 1, 0}, 60);
  // Roof: shingles on top, boards underneath, a ridge beam.
  for (float side : {-1.0f, 1.0f}) {
    Vec3 e0{-overhangX, eave, side * overhangZ}, e1{overhangX, eave, side * overhangZ};
    Vec3 r0{-overhangX, ridge, 0}, r1{overhangX, ridge, 0};
    Vec3 down = normalize(Vec3{0, eave - ridge, side * overhangZ});
    std::vector<Vec3> top = side > 0 ? std::vector<Vec3>{r0, e0, e1, r1} : std::vector<Vec3>{r1, e1, e0, r0};
    face(mesh, "shingles.jpg", top, {1, 0, 0}, down * -1, 70);
    std::vector<Vec3> under{top[3] + Vec3{0, -3, 0}, top[2] + Vec3{0, -3, 0}, top[1] + Vec3{0, -3, 0}, top[0] + Vec3{0, -3, 0}};
    face(mesh, "OLDWOOD.JPG", under, {1, 0, 0}, down, 60);
  }
  box(mesh, "OLDWOOD.JPG", {-overhangX - 2, ridge - 4, -4}, {overhangX + 2, ridge + 4, 4}, 80);
  // The chimney, through the ridge, its top at the plan's chimney top.
  const world::Site& site = plan.cottage();
  Vec3 top = plan.chimneyTop();
  float dx = top.x - site.centre.x, dz = top.z - site.centre.z;
  float c = std::cos(site.yaw * kDegrees), s = std::sin(site.yaw * kDegrees);
  float lx = dx * c + dz * s, lz = -dx * s + dz * c, ly = top.y - plan.cottageGround();
  box(mesh, "stonewall.jpg", {lx - 11, wall - 10, lz - 11}, {lx + 11, ly, lz + 11}, 100);
  box(mesh, "stonewall.jpg", {lx - 13, ly - 8, lz - 13}, {lx + 13, ly - 3, lz + 13}, 100);
  m.meshes.push_back(std::move(mesh));
  return m;
}

Model buildFence() {
  const world::ModelShape s = world::modelShape(ModelKind::fence);
  Model m;
  Mesh mesh;
  mesh.name = "fence";
  content::Random r(kManMadeSeed + 1);
  for (float x = -s.footprint; x <= s.footprint + 0.1f; x += s.footprint / 3) {
    float top = s.height - r.range(0, 5);
    box(mesh, "OLDWOOD.JPG", {x - 3.5f, -s.sink, -3.5f}, {x + 3.5f, top, 3.5f}, 60);
  }
  box(mesh, "OLDWOOD.JPG", {-s.footprint - 2, 15, 3.5f}, {s.footprint + 2, 21, 6.5f}, 60);
  box(mesh, "OLDWOOD.JPG", {-s.footprint - 2, 32, 3.5f}, {s.footprint + 2, 38, 6.5f}, 60);
  m.meshes.push_back(std::move(mesh));
  return m;
}

Model buildWoodPile() {
  Model m;
  Mesh mesh;
  mesh.name = "woodpile";
  content::Random r(kManMadeSeed + 2);
  const int rows[4] = {5, 4, 3, 2};
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < rows[row]; ++i) {
      float z = (float(i) - float(rows[row] - 1) * 0.5f) * 14;
      log(mesh, {r.range(-3, 3), 1 + 12.5f * float(row), z}, 45 + r.range(-3, 3), 7, r.range(0, 1));
    }
  m.meshes.push_back(std::move(mesh));
  return m;
}

// Local frame: x across the river (the walking direction), origin at the plan's bridge site.
Model buildBridge(const world::WorldPlan& plan) {
  const world::Site& site = plan.bridge();
  Model m;
  Mesh mesh;
  mesh.name = "bridge";
  content::Random r(kManMadeSeed + 3);
  const float half = site.halfSize.x, deck = plan.bridgeDeck() - site.centre.y, width = 34;
  const float c = std::cos(site.yaw * kDegrees), s = std::sin(site.yaw * kDegrees);
  auto groundAt = [&](float lx, float lz) {
    return plan.meshHeightAt(site.centre.x + lx * c - lz * s, site.centre.z + lx * s + lz * c) - site.centre.y;
  };
  // Planks across the deck, each a little different in height, length and place.
  for (float x = -half + 2; x + 10 <= half - 2; x += 13.5f) {
    float y = deck + r.range(-0.8f, 0.8f), extra = r.range(-3, 3);
    box(mesh, "OLDWOOD.JPG", {x, y - 4, -width - extra}, {x + 12 + r.range(-0.5f, 0.5f), y, width + extra}, 70);
  }
  // Stringers under the planks and legs down to the bed and the banks.
  for (float z : {-26.0f, 26.0f}) {
    box(mesh, "OLDWOOD.JPG", {-half, deck - 14, z - 5}, {half, deck - 4, z + 5}, 80);
    for (float x : {-half + 12, -half * 0.38f, half * 0.38f, half - 12}) {
      float foot = std::min({groundAt(x - 5, z - 5), groundAt(x + 5, z - 5), groundAt(x - 5, z + 5),
                             groundAt(x + 5, z + 5)}) - 12;
      box(mesh, "OLDWOOD.JPG", {x - 5, foot, z - 5}, {x + 5, deck - 12, z + 5}, 80);
    }
  }
  // Railings: posts and a hand rail on each side.
  for (float z : {-width + 2, width - 2}) {
    for (float x = -half + 4; x <= half - 4; x += (2 * half - 8) / 6)
      box(mesh, "OLDWOOD.JPG", {x - 3, deck - 4, z - 3}, {x + 3, deck + 44, z + 3}, 60);
    box(mesh, "OLDWOOD.JPG", {-half + 1, deck + 39, z - 3.5f}, {half - 1, deck + 45, z + 3.5f}, 80);
    box(mesh, "OLDWOOD.JPG", {-half + 1, deck + 18, z - 2}, {half - 1, deck + 22, z + 2}, 80);
  }
  m.meshes.push_back(std::move(mesh));
  return m;
}

}  // namespace models
