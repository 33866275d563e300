// world_plan.h — the one plan of the valley that every generated data file is derived from: the
// height field, the ground layers, the river courses, the cottage and bridge sites, the paths,
// the woods and meadows, the creatures' flight paths and the objects that cast baked shadows.
//
// Frame: y up, x west → east, z south → north; the terrain spans x, z ∈ [−1250, 1250] as a 40 × 40
// grid whose row 0 is the north edge. Steps that write files read the plan; they never re-derive
// where things are. Later content (river file, scene map, grass) adds to the plan here.
#pragma once

#include <string>
#include <vector>

#include "media/generator/height_field.h"
#include "media/generator/model_catalog.h"
#include "media/media_catalog.h"   // where the sun stands

namespace world {

inline constexpr float kExtent = 2500.0f;          // terrain width and depth, world units
inline constexpr float kHalfExtent = kExtent / 2;
inline constexpr int kGridPoints = 40;             // terrain grid points per row and per column
inline constexpr float kCell = kExtent / float(kGridPoints - 1);
inline constexpr float kGrassHeight = 34.0f;       // a grass tuft, the least clearance of an eye

// Unit vector from the ground towards the sun.
Vec3 sunDirection();

// Ground layers of the terrain file, in file order (layer numbers 1 … 5; 0 is the black base).
enum class Ground { meadow = 1, earth, rock, bank, bed };
inline constexpr int kGroundLayers = 5;
// Texture file name of a layer under "Texture\Terra\", and of the black base layer 0.
const char* groundTextureName(Ground ground);
inline constexpr const char* kBlackLayerName = "Black.bmp";

// A river course: its centre line from upstream to downstream, sampled every few units, with the
// water's width and surface height at each sample.
struct CoursePoint {
  float x = 0, z = 0;
  float width = 0;   // water surface width
  float level = 0;   // water surface height
};

struct RiverCourse {
  std::string name;
  std::vector<CoursePoint> points;
  float depth = 0;   // bed below the surface at the centre line
  // Arc length from where this course's water and banks meet the water of the course it joins
  // (its mouth, at that course's level); its length when it joins none.
  float mouthAlong = 0;

  struct Nearest {
    float distance = 1e9f;   // from the centre line
    float width = 0, level = 0;
    float along = 0;         // arc length from the first point
    Vec2 tangent;            // unit, downstream
  };
  Nearest nearest(float x, float z) const;
  float length() const;
  // Indices of the points from which the water falls to the next point: the steps of a course
  // that comes down a steep slope in pools and falls (none on a course that only flows).
  std::vector<size_t> falls() const;
  // The highest water surface of the course's points whose water reaches into the square of half
  // side `reach` round (x, z) (the cells of the terrain grid round a point), or a very low value
  // when none does.
  float highestWaterAround(float x, float z, float reach) const;
};

// A fall is where the water drops more steeply than this (height per unit along the course).
inline constexpr float kFallSlope = 1.0f;

// A placed thing the eye must keep out of: an upright box turned by `yaw` degrees about y.
struct Site {
  std::string name;
  Vec3 centre;        // centre of the box
  Vec3 halfSize;      // half extents along the box's own x, y, z before turning
  float yaw = 0;      // degrees, turning the box's +x towards +z
  bool contains(Vec3 p, float margin) const;
};

// A shape that casts a baked shadow (trees, the cottage): boxes turned about y, ellipsoids
// (crowns, letting `transmittance` of the light through) and upright cylinders (trunks).
struct Occluder {
  enum class Shape { box, ellipsoid, cylinder };
  Shape shape = Shape::box;
  Vec3 centre;
  Vec3 halfSize;          // cylinder: x = radius, y = half height
  float yaw = 0;          // boxes only, degrees
  float transmittance = 0;
};

// A closed flight path of animated creatures: key points in flight order (the last joins the
// first), flown at a constant speed (world units per 0.1 s).
//
// A watched path carries, for each key, the station the camera watches from while the creature
// flies the segment that starts there (the track's look-at points); it may also give each key a
// speed of its own and a pause (time units the creature hovers there before flying on).
struct CreaturePath {
  std::string name;
  std::vector<Vec3> loop;
  float speed = 0;
  float clearance = 0;   // least height above the ground or the water along the whole path
  std::vector<Vec3> stations = {};   // empty, or one per key of `loop`: the path may be watched
  std::vector<float> speeds = {};    // empty, or one per key (replacing `speed`)
  std::vector<float> pauses = {};    // empty, or one per key
  bool watched() const { return !stations.empty(); }
};

// A model of the scene map standing in the valley or flying one of the creature paths.
struct Placement {
  int model = 0;          // index into sceneModels()
  Vec3 base;              // static: the ground point under the model's base point; flying: where its path starts
  float yaw = 0;          // degrees, turning the model's +x towards +z
  float scale = 1;        // of the model as authored
  int creature = -1;      // flying: index into creaturePaths()
  int startSegment = 0;   // flying: the segment of its path it starts on
  bool watched = false;   // flying: the camera may watch it (drawn only while watched)
};

// A footpath: a centre polyline and its half width.
struct Path {
  std::vector<Vec2> points;
  float halfWidth = 0;
  float distance(float x, float z) const;
};

class WorldPlan {
 public:
  // The valley, built once per process (a fraction of a second); every call returns the same plan.
  static const WorldPlan& valley();

  // Fine height field (513 × 513 over the terrain), eroded, with rivers, paths and yard carved.
  const HeightField& fine() const { return fine_; }
  float groundAt(float x, float z) const { return fine_.sample(x, z); }

  // The 40 × 40 terrain grid as the terrain file stores it: positions on the nominal grid.
  Vec3 gridPoint(int col, int row) const;
  Ground gridLayer(int col, int row) const;
  // Ground height of the drawn terrain mesh under (x, z): the triangle the terrain splits each
  // cell into (checkerboard diagonals), off the grid clamped to the edge.
  float meshHeightAt(float x, float z) const;
  // The higher of the drawn mesh and the fine field: what an eye or a creature must clear.
  float surfaceAt(float x, float z) const;
  // Water surface height over (x, z), or a very low value where no river runs.
  float waterAt(float x, float z) const;

  const std::vector<RiverCourse>& rivers() const { return rivers_; }   // main river first
  const Site& cottage() const { return cottage_; }
  Vec3 chimneyTop() const { return {-357, 199, -468}; }
  float cottageGround() const { return cottageGround_; }
  const Site& bridge() const { return bridge_; }
  float bridgeDeck() const;   // height of the bridge's walking surface
  // The old broad-leaved tree on the east meadow that routes look at (its trunk keeps eyes out).
  const Site& bigTree() const { return bigTree_; }
  const std::vector<Path>& paths() const { return paths_; }
  // Boxes the camera must not enter: the cottage, the bridge, the big tree's trunk and the box of
  // every tree, bush, rock, backdrop card, fence and wood pile the scene map places.
  std::vector<const Site*> keepOut() const;

  // 0 … 1: how densely trees stand here (hills, away from water, paths and the yard).
  float woodDensity(float x, float z) const;
  // True on open meadow: meadow ground, not water, bank, path, yard, rock or wood.
  bool isMeadow(float x, float z) const;

  const std::vector<CreaturePath>& creaturePaths() const { return creatures_; }

  // The scene map's placements, static ones first, then the creatures; planned last, clear of
  // the camera routes, the creature paths, the water, the paths and each other.
  const std::vector<Placement>& placements() const { return placements_; }

  // Objects that darken the baked shadow picture: trunks and crowns of the placed trees, the
  // cottage and the bridge, made from the placements above, so the bake and the map agree.
  const std::vector<Occluder>& occluders() const { return occluders_; }

 private:
  WorldPlan();
  void layRivers();
  void laySites();
  float valleyShape(float x, float z) const;
  void shapeTerrain();
  void paintLayers();
  void holdTheWaterInItsBanks();
  void planCreatures();
  void planWatchedCreatures();   // creature_watch.cpp

  // The scene map's placements (world_placements.cpp): planPlacements() runs the steps below in
  // this order, the cottage, the bridge and the big tree first, then the cards of woods (the
  // farthest), the trees and down to the flowers, the creatures last; each static thing keeps
  // clear of what stands already.
  struct PlacementPass;   // what the steps share: the routes' samples, the ground taken, the grid
  void planPlacements();
  void placeCottageAndYard(PlacementPass& pass);
  void placeBridge();
  void placeBigTree(PlacementPass& pass);
  void placeCardsBeyondRiverGaps(PlacementPass& pass);
  void placeRimCards(PlacementPass& pass);
  void placeWoods(PlacementPass& pass);
  void placeBushes(PlacementPass& pass);
  void placeRocks(PlacementPass& pass);
  void placeReedsAndFerns(PlacementPass& pass);
  void placeCottageGarden(PlacementPass& pass);
  void placeWildFlowers(PlacementPass& pass);
  void placeCreatures();
  float lowestGroundUnder(ModelKind kind, float x, float z, float yaw, float scale, float* highest) const;
  bool dryAndOffPaths(ModelKind kind, float x, float z, float yaw, float scale, float margin) const;
  bool standIfClear(PlacementPass& pass, int model, float x, float z, float yaw, float scale, float spacing);
  void addPlacement(const Placement& placement);
  void addShadowProxies(const Placement& placement, ModelKind kind);

  HeightField fine_;
  std::vector<float> gridY_;
  std::vector<Ground> gridLayer_;
  std::vector<RiverCourse> rivers_;
  Site cottage_, bridge_, bigTree_;
  float cottageGround_ = 0;
  std::vector<Path> paths_;
  std::vector<CreaturePath> creatures_;
  std::vector<Placement> placements_;
  std::vector<Site> modelSites_;
  std::vector<Occluder> occluders_;
};

}  // namespace world
