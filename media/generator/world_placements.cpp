// world_placements.cpp — where the scene map's models stand: the cottage with its fence and wood
// pile, the footbridge, trees in the woods (the big tree on the east meadow), bushes at the woods'
// edges, ferns in the damp ground by the water, reeds at the water's edge, wild flowers in the
// meadows, rocks on the steep slopes, background cards along the rim, and the creatures on their
// paths. Every static placement keeps clear of the camera routes and the creature paths, out of
// the water and off the footpaths; the trees, bushes, rocks and cards become keep-out boxes and
// the trees, the cottage and the bridge become the shadow bake's occluders.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "media/generator/creature_watch.h"
#include "media/generator/model_catalog.h"
#include "media/generator/noise.h"
#include "media/generator/route_check.h"
#include "media/generator/tracks.h"
#include "media/generator/world_plan.h"

namespace world {
namespace {

constexpr float kDegrees = 0.017453292f;
constexpr uint32_t kPlacementSeed = content::kContentSeed ^ 0x91ACEu;
constexpr float kRouteMargin = 40;   // least distance of any eye or creature from a placed box
// How far in front of a camera's eye no crown may stand across its look.
constexpr float kScreenDistance = 400;
// No eye comes nearer than this to a card of woods on the rim.
constexpr float kNearestCard = 700;
// The rim is low along the edge where it stands under this height.
constexpr float kLowRim = 150;

Vec3 turned(Vec2 local, float yaw) {
  float c = std::cos(yaw * kDegrees), s = std::sin(yaw * kDegrees);
  return {local.x * c - local.z * s, 0, local.x * s + local.z * c};
}

// Points along every camera route and creature path, bucketed by 125-unit cells for quick lookup;
// a camera route's points carry where the eye looks along that stretch.
class RouteSamples {
 public:
  explicit RouteSamples(const std::vector<Track>& tracks) {
    for (const Track& t : tracks)
      for (int s = 0; s < t.segmentCount(); ++s) {
        const auto& k = t.keys;
        const std::optional<Vec3>& at = k[size_t(3 * s)].lookAt;
        Vec3 a = k[size_t(3 * s)].point, b = k[size_t(3 * s + 3)].point;
        int steps = std::max(8, int(length(b - a) / 6));
        for (int j = 0; j <= steps; ++j) {
          Vec3 p = bezierPoint(1 - float(j) / steps, a, k[size_t(3 * s + 1)].point, k[size_t(3 * s + 2)].point, b);
          Vec3 look{};
          if (!t.notCamera) {
            look = at ? *at - p
                      : bezierPoint(std::max(0.0f, 1 - float(j + 1) / steps), a, k[size_t(3 * s + 1)].point,
                                    k[size_t(3 * s + 2)].point, b) - p;
            look = length(look) > 1e-3f ? normalize(look) : Vec3{};
          }
          cells_[cellOf(p.x, p.z)].push_back({p, look});
          if (!t.notCamera) eyes_.push_back({p, look});
          // A watching camera stands at the station a watched path's keys look at.
          if (t.notCamera && at) eyes_.push_back({*at, normalize(p - *at)});
        }
      }
    // A watched creature's lines of sight stay as clear as the paths.
    for (const Track& t : tracks)
      if (t.notCamera)
        for (const Vec3& p : sightLinePoints(t)) cells_[cellOf(p.x, p.z)].push_back({p, Vec3{}});
  }
  // True when a sample lies in the box (with the margin).
  bool enters(const Site& box, float margin) const {
    float reach = std::max(box.halfSize.x, box.halfSize.z) * 1.42f + margin;
    int c0 = column(box.centre.x - reach), c1 = column(box.centre.x + reach);
    int r0 = column(box.centre.z - reach), r1 = column(box.centre.z + reach);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        for (const Sample& p : cells_[size_t(r) * kCells + size_t(c)])
          if (box.contains(p.point, margin)) return true;
    return false;
  }
  // True when a ball (a tree's crown) stands close in front of a camera's eye, within `near` along
  // its look, where it would fill the picture.
  bool screens(Vec3 centre, float radius, float near) const {
    float reach = radius + near;
    int c0 = column(centre.x - reach), c1 = column(centre.x + reach);
    int r0 = column(centre.z - reach), r1 = column(centre.z + reach);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        for (const Sample& p : cells_[size_t(r) * kCells + size_t(c)]) {
          if (length(p.look) == 0) continue;
          const Vec3 d = centre - p.point;
          const float t = std::clamp(d.x * p.look.x + d.y * p.look.y + d.z * p.look.z, 0.0f, near);
          if (length(d - p.look * t) < radius) return true;
        }
    return false;
  }
  // True when an eye on a route or at a station comes within `nearest` of the card, or sees it
  // within kLeastCardAngle of its plane or from behind: either way it would show as the flat
  // picture it is. The view counts widely, as the camera turns late towards its look.
  bool showsFlat(const CardFace& card, float nearest) const {
    for (const Sample& e : eyes_) {
      if (length(e.look) == 0) continue;
      if (std::hypot(e.point.x - card.centre.x, e.point.z - card.centre.z) < nearest) return true;
      const std::optional<float> angle = cardViewAngle(e.point, e.look, card, kWideView);
      if (angle && *angle < kLeastCardAngle + 5) return true;
    }
    return false;
  }

 private:
  static constexpr float kWideView = 55;
  struct Sample {
    Vec3 point, look;
  };
  std::vector<Sample> eyes_;
  static constexpr int kCells = 24;
  static int column(float v) { return std::clamp(int((v + kHalfExtent + 250) / 125), 0, kCells - 1); }
  static size_t cellOf(float x, float z) { return size_t(column(z)) * kCells + size_t(column(x)); }
  std::vector<Sample> cells_[kCells * kCells];
};

// A spot the woods, bushes, rocks and wild flowers may take: its place on the jittered grid, its
// place in the shuffled order and two draws (`a`, `b`) that pick its kind, size and turn.
struct Candidate {
  float x, z, order, a, b;
};

// The grid of candidate spots, one per 36-unit cell, jittered within its cell, in a shuffled
// order that depends only on the placement seed.
std::vector<Candidate> candidateGrid() {
  std::vector<Candidate> grid;
  constexpr float kStep = 36;
  for (int j = 0; j < int(kExtent / kStep); ++j)
    for (int i = 0; i < int(kExtent / kStep); ++i) {
      uint32_t ui = uint32_t(i), uj = uint32_t(j);
      float x = -kHalfExtent + (i + 0.15f + 0.7f * content::hashUnit(ui, uj, 1, kPlacementSeed)) * kStep;
      float z = -kHalfExtent + (j + 0.15f + 0.7f * content::hashUnit(ui, uj, 2, kPlacementSeed)) * kStep;
      grid.push_back({x, z, content::hashUnit(ui, uj, 3, kPlacementSeed), content::hashUnit(ui, uj, 4, kPlacementSeed),
                      content::hashUnit(ui, uj, 5, kPlacementSeed)});
    }
  std::sort(grid.begin(), grid.end(), [](const Candidate& l, const Candidate& r) { return l.order < r.order; });
  return grid;
}

}  // namespace

// What the placement steps share while they run.
struct WorldPlan::PlacementPass {
  explicit PlacementPass(const std::vector<Track>& tracks) : routes(tracks) {}

  // True when a thing of `radius` at (x, z) stays `factor` times the sum of the radii away from
  // everything that holds ground already.
  bool spaced(float x, float z, float radius, float factor) const {
    for (const Taken& t : taken)
      if (std::hypot(t.x - x, t.z - z) < (t.radius + radius) * factor) return false;
    return true;
  }

  struct Taken {
    float x, z, radius;
  };
  const RouteSamples routes;     // every camera route and creature path
  std::vector<Taken> taken;      // the ground held by what stands already
  std::vector<Candidate> grid;   // the spots of the woods, bushes, rocks and wild flowers
  int cards = 0;                 // cards of woods placed; they take the two pictures in turn
};

std::vector<const Site*> WorldPlan::keepOut() const {
  std::vector<const Site*> sites{&cottage_, &bridge_, &bigTree_};
  for (const Site& s : modelSites_) sites.push_back(&s);
  return sites;
}

// Records a placement with its keep-out box and its shadow proxies.
void WorldPlan::addPlacement(const Placement& p) {
  placements_.push_back(p);
  const ModelKind kind = sceneModels()[size_t(p.model)].kind;
  if (isCreature(kind) || kind == ModelKind::cottage || kind == ModelKind::bridge) {
    if (kind == ModelKind::cottage) {
      // Walls and the lower half of the roof.
      occluders_.push_back({Occluder::Shape::box, {cottage_.centre.x, cottageGround_ + 45, cottage_.centre.z},
                            {100, 45, 65}, cottage_.yaw, 0});
      occluders_.push_back({Occluder::Shape::box, {cottage_.centre.x, cottageGround_ + 118, cottage_.centre.z},
                            {108, 28, 42}, cottage_.yaw, 0});
    } else if (kind == ModelKind::bridge) {
      occluders_.push_back({Occluder::Shape::box, {bridge_.centre.x, bridgeDeck(), bridge_.centre.z},
                            {bridge_.halfSize.x, 5, 38}, bridge_.yaw, 0.1f});
    }
    return;
  }
  const ModelShape s = modelShape(kind);
  const float k = p.scale;
  // Soft low plants get no box; the big tree's trunk has its own site, which the routes were laid
  // against (they pass under its crown).
  bool bigTree = std::hypot(p.base.x - bigTree_.centre.x, p.base.z - bigTree_.centre.z) < 1;
  if (kind == ModelKind::fern || kind == ModelKind::reeds || kind == ModelKind::flowers || bigTree) {
    if (bigTree) addShadowProxies(p, kind);
    return;
  }
  Site site;
  site.name = std::string(sceneModels()[size_t(p.model)].file) + " placement " + std::to_string(placements_.size() - 1);
  site.yaw = p.yaw;
  if (kind == ModelKind::fence) {
    site.centre = {p.base.x, p.base.y + s.height * k * 0.5f, p.base.z};
    site.halfSize = {s.footprint * k + 4, s.height * k * 0.5f, 6};
  } else if (kind == ModelKind::woodPile) {
    site.centre = {p.base.x, p.base.y + s.height * k * 0.5f, p.base.z};
    site.halfSize = {50 * k, s.height * k * 0.5f, 26 * k};
  } else {
    float radius = std::max({s.crownRadii.x, s.crownRadii.z, s.footprint, s.trunkRadius}) * k;
    if (kind == ModelKind::rock) radius = s.footprint * k;
    site.centre = {p.base.x, p.base.y + s.height * k * 0.5f, p.base.z};
    site.halfSize = {radius, s.height * k * 0.5f, radius};
    site.yaw = 0;   // round things: the box stands square to the axes, as placing checked it
  }
  modelSites_.push_back(site);
  addShadowProxies(p, kind);
}

// A tree's or bush's trunk as a cylinder and its crown as a soft ellipsoid.
void WorldPlan::addShadowProxies(const Placement& p, ModelKind kind) {
  const ModelShape s = modelShape(kind);
  const float k = p.scale;
  if (isTree(kind) || kind == ModelKind::bush) {
    float crownBottom = s.crownCentre.y - s.crownRadii.y;
    if (s.trunkRadius > 0)
      occluders_.push_back({Occluder::Shape::cylinder, {p.base.x, p.base.y + crownBottom * k * 0.55f, p.base.z},
                            {s.trunkRadius * k, crownBottom * k * 0.55f, s.trunkRadius * k}, 0, 0});
    occluders_.push_back({Occluder::Shape::ellipsoid, p.base + s.crownCentre * k, s.crownRadii * (k * 0.92f), 0,
                          s.crownTransmittance});
  }
}

float WorldPlan::bridgeDeck() const {
  RiverCourse::Nearest n = rivers_[0].nearest(bridge_.centre.x, bridge_.centre.z);
  return n.level + 32;
}

void WorldPlan::planPlacements() {
  placements_.clear();
  modelSites_.clear();
  occluders_.clear();
  PlacementPass pass(valleyTracks(*this));
  placeCottageAndYard(pass);
  placeBridge();
  placeBigTree(pass);
  pass.grid = candidateGrid();
  placeCardsBeyondRiverGaps(pass);
  placeRimCards(pass);
  placeWoods(pass);
  placeBushes(pass);
  placeRocks(pass);
  placeReedsAndFerns(pass);
  placeCottageGarden(pass);
  placeWildFlowers(pass);
  placeCreatures();
}

// The lowest drawn ground under a model's footprint, turned and scaled; the highest into
// `highest` when given.
float WorldPlan::lowestGroundUnder(ModelKind kind, float x, float z, float yaw, float scale, float* highest) const {
  float low = 1e9f, high = -1e9f;
  for (Vec2 f : footprintPoints(kind)) {
    Vec3 d = turned({f.x * scale, f.z * scale}, yaw);
    float h = meshHeightAt(x + d.x, z + d.z);
    low = std::min(low, h);
    high = std::max(high, h);
  }
  if (highest) *highest = high;
  return low;
}

// Clear of the water (surface and drawn ground) and of the footpaths by `margin`.
bool WorldPlan::dryAndOffPaths(ModelKind kind, float x, float z, float yaw, float scale, float margin) const {
  float reach = modelShape(kind).footprint * scale + margin;
  for (const RiverCourse& c : rivers_)
    if (c.nearest(x, z).distance < c.nearest(x, z).width * 0.5f + reach) return false;
  for (const Path& p : paths_)
    if (p.distance(x, z) < p.halfWidth + reach) return false;
  for (Vec2 f : footprintPoints(kind)) {
    Vec3 d = turned({f.x * scale, f.z * scale}, yaw);
    if (meshHeightAt(x + d.x, z + d.z) < waterAt(x + d.x, z + d.z) + 4) return false;
  }
  return true;
}

// Places a model standing at (x, z) when it fits: ground not too uneven for it, clear of every
// route and path. Returns true when placed.
bool WorldPlan::standIfClear(PlacementPass& pass, int model, float x, float z, float yaw, float scale, float spacing) {
  const ModelKind kind = sceneModels()[size_t(model)].kind;
  const ModelShape s = modelShape(kind);
  if (std::fabs(x) > kHalfExtent - 40 || std::fabs(z) > kHalfExtent - 40) return false;
  float high = 0, low = lowestGroundUnder(kind, x, z, yaw, scale, &high);
  if (high - low > s.sink * scale) return false;
  float radius = std::max({s.crownRadii.x, s.footprint, s.trunkRadius}) * scale;
  if (!pass.spaced(x, z, radius, spacing)) return false;
  Placement p{model, {x, low, z}, yaw, scale};
  // The keep-out box this placement would get must stay clear of every route and path.
  Site box{"", {x, low + s.height * scale * 0.5f, z}, {radius, s.height * scale * 0.5f + 10, radius}, 0};
  if (pass.routes.enters(box, kRouteMargin)) return false;
  // A tree's or bush's crown never stands right in front of a camera.
  if ((isTree(kind) || kind == ModelKind::bush) &&
      pass.routes.screens(p.base + s.crownCentre * scale, s.crownRadii.x * scale, kScreenDistance))
    return false;
  for (const Site* site : {&cottage_, &bridge_, &bigTree_}) {
    Vec3 d = site->centre - box.centre;
    if (std::hypot(d.x, d.z) < std::max(site->halfSize.x, site->halfSize.z) + radius + 20) return false;
  }
  addPlacement(p);
  pass.taken.push_back({x, z, radius});
  return true;
}

// The cottage, built for its site, its fence and its wood pile.
void WorldPlan::placeCottageAndYard(PlacementPass& pass) {
  const float cottageYaw = cottage_.yaw;
  auto yardPoint = [&](float lx, float lz) {
    Vec3 d = turned({lx, lz}, cottageYaw);
    return Vec2{cottage_.centre.x + d.x, cottage_.centre.z + d.z};
  };
  addPlacement({modelIndex(ModelKind::cottage), {cottage_.centre.x, cottageGround_, cottage_.centre.z}, cottageYaw, 1});
  pass.taken.push_back({cottage_.centre.x, cottage_.centre.z, 150});
  {
    Vec2 at = yardPoint(-152, 0);
    float yaw = cottageYaw + 90;
    addPlacement({modelIndex(ModelKind::fence), {at.x, lowestGroundUnder(ModelKind::fence, at.x, at.z, yaw, 1, nullptr), at.z}, yaw, 1});
  }
  // The wood pile along a long wall of the cottage, at the first spot (front, front by the west
  // end, back) that is off the paths and well back from the river's bank.
  for (auto [lx, lz] : {std::pair{40.0f, -94.0f}, std::pair{-90.0f, -94.0f}, std::pair{40.0f, 94.0f}}) {
    Vec2 at = yardPoint(lx, lz);
    const float yaw = cottageYaw;
    bool clear = dryAndOffPaths(ModelKind::woodPile, at.x, at.z, yaw, 1, 5);
    for (const RiverCourse& c : rivers_) {
      RiverCourse::Nearest r = c.nearest(at.x, at.z);
      clear = clear && r.distance > r.width * 0.5f + modelShape(ModelKind::woodPile).footprint + 30;
    }
    if (!clear) continue;
    addPlacement({modelIndex(ModelKind::woodPile), {at.x, lowestGroundUnder(ModelKind::woodPile, at.x, at.z, yaw, 1, nullptr), at.z}, yaw, 1});
    break;
  }
}

// The footbridge, built for its site.
void WorldPlan::placeBridge() { addPlacement({modelIndex(ModelKind::bridge), bridge_.centre, bridge_.yaw, 1}); }

// The big tree the routes look at.
void WorldPlan::placeBigTree(PlacementPass& pass) {
  float x = bigTree_.centre.x, z = bigTree_.centre.z;
  addPlacement({modelIndex(ModelKind::oak), {x, lowestGroundUnder(ModelKind::oak, x, z, 30, 1.12f, nullptr), z}, 30, 1.12f});
  pass.taken.push_back({x, z, modelShape(ModelKind::oak).crownRadii.x * 1.12f});
}

// Where the main river runs out through the rim at either end, the hills part down to the water
// and the terrain ends: cards of woods stand side by side beyond each gap, along the whole
// stretch of the edge where the rim stays low, so the horizon seen through the gap is trees and
// never the end of the ground. They stand past the course's end (off the water) and reach well
// below the gap's floor. They are placed first, as the farthest.
void WorldPlan::placeCardsBeyondRiverGaps(PlacementPass& pass) {
  const RiverCourse& river = rivers_[0];
  const ModelShape s = modelShape(ModelKind::backdrop);
  for (const CoursePoint& end : {river.points.front(), river.points.back()}) {
    const bool east = end.x > 0;
    const int col = east ? kGridPoints - 1 : 0;
    float lowFrom = 1e9f, lowTo = -1e9f;
    for (int row = 0; row < kGridPoints; ++row)
      if (gridPoint(col, row).y < kLowRim) lowFrom = std::min(lowFrom, gridPoint(col, row).z), lowTo = std::max(lowTo, gridPoint(col, row).z);
    if (lowFrom > lowTo) continue;
    const float half = s.footprint, from = lowFrom - 60, to = lowTo + 60;
    const int count = std::max(1, int(std::ceil((to - from) / (2 * half * 0.9f))));
    // Facing back into the valley, well beyond the course's end, so they read as woods in the
    // distance. Neighbours stand in two staggered rows, the back row wholly behind the front
    // one's cards, and the back row is placed (and so drawn) first: seen from anywhere in the
    // valley each card's soft edge then blends over the woods behind it, never over the sky.
    const float front = std::fabs(end.x) + end.width * 0.5f + 250;
    const float back = front - 3 * kBackdropDepth;
    const float yaw = east ? 180 : 0;
    for (int row = 1; row >= 0; --row)
      for (int k = row; k < count; k += 2) {
        const float x = (east ? 1 : -1) * (row ? back : front);
        const float z = count == 1 ? (from + to) / 2 : from + half * 0.9f + (to - from - 2 * half * 0.9f) * float(k) / float(count - 1);
        const float turn = yaw + 8.0f * float(k % 2 ? 1 : -1);   // not quite in line, as woods stand
        addPlacement({modelIndex(ModelKind::backdrop, pass.cards % 2), {x, lowestGroundUnder(ModelKind::backdrop, x, z, turn, 1, nullptr), z}, turn, 1});
        pass.taken.push_back({x, z, half});
        ++pass.cards;
      }
  }
}

// Background cards along the rim, on the hills behind everything the routes see, each facing
// the valley's middle; none where an eye would come near it or see it nearly edge-on. Nearer
// than the cards beyond the gaps, they are placed (and so drawn) after them.
void WorldPlan::placeRimCards(PlacementPass& pass) {
  for (int k = 0, rimCards = 0; k < 48 && rimCards < 14; ++k) {
    float a = 6.2831853f * (k * 7 % 48) / 48.0f;
    float x = std::clamp(1700 * std::cos(a), -1150.0f, 1150.0f), z = std::clamp(1700 * std::sin(a), -1150.0f, 1150.0f);
    int model = modelIndex(ModelKind::backdrop, pass.cards % 2);
    const ModelShape s = modelShape(ModelKind::backdrop);
    float yaw = headingOf(-x, -z) + 10.0f * float(k % 3 - 1), high = 0;
    if (!dryAndOffPaths(ModelKind::backdrop, x, z, yaw, 1, 0)) continue;
    float low = lowestGroundUnder(ModelKind::backdrop, x, z, yaw, 1, &high);
    if (high - low > s.sink) continue;
    if (!pass.spaced(x, z, s.footprint, 0.9f)) continue;
    Site box{"", {x, low + s.height * 0.5f, z}, {s.footprint, s.height * 0.5f, s.footprint}, 0};
    if (pass.routes.enters(box, kRouteMargin)) continue;
    const Placement card{model, {x, low, z}, yaw, 1};
    if (pass.routes.showsFlat(backdropCard(card), kNearestCard)) continue;
    addPlacement(card);
    pass.taken.push_back({x, z, s.footprint});
    ++pass.cards;
    ++rimCards;
  }
}

// The woods: conifers high up, birches where the woods thin out, oaks and limes elsewhere.
void WorldPlan::placeWoods(PlacementPass& pass) {
  int trees = 0, oakCopy = 0;
  for (const Candidate& c : pass.grid) {
    if (trees >= 36) break;
    if (std::fabs(c.x) > 1120 || std::fabs(c.z) > 1120) continue;
    float density = woodDensity(c.x, c.z);
    if (density < 0.25f + 0.35f * c.a) continue;
    float ground = groundAt(c.x, c.z);
    ModelKind kind = ground > 280 && c.b < 0.4f ? ModelKind::conifer
                     : density < 0.7f && c.b < 0.6f ? ModelKind::birch
                     : c.b < 0.85f ? ModelKind::oak : ModelKind::lime;
    int model = modelIndex(kind, kind == ModelKind::oak ? (oakCopy % 2) : 0);
    float scale = 0.85f + 0.3f * c.b;
    if (!dryAndOffPaths(kind, c.x, c.z, 0, scale, 30)) continue;
    if (standIfClear(pass, model, c.x, c.z, 360 * c.a, scale, 0.7f)) {
      ++trees;
      if (kind == ModelKind::oak) ++oakCopy;
    }
  }
}

// Bushes at the woods' edges and along the meadows' rims.
void WorldPlan::placeBushes(PlacementPass& pass) {
  int bushes = 0;
  for (const Candidate& c : pass.grid) {
    if (bushes >= 16) break;
    float density = woodDensity(c.x, c.z);
    if (density < 0.04f || density > 0.6f || std::fabs(c.x) > 1100 || std::fabs(c.z) > 1100) continue;
    ModelKind kind = ModelKind::bush;
    int model = c.b < 0.5f ? modelIndex(kind, 0) : modelIndex(kind, 1);
    float scale = 0.8f + 0.4f * c.a;
    if (!dryAndOffPaths(kind, c.x, c.z, 0, scale, 15)) continue;
    if (standIfClear(pass, model, c.x, c.z, 360 * c.b, scale, 0.9f)) ++bushes;
  }
}

// Rocks where the slope is steep.
void WorldPlan::placeRocks(PlacementPass& pass) {
  int rocks = 0;
  for (const Candidate& c : pass.grid) {
    if (rocks >= 8) break;
    if (std::fabs(c.x) > 1100 || std::fabs(c.z) > 1100 || fine_.normal(c.x, c.z).y > 0.9f) continue;
    int model = modelIndex(ModelKind::rock, c.b < 0.5f ? 0 : 1);
    float scale = 0.8f + 0.6f * c.a;
    if (!dryAndOffPaths(ModelKind::rock, c.x, c.z, 0, scale, 10)) continue;
    if (standIfClear(pass, model, c.x, c.z, 360 * c.b, scale, 1.2f)) ++rocks;
  }
}

// Reeds at the water's edge, ferns in the damp ground a little further up the banks.
void WorldPlan::placeReedsAndFerns(PlacementPass& pass) {
  int reeds = 0, ferns = 0;
  for (int round = 0; round < 2; ++round)
    for (size_t r = 0; r < rivers_.size(); ++r) {
      const RiverCourse& river = rivers_[r];
      for (size_t i = 7; i + 7 < river.points.size(); i += 3) {
        const CoursePoint& p = river.points[i];
        uint32_t salt = uint32_t(i * 2 + r * 1000 + uint32_t(round) * 5000);
        if (content::hashUnit(salt, 7, 0, kPlacementSeed) > 0.7f) continue;
        const CoursePoint& q = river.points[i + 1];
        float tx = q.x - p.x, tz = q.z - p.z, l = std::hypot(tx, tz);
        float side = content::hashUnit(salt, 8, 0, kPlacementSeed) < 0.5f ? -1.0f : 1.0f;
        ModelKind kind = round == 0 ? ModelKind::reeds : ModelKind::fern;
        float out = round == 0 ? 32 : 85 + 60 * content::hashUnit(salt, 9, 0, kPlacementSeed);
        float x = p.x - tz / l * side * (p.width * 0.5f + out), z = p.z + tx / l * side * (p.width * 0.5f + out);
        float scale = 0.85f + 0.3f * content::hashUnit(salt, 10, 0, kPlacementSeed);
        float yaw = 360 * content::hashUnit(salt, 11, 0, kPlacementSeed);
        if (!dryAndOffPaths(kind, x, z, yaw, scale, 2)) continue;
        if (round == 0 && reeds < 12 && standIfClear(pass, modelIndex(kind), x, z, yaw, scale, 1.0f)) ++reeds;
        if (round == 1 && ferns < 10 && standIfClear(pass, modelIndex(kind), x, z, yaw, scale, 1.0f)) ++ferns;
      }
    }
}

// A cottage garden: bushes and flowers round the yard's edge, off the paths and the bank.
void WorldPlan::placeCottageGarden(PlacementPass& pass) {
  int gardenBushes = 0, gardenFlowers = 0;
  for (int k = 0; k < 160 && gardenBushes + gardenFlowers < 5; ++k) {
    const float a = 6.2831853f * content::hashUnit(uint32_t(k), 12, 0, kPlacementSeed);
    const float r = 200 + 160 * content::hashUnit(uint32_t(k), 13, 0, kPlacementSeed);
    const float x = cottage_.centre.x + r * std::cos(a), z = cottage_.centre.z + r * std::sin(a);
    const ModelKind kind = k % 3 == 0 ? ModelKind::bush : ModelKind::flowers;
    if ((kind == ModelKind::bush && gardenBushes >= 2) || (kind == ModelKind::flowers && gardenFlowers >= 3)) continue;
    const float scale = 0.8f + 0.3f * content::hashUnit(uint32_t(k), 14, 0, kPlacementSeed);
    if (!dryAndOffPaths(kind, x, z, 0, scale, 25)) continue;
    const int model = kind == ModelKind::bush ? modelIndex(kind, gardenBushes % 2) : modelIndex(kind);
    if (!standIfClear(pass, model, x, z, 360 * content::hashUnit(uint32_t(k), 15, 0, kPlacementSeed), scale, 1.0f)) continue;
    ++(kind == ModelKind::bush ? gardenBushes : gardenFlowers);
  }
}

// Wild flowers in the open meadows.
void WorldPlan::placeWildFlowers(PlacementPass& pass) {
  int flowers = 0;
  for (const Candidate& c : pass.grid) {
    if (flowers >= 11) break;
    if (!isMeadow(c.x, c.z) || c.a > 0.5f) continue;
    if (standIfClear(pass, modelIndex(ModelKind::flowers), c.x, c.z, 360 * c.b, 0.8f + 0.4f * c.a, 1.5f)) ++flowers;
  }
}

// The creatures, spread over their paths: birds in threes, dragonflies in pairs, four moths;
// a watched path has one creature, from the start of its loop.
void WorldPlan::placeCreatures() {
  for (size_t i = 0; i < creatures_.size(); ++i) {
    const CreaturePath& path = creatures_[i];
    int segments = int(path.loop.size());
    ModelKind kind = creatureKind(path);
    if (path.watched()) {
      Placement p{modelIndex(kind), path.loop.front(), 0, 1, int(i), 0};
      p.watched = true;
      addPlacement(p);
      continue;
    }
    int count = kind == ModelKind::bird ? 3 : kind == ModelKind::dragonfly ? 2 : 4;
    for (int c = 0; c < count; ++c)
      addPlacement({modelIndex(kind), path.loop.front(), 0, 1, int(i), segments * c / count});
  }
}

}  // namespace world
