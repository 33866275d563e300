// models.cpp — builds each model of the scene map from tubes, boxes and cards. Plants get a root
// bone, a sway bone pivoting at the base and (trees and bushes) a crown bone that flutters; the
// creatures get a body bone and one bone per moving wing part.
#include "media/generator/models.h"

#include <algorithm>
#include <cmath>

#include "media/generator/noise.h"

namespace models {
namespace {

using world::ModelKind;
using world::ModelShape;
using world::normalize;

constexpr float kPi = 3.14159265f;
constexpr uint32_t kModelSeed = content::kContentSeed ^ 0x3D0DE1u;

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Plants: bone 0 stands still, bone 1 sways about the base, bone 2 (crowns) adds a flutter.
Weights plantWeights(float y, float top) {
  float t = clamp01(y / top);
  return {0, 1, t * std::sqrt(t)};
}
Weights crownWeights() { return {1, 2, 0.5f}; }

// A tube through `points` with a radius at each, `sides` faces round; u runs round it, v along it
// (`vPerUnit` texture repeats per unit of length).
void tube(Mesh& mesh, const std::string& texture, const std::vector<Vec3>& points, const std::vector<float>& radii,
          int sides, float uRepeat, float vPerUnit, const std::function<Weights(Vec3)>& weights) {
  Vec3 overall = normalize(points.back() - points.front());
  Vec3 ref = std::fabs(overall.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  std::vector<int> previous;
  float along = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    Vec3 d = normalize(i + 1 < points.size() ? points[i + 1] - points[i] : points[i] - points[i - 1]);
    if (i > 0 && i + 1 < points.size()) d = normalize(points[i + 1] - points[i - 1]);
    if (i > 0) along += world::length(points[i] - points[i - 1]);
    Vec3 x = normalize(cross(d, ref)), z = cross(x, d);
    std::vector<int> ring;
    for (int s = 0; s <= sides; ++s) {
      float a = 2 * kPi * float(s) / float(sides);
      Vec3 n = x * std::cos(a) + z * std::sin(a);
      Vec3 p = points[i] + n * radii[i];
      ring.push_back(mesh.add(makeVertex(p, n, uRepeat * float(s) / float(sides), along * vPerUnit, weights(p))));
    }
    if (!previous.empty())
      for (int s = 0; s < sides; ++s)
        mesh.quad(texture, previous[size_t(s)], ring[size_t(s)], ring[size_t(s) + 1], previous[size_t(s) + 1]);
    previous = ring;
  }
}

// A card: the rectangle centre ± side·across ± up·along, texture rectangle (u0, v0)–(u1, v1)
// with v0 at the top; both sides drawn, lit with `normal`.
void card(Mesh& mesh, const std::string& texture, Vec3 centre, Vec3 side, Vec3 up, Vec3 normal, float u0, float v0,
          float u1, float v1, Weights low, Weights high) {
  int a = mesh.add(makeVertex(centre - side - up, normal, u0, v1, low));
  int b = mesh.add(makeVertex(centre + side - up, normal, u1, v1, low));
  int c = mesh.add(makeVertex(centre + side + up, normal, u1, v0, high));
  int d = mesh.add(makeVertex(centre - side + up, normal, u0, v0, high));
  mesh.quad(texture, a, b, c, d, true);
}

std::function<Pose(float)> still() {
  return [](float) { return Pose{}; };
}
// Sway about the base: a lean of `degrees` along a wandering axis, once per cycle, with a second,
// smaller lean at twice the rate.
std::function<Pose(float)> sway(int cycle, float degrees, float phase) {
  return [=](float t) {
    float a = 2 * kPi * t / float(cycle) + phase;
    Pose lean = rotationAbout({0, 0, 0}, {1, 0, 0.35f}, degrees * kPi / 180 * std::sin(a));
    Pose second = rotationAbout({0, 0, 0}, {-0.3f, 0, 1}, 0.45f * degrees * kPi / 180 * std::sin(2 * a + 1.3f));
    return compose(lean, second);
  };
}
// Flutter of a crown about its centre, three times per cycle, riding on the sway.
std::function<Pose(float)> flutter(int cycle, float degrees, Vec3 centre, std::function<Pose(float)> base) {
  return [=](float t) {
    float a = 2 * kPi * 3 * t / float(cycle);
    return compose(base(t), rotationAbout(centre, {0.4f, 1, 0.7f}, degrees * kPi / 180 * std::sin(a)));
  };
}

Vec3 randomDirection(content::Random& r) {
  float y = r.range(-1, 1), a = r.range(0, 2 * kPi), s = std::sqrt(std::max(0.0f, 1 - y * y));
  return {s * std::cos(a), y, s * std::sin(a)};
}

// Leaf cards filling a crown ellipsoid, denser towards its surface; each picks one quarter of
// the leaf texture. Normals point out of the crown with an upward bias, so it shades as a volume.
void crownCards(Mesh& mesh, const std::string& texture, const ModelShape& s, int count, float size,
                content::Random& r, float droop) {
  for (int i = 0; i < count; ++i) {
    Vec3 d = randomDirection(r);
    float radius = 0.45f + 0.55f * std::sqrt(r.unit());
    Vec3 p = s.crownCentre + Vec3{d.x * s.crownRadii.x, d.y * s.crownRadii.y, d.z * s.crownRadii.z} * radius;
    Vec3 out = normalize(Vec3{d.x, d.y + 0.6f, d.z});
    Vec3 facing = normalize(randomDirection(r) + out * 0.8f);
    Vec3 side = normalize(cross(facing, {0, 1, 0}));
    if (world::length(cross(facing, {0, 1, 0})) < 0.1f) side = {1, 0, 0};
    Vec3 up = normalize(cross(side, facing));
    up = normalize(up + Vec3{0, -droop, 0});
    float k = size * r.range(0.8f, 1.2f) * 0.5f;
    int quarter = int(r.unit() * 4) & 3;
    float u0 = 0.5f * float(quarter & 1), v0 = 0.5f * float(quarter >> 1);
    card(mesh, texture, p, side * k, up * k, out, u0, v0, u0 + 0.5f, v0 + 0.5f, crownWeights(), crownWeights());
  }
}

Model broadTree(ModelKind kind) {
  const ModelShape s = world::modelShape(kind);
  const bool birch = kind == ModelKind::birch;
  const std::string bark = birch ? "birchbark.jpg" : "bark.jpg";
  const std::string leaves = birch ? "birchleaves.tga" : kind == ModelKind::oak ? "oakleaves.tga" : "limeleaves.tga";
  content::Random r(kModelSeed + uint32_t(kind) * 977u);
  Model m;
  m.bones = {"root", "trunk", "crown"};
  m.cycle = kPlantCycle;
  auto trunkSway = sway(kPlantCycle, birch ? 1.6f : 1.0f, 0.4f * float(kind));
  m.motion = {still(), trunkSway, flutter(kPlantCycle, birch ? 2.5f : 1.6f, s.crownCentre, trunkSway)};
  Mesh mesh;
  mesh.name = "tree";
  const float crownBottom = s.crownCentre.y - s.crownRadii.y;
  const float trunkTop = s.crownCentre.y + s.crownRadii.y * (birch ? 0.6f : 0.2f);
  auto trunkWeights = [&](Vec3 p) { return plantWeights(p.y, s.height); };
  // Trunk: flared at the foot, leaning a little, tapering into the crown.
  std::vector<Vec3> points;
  std::vector<float> radii;
  const int rings = 6;
  for (int i = 0; i <= rings; ++i) {
    float t = float(i) / rings, y = -s.sink + (trunkTop + s.sink) * t;
    points.push_back({6 * std::sin(2.3f * t + float(kind)) * t, y, 5 * std::sin(1.7f * t) * t});
    float flare = 1 + 0.5f * std::max(0.0f, 1 - (y + s.sink) / 45.0f);
    radii.push_back(s.trunkRadius * (1 - 0.6f * t) * flare);
  }
  tube(mesh, bark, points, radii, 7, birch ? 1 : 2, birch ? 1 / 160.0f : 1 / 90.0f, trunkWeights);
  // Limbs from the upper trunk out into the crown.
  const int limbs = birch ? 5 : 6;
  for (int b = 0; b < limbs; ++b) {
    float a = 2.39996f * float(b) + r.range(-0.3f, 0.3f);
    float y0 = crownBottom * 0.9f + (s.crownCentre.y - crownBottom * 0.9f) * float(b) / float(limbs);
    Vec3 dir = normalize(Vec3{std::cos(a), birch ? 0.9f : 0.55f, std::sin(a)});
    Vec3 start{0, y0, 0};
    float reach = s.crownRadii.x * (birch ? 0.6f : 0.8f);
    std::vector<Vec3> limb{start, start + dir * (reach * 0.5f), start + dir * reach + Vec3{0, birch ? -20.0f : -10.0f, 0}};
    float r0 = s.trunkRadius * 0.45f;
    tube(mesh, bark, limb, {r0, r0 * 0.6f, r0 * 0.25f}, 5, 1, 1 / 90.0f,
         [&](Vec3 p) { return Weights{1, 2, clamp01(world::length(p - start) / reach)}; });
  }
  crownCards(mesh, leaves, s, birch ? 150 : kind == ModelKind::oak ? 175 : 165, birch ? 62 : 82, r, birch ? 0.5f : 0.15f);
  m.meshes.push_back(std::move(mesh));
  return m;
}

Model conifer() {
  const ModelShape s = world::modelShape(ModelKind::conifer);
  content::Random r(kModelSeed + 4242u);
  Model m;
  m.bones = {"root", "trunk", "crown"};
  m.cycle = kPlantCycle;
  auto trunkSway = sway(kPlantCycle, 0.8f, 1.1f);
  m.motion = {still(), trunkSway, flutter(kPlantCycle, 1.0f, s.crownCentre, trunkSway)};
  Mesh mesh;
  mesh.name = "fir";
  tube(mesh, "bark.jpg", {{0, -s.sink, 0}, {0, 120, 0}, {0, 300, 0}, {0, s.height - 10, 0}},
       {s.trunkRadius * 1.3f, s.trunkRadius, s.trunkRadius * 0.6f, 1.5f}, 6, 2, 1 / 90.0f,
       [&](Vec3 p) { return plantWeights(p.y, s.height); });
  // Whorls of drooping branches, wide at the bottom, narrowing to the tip; each branch is a flat
  // spray card with a second card crossed along it, so no view looks along a branch edge-on and
  // the crown reads as layered foliage rather than a lattice.
  // The lowest whorl droops to just above the base; no branch reaches under it.
  const float bottom = s.crownCentre.y - s.crownRadii.y + 60, top = s.height;
  const int whorls = 19;
  const size_t firstCard = mesh.vertices.size();
  for (int w = 0; w < whorls; ++w) {
    float t = float(w) / (whorls - 1), y = bottom + (top - 40 - bottom) * t;
    float reach = s.crownRadii.x * (1.05f - 0.86f * t);
    int count = int(std::lround(11 - 6 * t));
    for (int b = 0; b < count; ++b) {
      float a = 2 * kPi * (float(b) + 0.5f * float(w % 2)) / float(count) + r.range(-0.25f, 0.25f);
      float length = reach * r.range(0.85f, 1.1f), droop = r.range(0.28f, 0.45f);
      Vec3 out{std::cos(a), 0, std::sin(a)};
      Vec3 side{-out.z, 0, out.x};
      Vec3 dir = normalize(out + Vec3{0, -droop, 0});
      Vec3 middle = Vec3{0, y + r.range(-6.0f, 6.0f), 0} + dir * (length * 0.5f);
      Vec3 along = dir * (length * 0.5f);
      Vec3 normal = normalize(out + Vec3{0, 0.8f, 0});
      Vec3 flat = normalize(side + Vec3{0, 0.2f, 0});
      Vec3 up = normalize(cross(dir, flat));
      if (up.y < 0) up = up * -1.0f;
      // The branch picture runs along v: its stem at v = 1 (against the trunk), tip at v = 0.
      Weights w0{1, 2, 0.2f}, w1{1, 2, 0.9f};
      float half = length * 0.5f + 8;
      card(mesh, "firbranch.tga", middle, flat * half, along, normal, 0, 0, 1, 1, w0, w1);
      Vec3 crossed = normalize(flat * 0.5f + up * 0.87f) * (half * 0.75f);
      card(mesh, "firbranch.tga", middle + up * 3.0f, crossed, along, normalize(normal + out * 0.5f), 0, 0, 1, 1, w0, w1);
    }
  }
  for (size_t v = firstCard; v < mesh.vertices.size(); ++v)
    mesh.vertices[v].position.y = std::max(mesh.vertices[v].position.y, 6.0f);
  // A tuft at the tip.
  card(mesh, "firbranch.tga", {0, top - 22, 0}, {14, 0, 0}, {0, 24, 0}, {0, 1, 0}, 0, 0, 1, 1, {1, 2, 0.5f}, {1, 2, 1});
  card(mesh, "firbranch.tga", {0, top - 22, 0}, {0, 0, 14}, {0, 24, 0}, {0, 1, 0}, 0, 0, 1, 1, {1, 2, 0.5f}, {1, 2, 1});
  m.meshes.push_back(std::move(mesh));
  return m;
}

Model bush(int variant) {
  const ModelShape s = world::modelShape(ModelKind::bush);
  content::Random r(kModelSeed + 777u + uint32_t(variant) * 31u);
  Model m;
  m.bones = {"root", "stems", "leaves"};
  m.cycle = kPlantCycle;
  auto stems = sway(kPlantCycle, 2.5f, 0.7f + float(variant));
  m.motion = {still(), stems, flutter(kPlantCycle, 3.0f, s.crownCentre, stems)};
  Mesh mesh;
  mesh.name = "bush";
  for (int i = 0; i < 5; ++i) {
    float a = 2 * kPi * float(i) / 5 + r.range(0, 0.8f);
    Vec3 tip{std::cos(a) * 35, 55 + r.range(0, 15), std::sin(a) * 35};
    tube(mesh, "bark.jpg", {{0, -s.sink, 0}, {tip.x * 0.3f, 15, tip.z * 0.3f}, tip}, {3.5f, 2.5f, 1}, 4, 1, 1 / 60.0f,
         [&](Vec3 p) { return plantWeights(p.y, s.height); });
  }
  ModelShape crown = s;
  if (variant == 1) crown.crownRadii = {s.crownRadii.x * 0.8f, s.crownRadii.y * 1.05f, s.crownRadii.z * 0.8f};
  crownCards(mesh, variant == 0 ? "bushleaves.tga" : "oakleaves.tga", crown, variant == 0 ? 70 : 60,
             variant == 0 ? 42 : 46, r, 0.1f);
  // Keep the crown above the ground.
  for (Vertex& v : mesh.vertices) v.position.y = std::max(v.position.y, 4.0f - (v.bone0 == 0 ? s.sink : 0));
  m.meshes.push_back(std::move(mesh));
  return m;
}

// A fern: arching fronds round a short crown; the frond picture runs along v (stem at v = 1).
Model fern() {
  const ModelShape s = world::modelShape(ModelKind::fern);
  content::Random r(kModelSeed + 99u);
  Model m;
  m.bones = {"root", "fronds"};
  m.cycle = kPlantCycle;
  m.motion = {still(), sway(kPlantCycle, 5, 2.1f)};
  Mesh mesh;
  mesh.name = "fern";
  const int fronds = 9, steps = 5;
  for (int f = 0; f < fronds; ++f) {
    float a = 2 * kPi * float(f) / fronds + r.range(-0.25f, 0.25f);
    float reach = r.range(40, 52), rise = r.range(38, 52);
    Vec3 out{std::cos(a), 0, std::sin(a)}, side{-out.z, 0, out.x};
    std::vector<int> left, right;
    for (int k = 0; k <= steps; ++k) {
      float t = float(k) / steps;
      // Up steeply, then arching over: height peaks two thirds out and falls towards the tip.
      float along = reach * t, height = rise * std::sin(kPi * 0.75f * t) * (1 - 0.25f * t) - s.sink * (1 - t) * (k == 0);
      float halfWidth = 9 * std::sin(kPi * std::min(1.0f, 0.15f + t));
      Vec3 centre = out * along + Vec3{0, height, 0};
      Vec3 normal = normalize(Vec3{out.x * 0.3f, 1, out.z * 0.3f});
      Weights w{0, 1, clamp01(t * 1.2f)};
      left.push_back(mesh.add(makeVertex(centre - side * halfWidth, normal, 0, 1 - t, w)));
      right.push_back(mesh.add(makeVertex(centre + side * halfWidth, normal, 1, 1 - t, w)));
    }
    for (int k = 0; k < steps; ++k)
      mesh.quad("smallfern.tga", left[size_t(k)], right[size_t(k)], right[size_t(k) + 1], left[size_t(k) + 1], true);
  }
  m.meshes.push_back(std::move(mesh));
  return m;
}

// Upright plants of thin cards (reeds, flowers): each blade a strip of two cards stacked.
Model blades(ModelKind kind) {
  const ModelShape s = world::modelShape(kind);
  const bool reeds = kind == ModelKind::reeds;
  content::Random r(kModelSeed + (reeds ? 11u : 12u));
  Model m;
  m.bones = {"root", "blades"};
  m.cycle = kPlantCycle;
  m.motion = {still(), sway(kPlantCycle, reeds ? 4.0f : 6.0f, reeds ? 0.3f : 2.8f)};
  Mesh mesh;
  mesh.name = reeds ? "reeds" : "flowers";
  const std::string texture = reeds ? "reeds.tga" : "flowers.tga";
  const int count = reeds ? 12 : 10;
  for (int i = 0; i < count; ++i) {
    float a = r.range(0, 2 * kPi), d = s.footprint * std::sqrt(r.unit()) * 0.9f;
    Vec3 foot{std::cos(a) * d, -s.sink, std::sin(a) * d};
    float height = s.height * r.range(0.7f, 1.0f);
    float turn = r.range(0, kPi);
    Vec3 side = Vec3{std::cos(turn), 0, std::sin(turn)} * (reeds ? 5.0f : 9.0f);
    Vec3 lean = Vec3{r.range(-0.15f, 0.15f), 0, r.range(-0.15f, 0.15f)} * height;
    int column = int(r.unit() * 4) & 3;   // one of four pictures side by side
    float u0 = 0.25f * float(column), u1 = u0 + 0.25f;
    Vec3 normal = normalize(Vec3{0, 1, 0} + Vec3{std::cos(a), 0, std::sin(a)} * 0.4f);
    std::vector<int> left, right;
    for (int k = 0; k <= 2; ++k) {
      float t = float(k) / 2;
      Vec3 c = foot + Vec3{0, (height + s.sink) * t, 0} + lean * (t * t);
      Weights w{0, 1, clamp01(c.y / s.height)};
      left.push_back(mesh.add(makeVertex(c - side, normal, u0, 1 - t, w)));
      right.push_back(mesh.add(makeVertex(c + side, normal, u1, 1 - t, w)));
    }
    for (int k = 0; k < 2; ++k)
      mesh.quad(texture, left[size_t(k)], right[size_t(k)], right[size_t(k) + 1], left[size_t(k) + 1], true);
  }
  m.meshes.push_back(std::move(mesh));
  return m;
}

// A boulder: a sphere pushed about by noise, flattened, sunk into the ground.
Model rock(int variant) {
  const ModelShape s = world::modelShape(ModelKind::rock);
  Model m;
  Mesh mesh;
  mesh.name = "rock";
  const int rings = 9, sides = 14;
  const uint32_t seed = kModelSeed + 555u + uint32_t(variant) * 17u;
  auto surface = [&](float lat, float lon) {
    Vec3 d{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
    float bump = 0.75f + 0.5f * content::fbm(d.x * 1.7f + 5, d.z * 1.7f + d.y * 1.3f + 5, 3, 0.5f, seed);
    float width = s.footprint * (variant == 0 ? 1.0f : 1.15f), height = (s.height + s.sink) * (variant == 0 ? 0.42f : 0.36f);
    Vec3 p{d.x * width * bump, d.y * height * bump, d.z * width * bump * (variant == 0 ? 0.8f : 0.7f)};
    return p;
  };
  // Positions first (shared rows), then normals from the neighbours.
  std::vector<Vec3> grid;
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= sides; ++j)
      grid.push_back(surface(-kPi / 2 + kPi * float(i) / rings, 2 * kPi * float(j % sides) / sides));
  // Sit it so its top is the model's height above the base and the rest is below.
  float top = -1e9f;
  for (const Vec3& p : grid) top = std::max(top, p.y);
  for (Vec3& p : grid) {
    p.y += s.height - top;
    p.y = std::max(p.y, -s.sink);
  }
  auto at = [&](int i, int j) { return grid[size_t(std::clamp(i, 0, rings)) * (sides + 1) + size_t((j + sides) % sides)]; };
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= sides; ++j) {
      Vec3 n = cross(at(i, j + 1) - at(i, j - 1), at(i + 1, j) - at(i - 1, j));
      if (world::length(n) < 1e-4f) n = {0, i > rings / 2 ? 1.0f : -1.0f, 0};
      mesh.add(makeVertex(grid[size_t(i) * (sides + 1) + size_t(j)], n * -1, 2.0f * float(j) / sides, 1.2f * float(i) / rings));
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sides; ++j) {
      int a = i * (sides + 1) + j, b = a + 1, c = a + sides + 2, d = a + sides + 1;
      mesh.quad(variant == 0 ? "boulder.jpg" : "boulder.jpg", a, d, c, b);
    }
  m.meshes.push_back(std::move(mesh));
  return m;
}

// Three single-sided cards of distant woods, facing +x, each a mesh of six vertices showing one
// panel of the picture. The normals lean upwards, so the cards are lit alike whichever way they
// face, as a wood's crowns are. The meshes run from the farthest card to the front one: they are
// drawn in that order, so a nearer card's soft edge blends over the card behind it and not over
// the sky.
Model backdrop() {
  const ModelShape s = world::modelShape(ModelKind::backdrop);
  Model m;
  for (int k = 2; k >= 0; --k) {
    Mesh mesh;
    mesh.name = "cards" + std::to_string(k + 1);
    float x = world::kBackdropDepth * float(k), shift = world::kBackdropShift * float(k % 2 ? 1 : -1) * float(k);
    float h = s.height, w = s.footprint;
    float u0 = float(k) / 3, u1 = float(k + 1) / 3;
    Vec3 n{0.45f, 1, 0};
    Vec3 a{x, -s.sink, shift - w}, b{x, -s.sink, shift + w}, c{x, h, shift + w}, d{x, h, shift - w};
    // Facing +x: (b − a) × (c − a) must point along +x, so the corners run a, d, c then a, c, b.
    int i0 = mesh.add(makeVertex(a, n, u1, 1));
    int i1 = mesh.add(makeVertex(d, n, u1, 0));
    int i2 = mesh.add(makeVertex(c, n, u0, 0));
    int i3 = mesh.add(makeVertex(a, n, u1, 1));
    int i4 = mesh.add(makeVertex(c, n, u0, 0));
    int i5 = mesh.add(makeVertex(b, n, u0, 1));
    mesh.triangle("bgtrees.tga", i0, i1, i2);
    mesh.triangle("bgtrees.tga", i3, i4, i5);
    m.meshes.push_back(std::move(mesh));
  }
  return m;
}

}  // namespace

// The man-made models (models_man_made.cpp) and the creatures (models_creatures.cpp).
Model buildCottage(const world::WorldPlan& plan);
Model buildFence();
Model buildWoodPile();
Model buildBridge(const world::WorldPlan& plan);
Model buildCreature(ModelKind kind);

Model buildModel(const world::WorldPlan& plan, ModelKind kind, int variant) {
  switch (kind) {
    case ModelKind::oak:
    case ModelKind::lime:
    case ModelKind::birch: return broadTree(kind);
    case ModelKind::conifer: return conifer();
    case ModelKind::bush: return bush(variant);
    case ModelKind::fern: return fern();
    case ModelKind::reeds:
    case ModelKind::flowers: return blades(kind);
    case ModelKind::rock: return rock(variant);
    case ModelKind::backdrop: return backdrop();
    case ModelKind::cottage: return buildCottage(plan);
    case ModelKind::fence: return buildFence();
    case ModelKind::woodPile: return buildWoodPile();
    case ModelKind::bridge: return buildBridge(plan);
    case ModelKind::bird:
    case ModelKind::dragonfly:
    case ModelKind::moth: return buildCreature(kind);
  }
  return {};
}

}  // namespace models
