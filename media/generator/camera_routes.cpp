// camera_routes.cpp — the valley's camera routes: where each flight goes, how high above the
// ground, how fast, where it waits and what it looks at, written against the plan's sites so they
// follow the world when it changes. Every route is checked by route_check before it is written.
//
// Each route has one purpose (a stretch of the river, the way over the meadow to the cottage, the
// edge of the woods, an overview from a slope) and looks ahead and across the valley: look-at
// points lie at about the eye's height or a little below and change only by small angles from one
// segment to the next, so the view turns slowly.
#include <cmath>

#include "media/generator/tracks.h"

namespace world {

std::vector<Track> cameraRoutes(const WorldPlan& plan) {
  const Vec3 cottage = plan.cottage().centre, chimney = plan.chimneyTop();
  const Vec3 bridge{plan.bridge().centre.x, plan.bridge().centre.y + 10, plan.bridge().centre.z};
  const Vec3 tree{plan.bigTree().centre.x, plan.bigTree().centre.y, plan.bigTree().centre.z};
  // A point of the ground (or the water) at `height` above it.
  auto at = [&](float x, float z, float height) { return Vec3{x, plan.surfaceAt(x, z) + height, z}; };
  const Vec3 confluence = at(130, 40, 20), upstream = at(760, 640, 30), downstream = at(-560, -800, 25);
  const Vec3 eastMeadow = at(500, -250, 40), northMeadow = at(60, 560, 40), westBank = at(-480, -100, 40);
  const Vec3 northWestWoods = at(-700, 600, 120), southEastWoods = at(800, -600, 120);
  // A point far off towards the low sun, so a route can look into the evening light.
  const Vec3 sun = sunDirection();
  const Vec3 sunset{sun.x * 2600, 160 + sun.y * 900, sun.z * 2600};
  auto w = [](float x, float z, float height, float speed, std::optional<Vec3> lookAt = std::nullopt,
              float pause = 0) { return Waypoint{x, z, height, speed, pause, lookAt}; };

  std::vector<Track> r;
  // Along the river, from the upper bend down to the bridge, looking ahead downstream.
  r.push_back(routeThrough(plan, "down the river to the bridge",
                           {w(620, 500, 70, 5, confluence), w(420, 330, 65, 5, confluence), w(260, 170, 65, 5, bridge),
                            w(120, -20, 65, 4.5f, bridge), w(20, -200, 70, 4)}));
  // Over the meadow from the big tree, across the bridge, to the cottage.
  r.push_back(routeThrough(plan, "over the meadow to the cottage",
                           {w(420, -320, 85, 4.5f, bridge), w(200, -360, 85, 4.5f, cottage), w(30, -420, 90, 4, cottage),
                            w(-130, -380, 95, 4, cottage), w(-220, -330, 95, 3.5f)}));
  r.push_back(routeThrough(plan, "round the cottage",
                           {w(-150, -250, 95, 4, chimney), w(-360, -190, 95, 4, chimney), w(-600, -300, 95, 4, chimney),
                            w(-650, -520, 95, 4, chimney), w(-560, -700, 95, 4)}));
  r.push_back(routeThrough(plan, "through the meadow grass",
                           {w(200, -700, 45, 4, tree), w(380, -560, 42, 4, tree), w(560, -420, 42, 4, tree),
                            w(640, -200, 45, 4, northMeadow), w(600, 0, 50, 4)}));
  // Along the edge of the north-west woods, looking across the valley to the far slope.
  r.push_back(routeThrough(plan, "along the north-west woods",
                           {w(-820, 260, 90, 5, southEastWoods), w(-700, 480, 90, 5, southEastWoods),
                            w(-520, 650, 90, 5, eastMeadow), w(-300, 800, 90, 4.5f, eastMeadow), w(-60, 880, 90, 4.5f)}));
  // Along the edge of the south-east woods, looking back across the valley.
  r.push_back(routeThrough(plan, "along the south-east woods",
                           {w(900, -100, 90, 5, westBank), w(820, -360, 90, 5, westBank), w(680, -600, 90, 5, cottage),
                            w(480, -780, 90, 4.5f, cottage), w(260, -860, 90, 4.5f)}));
  r.push_back(routeThrough(plan, "low over the water",
                           {w(470, 380, 40, 4, confluence), w(330, 230, 40, 4, confluence), w(200, 80, 40, 4, bridge),
                            w(60, -120, 40, 4, bridge), w(-30, -260, 42, 4)}));
  r.push_back(routeThrough(plan, "down the brook",
                           {w(-640, 640, 80, 5, confluence), w(-500, 510, 75, 5, confluence), w(-360, 380, 75, 5, confluence),
                            w(-200, 250, 70, 4.5f, confluence), w(-60, 160, 70, 4)}));
  r.push_back(routeThrough(plan, "into the evening sun",
                           {w(250, 300, 90, 5, sunset), w(60, 100, 90, 5, sunset), w(-120, -80, 90, 4.5f, sunset),
                            w(-280, -200, 90, 4)}));
  r.push_back(routeThrough(plan, "to the cottage door",
                           {w(-300, -180, 85, 3.5f, cottage), w(-320, -280, 85, 3, cottage, 30), w(-220, -330, 85, 3.5f, chimney),
                            w(-160, -560, 90, 4)}));
  r.push_back(routeThrough(plan, "round the big tree",
                           {w(380, -460, 85, 4, tree), w(620, -300, 85, 4, tree), w(600, -20, 85, 4, tree),
                            w(330, 60, 85, 4, tree), w(160, -120, 85, 4)}));
  r.push_back(routeThrough(plan, "where the brook meets the river",
                           {w(-260, 0, 85, 4.5f, confluence), w(-150, 200, 80, 4.5f, confluence),
                            w(20, 300, 80, 4.5f, confluence), w(200, 360, 80, 4)}));
  // Up the valley from the bridge, looking ahead upstream.
  r.push_back(routeThrough(plan, "up the valley",
                           {w(-60, -380, 85, 5, upstream), w(140, -140, 85, 5, upstream), w(320, 80, 85, 5, upstream),
                            w(480, 260, 85, 4.5f)}));
  // Overviews: up the slopes, flying higher, looking back over the whole valley.
  r.push_back(routeThrough(plan, "high over the south-east slope",
                           {w(560, -560, 150, 5, confluence), w(720, -380, 160, 5, confluence), w(800, -150, 160, 5, northMeadow),
                            w(820, 80, 150, 4.5f)}));
  r.push_back(routeThrough(plan, "high over the north-west slope",
                           {w(-600, 420, 150, 5, eastMeadow), w(-740, 220, 150, 5, eastMeadow), w(-780, 0, 150, 5, bridge),
                            w(-740, -220, 150, 4.5f)}));
  r.push_back(routeThrough(plan, "along the west bank",
                           {w(-470, -300, 80, 4, confluence), w(-480, -100, 80, 4, confluence), w(-480, 100, 80, 4, northMeadow),
                            w(-520, 280, 85, 4)}));
  r.push_back(routeThrough(plan, "across the east meadow",
                           {w(760, -160, 80, 5, confluence), w(560, -60, 80, 5, confluence), w(400, 60, 75, 4.5f, northMeadow),
                            w(320, 220, 75, 4)}));
  r.push_back(routeThrough(plan, "the north meadow",
                           {w(-240, 560, 80, 5, upstream), w(0, 600, 80, 5, upstream), w(240, 640, 80, 5, upstream),
                            w(420, 700, 85, 4.5f)}));
  r.push_back(routeThrough(plan, "evening light on the bridge",
                           {w(180, -780, 90, 4, bridge), w(90, -700, 90, 4, bridge, 20), w(0, -620, 90, 4, bridge),
                            w(-60, -540, 90, 4)}));
  (void)downstream;
  (void)northWestWoods;
  return r;
}

}  // namespace world
