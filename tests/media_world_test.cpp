// media_world_test.cpp — the content generator's world plan and what it derives: the route check
// (routes into a hill, out of the terrain, into the cottage, looking past the rim, seeing a
// backdrop card nearly edge-on or framed by a wall for a second are refused), the terrain file's
// layout and layer map, the baked shadow's direction and placement on the picture, the sky faces'
// geometry and the sky-box and camera-tracks files; the watched creatures' paths and the check of
// the camera that watches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "media/generator/creature_watch.h"
#include "media/generator/ground_textures.h"
#include "media/generator/land_file.h"
#include "media/generator/route_check.h"
#include "media/generator/shadow_bake.h"
#include "media/generator/sky.h"
#include "media/generator/tracks.h"
#include "media/generator/world_plan.h"

using namespace world;

namespace {

// A straight one-segment track from `a` to `b` (control points on the line), at `speed`.
Track straight(const std::string& name, Vec3 a, Vec3 b, std::optional<Vec3> lookAt = std::nullopt) {
  Track t;
  t.name = name;
  for (int k = 0; k < 4; ++k) {
    TrackKey key;
    key.point = a + (b - a) * (k / 3.0f);
    key.speed = k % 3 == 0 ? 8.0f : 0.0f;
    if (k == 0) key.lookAt = lookAt;
    t.keys.push_back(key);
  }
  return t;
}

Vec3 above(float x, float z, float height) { return {x, WorldPlan::valley().surfaceAt(x, z) + height, z}; }

// True when the track, up to where it first comes within grass height of the ground, passes
// through a keep-out box of the plan (a placed tree, rock or card, the cottage, the bridge).
bool entersKeepOut(const Track& t) {
  const WorldPlan& plan = WorldPlan::valley();
  for (int s = 0; s < t.segmentCount(); ++s)
    for (int j = 0; j <= 200; ++j) {
      const auto& k = t.keys;
      Vec3 p = bezierPoint(1 - j / 200.0f, k[size_t(3 * s)].point, k[size_t(3 * s + 1)].point, k[size_t(3 * s + 2)].point,
                           k[size_t(3 * s + 3)].point);
      if (std::fabs(p.x) > kHalfExtent || std::fabs(p.z) > kHalfExtent || p.y < plan.surfaceAt(p.x, p.z) + kGrassHeight)
        return false;
      for (const Site* site : plan.keepOut())
        if (site->contains(p, 20)) return true;
    }
  return false;
}

// The fixture made by `make` for the first sideways shift (in z) that keeps it clear of every
// placed model, so that it meets the ground, the edge or the view it is meant to test and not a
// tree that happens to stand in its way.
template <class Make>
Track clearLane(Make make) {
  for (int k = 0; k <= 16; ++k) {
    Track t = make(50.0f * float((k + 1) / 2) * (k % 2 ? 1.0f : -1.0f));
    if (!entersKeepOut(t)) return t;
  }
  ADD_FAILURE() << "every lane of '" << make(0).name << "' passes through a placed model";
  return make(0);
}

TEST(RouteCheck, RefusesRoutesThatEnterTheGroundABuildingOrTheEdgeOrLookPastTheRim) {
  const WorldPlan& plan = WorldPlan::valley();
  Vec3 cottage = plan.cottage().centre;
  // The meadow flight, on a lane clear of the placed trees.
  const Track meadow = clearLane([](float dz) { return straight("over the meadow", above(200, -300 + dz, 85), above(450, -480 + dz, 85)); });
  const Vec3 start = meadow.keys.front().point, end = meadow.keys.back().point;
  // The rim flight runs high over the east rim (above its trees).
  const float rimZ = 0;
  float rim = plan.surfaceAt(1050, rimZ);
  struct Case {
    const char* label;
    Track track;
    const char* says;
  };
  const Case cases[] = {
      // Level flight from the meadow east into the south-east hill.
      {"into a hill", clearLane([&](float dz) { return straight("into a hill", start, {900, start.y, start.z + dz}); }), "above the ground"},
      // Climbing east over the rim and out, looking up ahead at 23.5° (so no ray dips below the horizon).
      {"off the terrain", clearLane([](float dz) {
         const Vec3 from = above(600, dz, 85);
         return straight("off the terrain", from, above(1240, dz, 400), Vec3{from.x + 20000, from.y + 20000 * std::tan(0.41f), dz});
       }),
       "edge"},
      {"through the cottage", straight("through the cottage", {cottage.x - 400, cottage.y, cottage.z},
                                       {cottage.x + 300, cottage.y, cottage.z}),
       "inside the cottage"},
      // High over the east rim (above its trees), looking down and out beyond it.
      {"past the rim", straight("past the rim", {1050, rim + 700, rimZ}, {1050, rim + 700, rimZ + 60}, Vec3{3000, rim, rimZ}),
       "looks out past the rim"},
      // The meadow flight staring down at the ground under it.
      {"at the ground", straight("at the ground", start, end, Vec3{start.x + 60, start.y - 200, start.z}),
       "looks too steeply up or down"},
      // Over the meadow, looking east along the first segment and swung round west for the second.
      {"swinging round", routeThrough(plan, "swinging round",
                                      {{start.x, start.z, 85, 6, 0, Vec3{900, 100, start.z}},
                                       {(start.x + end.x) / 2, (start.z + end.z) / 2, 85, 6, 0, Vec3{-500, 100, end.z}},
                                       {end.x, end.z, 85, 6, 0, std::nullopt}}),
       "turns too fast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::optional<RouteProblem> problem = checkCameraRoute(plan, c.track);
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->message.find(c.says), std::string::npos) << problem->message;
    EXPECT_NE(problem->message.find("'" + std::string(c.label) + "'"), std::string::npos) << problem->message;
    EXPECT_NE(problem->message.find(", at ("), std::string::npos) << problem->message;
  }
  // The same meadow flight kept over the ground passes.
  std::optional<RouteProblem> none = checkCameraRoute(plan, meadow);
  EXPECT_FALSE(none.has_value()) << none->message;
}

TEST(RouteCheck, RefusesShotsThatACloseSurfaceFillsOrThatShowNoFarValley) {
  const WorldPlan& plan = WorldPlan::valley();
  const Site& cottage = plan.cottage();
  const float c = std::cos(cottage.yaw * 0.017453292f), s = std::sin(cottage.yaw * 0.017453292f);
  // A point `out` units north of the cottage's middle (along its own z) and `along` its length,
  // `height` above the ground.
  auto north = [&](float along, float out, float height = 90) {
    return above(cottage.centre.x + along * c - out * s, cottage.centre.z + along * s + out * c, height);
  };
  const Vec3 middle{cottage.centre.x, cottage.centre.y, cottage.centre.z};
  struct Case {
    const char* label;
    Track track;
    const char* says;   // null: accepted
  };
  const Case cases[] = {
      // Along the north wall some 90 units out, looking at it: the wall fills the picture.
      {"along the wall", straight("along the wall", north(-150, 180), north(150, 180), middle), "the cottage fills"},
      // Facing the wall from a little beyond the close distance: it fills the view, and nothing
      // far shows round it.
      {"facing the wall", straight("facing the wall", north(0, 300, 60), north(8, 296, 60), middle), "or the sky shows in no more than"},
      // From across the yard (on a lane clear of the placed bushes) the cottage stands in the valley.
      {"across the yard",
       clearLane([&](float d) { return straight("across the yard", north(-60 + d, 500), north(60 + d, 500), middle); }), nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    FramingRecord framing;
    std::optional<RouteProblem> problem = checkCameraRoute(plan, k.track, &framing);
    EXPECT_TRUE(framing.mostClosedIn().first) << "the views were sampled";
    if (!k.says) {
      EXPECT_FALSE(problem.has_value()) << problem->message;
      continue;
    }
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->message.find(k.says), std::string::npos) << problem->message;
    EXPECT_NE(problem->message.find("'" + std::string(k.label) + "', segment 0, at ("), std::string::npos) << problem->message;
    EXPECT_NE(problem->message.find("for a second from"), std::string::npos) << problem->message;
  }
}

TEST(FramingRecord, JudgesAShotByItsWorstSecond) {
  // Shots sampled fifteen times a second: open views (10% close, half far, the backdrop far off)
  // with one stretch of `seconds` from 2 s where `spoil` changes the view.
  struct Case {
    const char* label;
    float seconds;
    void (*spoil)(FramingRecord::Sample&);
    const char* says;   // null: accepted
    float shot = 6;     // seconds
  };
  const Case cases[] = {
      {"a wall sweeping past", 0.8f, [](FramingRecord::Sample& v) { v.view.closeCover = 0.9f; }, nullptr},
      {"a wall held", 1.2f, [](FramingRecord::Sample& v) { v.view.closeCover = 0.9f; }, "from 2.0 s a tree fills 90% of the view"},
      {"just over half, long", 3, [](FramingRecord::Sample& v) { v.view.closeCover = 0.55f; }, "fills 55%"},
      {"just half", 3, [](FramingRecord::Sample& v) { v.view.closeCover = 0.5f; }, nullptr},
      {"the far view lost a moment", 0.6f, [](FramingRecord::Sample& v) { v.view.farView = 0; }, nullptr},
      {"the far view lost", 1.5f, [](FramingRecord::Sample& v) { v.view.farView = 0.05f; }, "shows in no more than 5%"},
      {"a wall behind the creature", 2, [](FramingRecord::Sample& v) { v.backdrop = 60; }, "seen against the cottage, 60 units"},
      // A shot shorter than a second is judged whole.
      {"a short shot", 0.5f, [](FramingRecord::Sample& v) { v.view.closeCover = 0.8f; }, "fills 80%", 0.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    FramingRecord record;
    const float from = k.shot < 2 ? 0 : 2;
    for (int i = 0; float(i) / 15 < k.shot; ++i) {
      FramingRecord::Sample v;
      v.time = float(i) / 15;
      v.view = {0.1f, "the ground", 0.5f};
      if (v.time >= from - 1e-4f && v.time < from + k.seconds - 1e-4f) {
        v.view.closeSurface = "a tree";
        v.backdropSurface = "the cottage";
        k.spoil(v);
      }
      record.add(v);
    }
    const std::optional<FramingRecord::Problem> problem = record.problem();
    EXPECT_FALSE(record.summary().empty());
    if (!k.says) {
      EXPECT_FALSE(problem.has_value()) << problem->text;
    } else {
      ASSERT_TRUE(problem.has_value());
      EXPECT_NE(problem->text.find(k.says), std::string::npos) << problem->text;
    }
  }
}

TEST(RouteCheck, BackdropCardsMustBeSeenWellOffTheirPlaneAndFromTheFront) {
  // A card at the origin facing +x, reaching 100 to either side.
  const CardFace card{{0, 0, 0}, {1, 0, 0}, 100};
  struct Case {
    const char* label;
    Vec3 eye, forward;
    std::optional<float> angle;   // nothing: not in view
  };
  const Case cases[] = {
      // The least angle is at the card's ends.
      {"straight in front", {500, 0, 0}, {-1, 0, 0}, 78.7f},
      // Along the card's plane: its near end at 3.6°, its far end at 2.9°.
      {"nearly edge-on", {50, 0, 900}, {0, 0, -1}, 2.9f},
      {"from behind", {-500, 0, 0}, {1, 0, 0}, -90.0f},
      {"looking away", {500, 0, 0}, {1, 0, 0}, std::nullopt},
      // Only the card's end at z = −100 lies within the view, which looks past it.
      {"at the edge of the view", {300, 0, 300}, {-0.2079f, 0, -0.9781f}, 36.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<float> angle = cardViewAngle(c.eye, normalize(c.forward), card, 27);
    ASSERT_EQ(angle.has_value(), c.angle.has_value());
    if (angle) {
      EXPECT_NEAR(*angle, *c.angle, 0.5f);
    }
  }

  // The check a route's eye gets: the cards seen edge-on or from behind are refused by name; the
  // one seen from the front, or out of view, passes.
  const Track route = straight("by the card", {0, 0, 0}, {1, 0, 0});
  const std::vector<CardFace> cards{card, CardFace{{0, 0, 2000}, {-1, 0, 0}, 100}};
  std::optional<RouteProblem> edgeOn = checkCardsInView(cards, route, 2, {50, 0, 900}, {0, 0, -1});
  ASSERT_TRUE(edgeOn.has_value());
  EXPECT_NE(edgeOn->message.find("'by the card', segment 2"), std::string::npos) << edgeOn->message;
  EXPECT_NE(edgeOn->message.find("card at (0, 0) nearly edge-on"), std::string::npos) << edgeOn->message;
  std::optional<RouteProblem> behind = checkCardsInView(cards, route, 0, {500, 0, 2000}, {-1, 0, 0});
  ASSERT_TRUE(behind.has_value());
  EXPECT_NE(behind->message.find("card at (0, 2000) from behind"), std::string::npos) << behind->message;
  EXPECT_FALSE(checkCardsInView(cards, route, 0, {500, 0, 0}, {-1, 0, 0}).has_value());
  EXPECT_FALSE(checkCardsInView(cards, route, 0, {500, 0, 1000}, {1, 0, 0}).has_value());
  // The valley's own routes and stations pass it (their checks run in the scene map's tests and
  // at every build); its cards all face into the valley.
  for (const CardFace& c : backdropCards(WorldPlan::valley())) EXPECT_LT(c.centre.x * c.normal.x + c.centre.z * c.normal.z, 0.0f);
}

TEST(RouteCheck, CreaturePathsClearTheGroundByTheirOwnMargin) {
  const WorldPlan& plan = WorldPlan::valley();
  auto loop = [](const char* name, float height) {
    return clearLane([=](float dz) {
      return loopThrough(name, {above(0, -600 + dz, height), above(200, -650 + dz, height), above(100, -800 + dz, height)}, 4);
    });
  };
  EXPECT_TRUE(checkCreaturePath(plan, loop("low", 5), 12).has_value());
  std::optional<RouteProblem> clear = checkCreaturePath(plan, loop("clear", 60), 12);
  EXPECT_FALSE(clear.has_value()) << clear->message;
}

TEST(CreatureWatch, EveryWatchedPathPassesAndStationsLowFarMissingOrHiddenAreRefused) {
  const WorldPlan& plan = WorldPlan::valley();
  const std::vector<Track> tracks = valleyTracks(plan);
  int watchedPaths = 0;
  for (size_t i = 0; i < plan.creaturePaths().size(); ++i) {
    const CreaturePath& path = plan.creaturePaths()[i];
    if (!path.watched()) continue;
    SCOPED_TRACE(path.name);
    ++watchedPaths;
    const Track& track = tracks[size_t(creatureTrackIndex(plan, int(i)))];
    std::optional<RouteProblem> problem = checkCreatureWatch(plan, track, creatureKind(path));
    EXPECT_FALSE(problem.has_value()) << problem->message;
    // One creature flies it, from the start of its loop, and the camera may watch it.
    int placed = 0;
    for (const Placement& p : plan.placements())
      if (p.creature == int(i)) {
        ++placed;
        EXPECT_TRUE(p.watched);
        EXPECT_EQ(p.startSegment, 0);
      }
    EXPECT_EQ(placed, 1);
  }
  EXPECT_GE(watchedPaths, 3);

  // A bird circling over the north meadow, watched from the meadow's south side; then the same
  // with the station moved, and a bird behind the cottage watched from its other side.
  auto bird = [&](Vec2 centre, float radius, float height, Vec3 station) {
    CreaturePath path;
    path.name = "test bird";
    for (int k = 0; k < 6; ++k) {
      float a = 6.2831853f * float(k) / 6;
      path.loop.push_back(above(centre.x + radius * std::cos(a), centre.z + radius * std::sin(a), height));
    }
    path.speed = 6;
    path.stations.assign(path.loop.size(), station);
    return creatureTrack(path);
  };
  const Vec3 cottage = plan.cottage().centre;
  const float c = std::cos(plan.cottage().yaw * 0.017453292f), s = std::sin(plan.cottage().yaw * 0.017453292f);
  auto yard = [&](float across, float height) { return above(cottage.x - across * s, cottage.z + across * c, height); };
  Track noStation = bird({130, 560}, 40, 100, above(130, 410, 80));
  noStation.keys[3].lookAt.reset();
  struct Case {
    const char* name;
    Track track;
    const char* refusal;   // null: accepted
  } cases[] = {
      {"clear", bird({130, 560}, 40, 100, above(130, 410, 80)), nullptr},
      {"in the grass", bird({130, 560}, 40, 100, above(130, 410, 20)), "above the ground"},
      {"too far", bird({130, 560}, 40, 100, above(130, 0, 80)), "from the camera"},
      {"no station", noStation, "has no station"},
      {"behind the cottage", bird({yard(160, 0).x, yard(160, 0).z}, 25, 60, yard(-175, 60)), "cottage hides it"},
      // Just off the north wall, watched from the north: the wall behind fills the picture.
      {"against the wall", bird({yard(135, 0).x, yard(135, 0).z}, 20, 60, yard(300, 60)), "for a second from"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::optional<RouteProblem> problem = checkCreatureWatch(plan, k.track, ModelKind::bird);
    if (!k.refusal) {
      EXPECT_FALSE(problem.has_value()) << problem->message;
    } else {
      ASSERT_TRUE(problem.has_value());
      EXPECT_NE(problem->message.find(k.refusal), std::string::npos) << problem->message;
    }
  }
}

TEST(Follower, WalksTheCurveByArcLengthWaitsItsPausesAndEndsTheLapOnce) {
  Track t = straight("line", {0, 100, 0}, {300, 100, 0});
  t.keys[0].pause = 3;
  t.keys[3].speed = 8;
  Follower f(t, true, 0.125f);
  f.advance(2);   // still waiting
  EXPECT_FLOAT_EQ(f.position.x, 0);
  f.advance(2);   // one unit of the pause left: one unit of travel at 8 per unit
  EXPECT_NEAR(f.position.x, 8, 0.05);
  int steps = 0;
  while (!f.lapDone && steps < 1000) f.advance(1), ++steps;
  EXPECT_EQ(steps, 37);   // 300 units at 8 per unit, from 8 travelled
  EXPECT_EQ(f.segment, 0);
}

TEST(LandFile, HoldsTheNamedLayersAndEveryGridPointInOrder) {
  const WorldPlan& plan = WorldPlan::valley();
  std::vector<uint8_t> file = encodeLandFile(plan);
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, &file[at], 4);
    return v;
  };
  auto f32 = [&](size_t at) {
    float v;
    std::memcpy(&v, &file[at], 4);
    return v;
  };
  ASSERT_EQ(i32(0), 5);
  size_t at = 4;
  const char* names[] = {"meadow.jpg", "earth.jpg", "rock.jpg", "bank.jpg", "riverbed.jpg"};
  for (const char* name : names) {
    EXPECT_STREQ(reinterpret_cast<const char*>(&file[at]), name);
    at += std::strlen(name) + 1;
  }
  EXPECT_EQ(f32(at), 2500.0f);
  EXPECT_EQ(f32(at + 4), 2500.0f);
  EXPECT_EQ(i32(at + 8), 40);
  EXPECT_EQ(i32(at + 12), 40);
  at += 16;
  ASSERT_EQ(file.size(), at + 16 * 40 * 40);
  // Row 0 is the north edge, columns run east; every point on its nominal grid place.
  for (int row = 0; row < 40; ++row)
    for (int col = 0; col < 40; ++col) {
      size_t p = at + 16 * size_t(row * 40 + col);
      EXPECT_GE(i32(p), 1);
      EXPECT_LE(i32(p), 5);
      EXPECT_NEAR(f32(p + 4), -1250 + col * 2500.0f / 39, 1e-3);
      EXPECT_NEAR(f32(p + 12), 1250 - row * 2500.0f / 39, 1e-3);
      EXPECT_EQ(f32(p + 8), plan.gridPoint(col, row).y);
    }
}

TEST(LayerMap, RiverBedLiesUnderEveryCourseBelowTheWaterAndNowhereElse) {
  const WorldPlan& plan = WorldPlan::valley();
  auto nearestPoint = [](float x, float z) {
    return std::pair<int, int>{int(std::lround((x + 1250) / kCell)), int(std::lround((1250 - z) / kCell))};
  };
  for (const RiverCourse& course : plan.rivers())
    for (const CoursePoint& p : course.points) {
      if (std::fabs(p.x) > 1250 || std::fabs(p.z) > 1250) continue;
      auto [col, row] = nearestPoint(p.x, p.z);
      SCOPED_TRACE(course.name + " at " + std::to_string(p.x) + ", " + std::to_string(p.z));
      EXPECT_EQ(plan.gridLayer(col, row), Ground::bed);
      EXPECT_LT(plan.gridPoint(col, row).y, p.level);
    }
  int bed = 0;
  for (int row = 0; row < 40; ++row)
    for (int col = 0; col < 40; ++col) {
      Vec3 g = plan.gridPoint(col, row);
      bool nearWater = false;
      for (const RiverCourse& course : plan.rivers()) {
        RiverCourse::Nearest n = course.nearest(g.x, g.z);
        nearWater = nearWater || n.distance < n.width * 0.5f + 20;
      }
      if (plan.gridLayer(col, row) != Ground::bed) continue;
      ++bed;
      EXPECT_TRUE(nearWater) << col << "," << row;
    }
  EXPECT_GT(bed, 40);
  // The cottage stands in its earthen yard, on level ground.
  auto [col, row] = nearestPoint(plan.cottage().centre.x, plan.cottage().centre.z);
  EXPECT_EQ(plan.gridLayer(col, row), Ground::earth);
  EXPECT_NEAR(plan.groundAt(plan.chimneyTop().x, plan.chimneyTop().z), plan.cottageGround(), 0.5);
}

TEST(LayerMap, TheGridRisesGentlyAndTheRimStandsAboveTheFloor) {
  const WorldPlan& plan = WorldPlan::valley();
  // Between neighbouring points (and across each cell's diagonal) the drawn ground never rises
  // steeper than 45°: a steeper face shows the top-down ground texture as streaks.
  float steepest = 0;
  for (int row = 0; row < 39; ++row)
    for (int col = 0; col < 39; ++col) {
      float y = plan.gridPoint(col, row).y;
      steepest = std::max({steepest, std::fabs(plan.gridPoint(col + 1, row).y - y) / kCell,
                           std::fabs(plan.gridPoint(col, row + 1).y - y) / kCell,
                           std::fabs(plan.gridPoint(col + 1, row + 1).y - y) / (kCell * std::sqrt(2.0f))});
    }
  EXPECT_LT(steepest, 1.0f);
  // Away from where the main river crosses it, the edge is a hill crest well above the valley
  // floor; the floor along the river stays low.
  for (int k = 0; k < 40; ++k)
    for (Vec3 p : {plan.gridPoint(k, 0), plan.gridPoint(k, 39), plan.gridPoint(0, k), plan.gridPoint(39, k)}) {
      if (plan.rivers()[0].nearest(p.x, p.z).distance < 500) continue;
      EXPECT_GT(p.y, 150) << p.x << ", " << p.z;
    }
  for (const CoursePoint& p : plan.rivers()[0].points)
    if (std::fabs(p.x) < 1000 && std::fabs(p.z) < 1000) {
      EXPECT_LT(plan.groundAt(p.x + 150, p.z), p.level + 40);
    }
}

TEST(LayerMap, MeshHeightFollowsTheTerrainsCheckerboardSplit) {
  const WorldPlan& plan = WorldPlan::valley();
  // At grid points the mesh is the point; along a cell's drawn diagonal it is the average of its
  // ends (cell (0, 0) is split (0,0)–(1,1), cell (1, 0) the other way).
  for (int row = 0; row < 39; row += 7)
    for (int col = 0; col < 39; col += 5) {
      Vec3 a = plan.gridPoint(col, row);
      EXPECT_NEAR(plan.meshHeightAt(a.x + 0.001f, a.z - 0.001f), a.y, 0.01) << col << "," << row;
      bool even = (col + row) % 2 == 0;
      Vec3 p = even ? plan.gridPoint(col, row) : plan.gridPoint(col, row + 1);
      Vec3 q = even ? plan.gridPoint(col + 1, row + 1) : plan.gridPoint(col + 1, row);
      EXPECT_NEAR(plan.meshHeightAt((p.x + q.x) / 2, (p.z + q.z) / 2), (p.y + q.y) / 2, 0.01) << col << "," << row;
    }
}

TEST(ShadowPicture, LiesOnTheTerrainAsTheShadowMapLaysIt) {
  EXPECT_FLOAT_EQ(shadowPictureX(1.0f / 2048), -1250);   // first column of points at the inset
  EXPECT_FLOAT_EQ(shadowPictureZ(1.0f / 2048), 1250);    // first row: the north edge
  EXPECT_NEAR(shadowPictureX(10.0f / 40), -1250 + 10 * kCell, 1e-3);
  EXPECT_NEAR(shadowPictureZ(39.0f / 40), -1250, 1e-3);  // the last row at v = 0.975
}

// Darkness of the baked picture round (x, z) on the world: mean of red, green, blue.
float brightness(const content::Image& image, float x, float z) {
  float u = (x + 1250) / (40 * kCell), v = (1250 - z) / (40 * kCell);
  content::Color c = image.get(int(u * image.width), int(v * image.height));
  return (c.r + c.g + c.b) / 3;
}

TEST(ShadowPicture, HillsAndOccludersCastTheirShadowsToTheNorthEast) {
  HeightField flat(65, kExtent);
  HeightField bump = flat;
  for (int j = 30; j <= 34; ++j)
    for (int i = 30; i <= 34; ++i) bump.at(i, j) = 150;   // a block 150 high round the middle
  Occluder box{Occluder::Shape::box, {0, 100, 0}, {60, 100, 60}, 0, 0};
  struct Case {
    const char* label;
    const HeightField& field;
    std::vector<Occluder> occluders;
  };
  const Case cases[] = {{"hill", bump, {}}, {"box", flat, {box}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    content::Image picture = bakeShadowPicture(c.field, c.occluders, {256, 1});
    // 200 units beyond the object along the sun's line, then the same the other way.
    float northEast = brightness(picture, 240, 240), southWest = brightness(picture, -240, -240);
    float northWest = brightness(picture, -240, 240), southEast = brightness(picture, 240, -240);
    // Soft, moderate shade: about two thirds of the light, warm-neutral rather than blue.
    EXPECT_LT(northEast, 0.78f);
    EXPECT_GT(northEast, 0.52f);
    float u = (240 + 1250) / (40 * kCell), v = (1250 - 240) / (40 * kCell);
    content::Color shade = picture.get(int(u * picture.width), int(v * picture.height));
    EXPECT_GE(shade.r, shade.b);
    EXPECT_GT(southWest, 0.9f);
    EXPECT_GT(northWest, 0.9f);
    EXPECT_GT(southEast, 0.9f);
  }
}

TEST(GroundTextures, EachLayerHasTheBrightnessOfItsMaterialInEveningLight) {
  // The saver's light (about 0.93 on level ground) and the baked shade multiply these, so a
  // murky layer makes a murky valley; a washed-out one loses its colour.
  struct Case {
    Ground ground;
    float low, high;
  };
  const Case cases[] = {{Ground::meadow, 0.33f, 0.45f}, {Ground::earth, 0.30f, 0.45f}, {Ground::rock, 0.36f, 0.52f},
                        {Ground::bank, 0.42f, 0.60f}, {Ground::bed, 0.22f, 0.36f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(groundTextureName(c.ground));
    content::Image picture = paintGroundTexture(c.ground, 128);
    double sum = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        content::Color p = picture.get(x, y);
        sum += (p.r + p.g + p.b) / 3;
      }
    double mean = sum / (picture.width * picture.height);
    EXPECT_GT(mean, c.low);
    EXPECT_LT(mean, c.high);
  }
}

TEST(SkyBox, FacesCoverTheBoxAndNeighboursMeetAtTheirEdges) {
  // The inset corners of each face are the box's corners, and every direction is taken at a
  // texel's centre: adjacent faces share the edge's directions exactly.
  Vec3 c = skyFaceDirection(0, 0.0025f, 0.0025f);
  EXPECT_FLOAT_EQ(c.x, 1000);
  EXPECT_FLOAT_EQ(c.y, 750);
  EXPECT_FLOAT_EQ(c.z, 1000);
  for (float t : {0.1f, 0.5f, 0.9f}) {
    Vec3 north = skyFaceDirection(0, 0.0025f, t), east = skyFaceDirection(3, 0.9975f, t);
    EXPECT_NEAR(north.x, east.x, 1e-2);
    EXPECT_NEAR(north.y, east.y, 1e-2);
    EXPECT_NEAR(north.z, east.z, 1e-2);
    Vec3 up = skyFaceDirection(4, t, 0.0025f), west = skyFaceDirection(2, 1 - t, 0.0025f);
    EXPECT_NEAR(up.x, west.x, 1e-2);
    EXPECT_NEAR(up.y, west.y, 1e-2);
    EXPECT_NEAR(up.z, west.z, 1e-2);
  }
  // Brightest towards the low sun in the south-west; deeper blue overhead than at the horizon.
  content::Color towardSun = skyColour({-0.7f, 0.3f, -0.7f}), away = skyColour({0.7f, 0.3f, 0.7f});
  content::Color zenith = skyColour({0, 1, 0}), horizon = skyColour({0.7f, 0.02f, 0.7f});
  EXPECT_GT(towardSun.r + towardSun.g + towardSun.b, away.r + away.g + away.b);
  EXPECT_GT(zenith.b - zenith.r, horizon.b - horizon.r);
  EXPECT_GT(zenith.b, zenith.r);
}

TEST(SkyBoxFile, NamesOneSetOfSixFacesInFaceOrder) {
  std::vector<uint8_t> file = encodeSkyBoxFile();
  int32_t sets;
  std::memcpy(&sets, file.data(), 4);
  EXPECT_EQ(sets, 1);
  size_t at = 4;
  for (const char* suffix : {"_bk.jpg", "_ft.jpg", "_rt.jpg", "_lf.jpg", "_up.jpg", "_dn.jpg"}) {
    std::string path(reinterpret_cast<const char*>(&file[at]));
    EXPECT_EQ(path.rfind("Texture/SkyBox/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 7), suffix);
    at += path.size() + 1;
  }
  EXPECT_EQ(at, file.size());
}

TEST(TrackFile, LaysOutFlagsKeysAndLookAtPointsByteForByte) {
  Track t = straight("t", {1, 2, 3}, {4, 5, 6}, Vec3{7, 8, 9});
  t.marked = true;
  t.keys[0].pause = 2.5f;
  std::vector<uint8_t> file = encodeTrackFile({t, loopThrough("loop", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, 3.75f)});
  auto f32 = [&](size_t at) {
    float v;
    std::memcpy(&v, &file[at], 4);
    return v;
  };
  EXPECT_EQ(file[0], 2);
  EXPECT_EQ(file[4] | file[5] << 8, 4);   // key count, then two skipped bytes
  EXPECT_EQ(file[8], 1);                  // marked
  EXPECT_EQ(file[9], 0);                  // offered to the camera
  EXPECT_EQ(file[10], 0);                 // not stationary
  EXPECT_EQ(f32(11), 1.0f);
  EXPECT_EQ(file[23], 1);                 // first key has a look-at point
  EXPECT_EQ(f32(24), 7.0f);
  EXPECT_EQ(f32(36), 8.0f);               // speed
  EXPECT_EQ(f32(40), 2.5f);               // pause
  EXPECT_EQ(file[44 + 12], 0);            // second key: none, so 21 bytes
  size_t second = 4 + 7 + 33 + 3 * 21;
  EXPECT_EQ(file[second] | file[second + 1] << 8, 10);   // closed loop of three anchors
  EXPECT_EQ(file[second + 4], 1);
  EXPECT_EQ(file[second + 5], 1);   // a creature path is never a camera shot
  EXPECT_EQ(file.size(), second + 7 + 10 * 21);
}

TEST(ValleyTracks, NineteenCameraRoutesWithLookAtsThenTheCreaturePaths) {
  const WorldPlan& plan = WorldPlan::valley();
  std::vector<Track> tracks = valleyTracks(plan);
  std::vector<Track> routes = cameraRoutes(plan);
  ASSERT_EQ(routes.size(), 19u);
  ASSERT_EQ(tracks.size(), routes.size() + plan.creaturePaths().size());
  int lookAts = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const Track& t = tracks[i];
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.keys.size() % 3, 1u);
    EXPECT_EQ(t.notCamera, i >= routes.size());
    for (size_t k = 0; k < t.keys.size(); ++k) {
      if (k % 3) {
        EXPECT_FALSE(t.keys[k].lookAt.has_value());   // control keys carry nothing
      }
      if (k % 3 == 0 && t.keys[k].lookAt) ++lookAts;
    }
  }
  EXPECT_GT(lookAts, 30);
  EXPECT_EQ(creatureTrackIndex(plan, 0), 19);
}

}  // namespace
