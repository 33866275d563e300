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
  // The cottage's door, in the middle of its north wall's east half.
  const float turn = plan.cottage().yaw * 0.017453292f;
  const Vec3 door{cottage.x + 28 * std::cos(turn) - 66 * std::sin(turn), plan.cottageGround() + 40,
                  cottage.z + 28 * std::sin(turn) + 66 * std::cos(turn)};
  // Where the path leaves the yard for the bridge.
  const Vec3 gate{plan.paths()[0].points[1].x, plan.cottageGround() + 40, plan.paths()[0].points[1].z};
  const Vec3 bridge{plan.bridge().centre.x, plan.bridge().centre.y + 10, plan.bridge().centre.z};
  // The big tree's trunk below the crown: a level look from eye height.
  const Vec3 treeView{plan.bigTree().centre.x, plan.bigTree().centre.y - plan.bigTree().halfSize.y + 90, plan.bigTree().centre.z};
  // A point of the ground (or the water) at `height` above it.
  auto at = [&](float x, float z, float height) { return Vec3{x, plan.surfaceAt(x, z) + height, z}; };
  const Vec3 confluence = at(130, 40, 20), upperValley = at(450, 560, 60);
  const Vec3 eastMeadow = at(500, -250, 40), northMeadow = at(60, 560, 40);
  const Vec3 northSlope = at(0, 800, 60), southEastSlope = at(700, -450, 30);
  const Vec3 southEastWoods = at(800, -600, 120);
  // A point far off towards the low sun, so a route can look into the evening light.
  const Vec3 sun = sunDirection();
  const Vec3 sunset{sun.x * 2600, 140 + sun.y * 600, sun.z * 2600};
  auto w = [](float x, float z, float height, float speed, std::optional<Vec3> lookAt = std::nullopt,
              float pause = 0) { return Waypoint{x, z, height, speed, pause, lookAt}; };

  std::vector<Track> r;
  // Along the river, from the upper bend down to the bridge, looking ahead downstream.
  r.push_back(routeThrough(plan, "down the river to the bridge",
                           {w(620, 500, 70, 5, confluence), w(420, 330, 65, 5, confluence), w(260, 170, 65, 5, bridge),
                            w(120, -20, 65, 4.5f, bridge), w(20, -200, 70, 4)}));
  // Over the meadow from the big tree, across the bridge, to the cottage.
  r.push_back(routeThrough(plan, "over the west meadow to the cottage",
                           {w(-200, 380, 90, 4.5f, cottage), w(-280, 170, 90, 4.5f, cottage), w(-330, -40, 90, 4, cottage),
                            w(-300, -150, 95, 4, gate), w(-200, -190, 95, 3.5f)}));
  r.push_back(routeThrough(plan, "round the cottage",
                           {w(-120, -250, 90, 4, chimney), w(-330, -110, 90, 4, chimney), w(-620, -160, 85, 4, chimney),
                            w(-760, -380, 85, 4)}));
  r.push_back(routeThrough(plan, "through the meadow grass",
                           {w(40, 240, 45, 4, treeView), w(180, 120, 42, 4, treeView), w(300, 20, 42, 4, eastMeadow),
                            w(420, -40, 45, 4)}));
  // Along the edge of the north-west woods, looking across the valley to the far slope.
  r.push_back(routeThrough(plan, "along the north-west woods",
                           {w(-500, 60, 70, 5, southEastSlope), w(-380, 240, 70, 5, southEastSlope), w(-220, 380, 70, 4.5f, southEastSlope),
                            w(-20, 480, 70, 4.5f)}));
  // Along the edge of the south-east woods, looking ahead over the south hills, where the woods
  // go on: looking back across the valley, the big tree's crown would stand close in front of
  // the view, and looking down it, out through the gap where the river leaves.
  const Vec3 southHills{-600, 420, -2000};
  r.push_back(routeThrough(plan, "along the south-east woods",
                           {w(820, -520, 90, 5, southHills), w(700, -660, 90, 5, southHills), w(520, -780, 90, 4.5f, southHills),
                            w(320, -840, 90, 4.5f)}));
  // It ends while the bridge is still a little way off, before it fills the picture.
  r.push_back(routeThrough(plan, "low over the water",
                           {w(470, 380, 40, 4, confluence), w(330, 230, 40, 4, confluence), w(200, 80, 40, 4, bridge),
                            w(110, -40, 40, 4)}));
  r.push_back(routeThrough(plan, "down the brook",
                           {w(-400, 420, 70, 5, confluence), w(-280, 310, 70, 5, confluence), w(-150, 210, 70, 4.5f, confluence),
                            w(0, 120, 70, 4)}));
  r.push_back(routeThrough(plan, "into the evening sun",
                           {w(380, -620, 45, 4, sunset), w(200, -700, 45, 4, sunset), w(20, -760, 45, 4, sunset),
                            w(-140, -800, 45, 4)}));
  r.push_back(routeThrough(plan, "to the cottage door",
                           {w(-420, 140, 85, 3.5f, door), w(-405, 0, 85, 3, door, 30), w(-520, -40, 85, 3.5f, cottage),
                            w(-660, -160, 90, 4)}));
  r.push_back(routeThrough(plan, "round the big tree",
                           {w(120, -120, 85, 4, treeView), w(180, 20, 85, 4, treeView), w(330, 70, 85, 4, treeView),
                            w(440, 50, 85, 4)}));
  r.push_back(routeThrough(plan, "where the brook meets the river",
                           {w(-260, 0, 85, 4.5f, confluence), w(-150, 200, 80, 4.5f, confluence),
                            w(20, 300, 80, 4.5f, confluence), w(200, 360, 80, 4)}));
  // Up the valley from the bridge, looking ahead upstream.
  r.push_back(routeThrough(plan, "north from the bridge",
                           {w(-40, -250, 85, 5, northSlope), w(140, -100, 85, 5, northSlope), w(320, 80, 85, 5, northSlope),
                            w(480, 240, 85, 4.5f)}));
  // Overviews: up the slopes, flying higher, looking back over the whole valley.
  // Up the south-east slope looking ahead up the valley, over the upper river: looking back across
  // the valley from there, the big tree's crown would stand in front of the whole view.
  r.push_back(routeThrough(plan, "high over the south-east slope",
                           {w(560, -620, 150, 5, upperValley), w(720, -420, 160, 5, upperValley), w(820, -200, 160, 5, upperValley),
                            w(840, 20, 150, 4.5f)}));
  r.push_back(routeThrough(plan, "high over the north-west slope",
                           {w(-560, 560, 150, 5, southEastWoods), w(-700, 380, 150, 5, southEastWoods), w(-780, 180, 150, 5, southEastWoods),
                            w(-780, -20, 150, 4.5f)}));
  r.push_back(routeThrough(plan, "along the west bank",
                           {w(-520, 300, 70, 4, cottage), w(-490, 150, 70, 4, cottage), w(-480, 0, 70, 4, cottage),
                            w(-470, -60, 70, 4)}));
  r.push_back(routeThrough(plan, "across the east meadow",
                           {w(760, -160, 80, 5, northMeadow), w(560, -60, 80, 5, northMeadow), w(400, 40, 75, 4.5f, northMeadow),
                            w(320, 160, 75, 4)}));
  r.push_back(routeThrough(plan, "the north meadow",
                           {w(-240, 560, 80, 5, eastMeadow), w(0, 620, 80, 5, eastMeadow), w(240, 660, 80, 5, southEastWoods),
                            w(420, 720, 85, 4.5f)}));
  r.push_back(routeThrough(plan, "evening light on the bridge",
                           {w(180, -780, 90, 4, bridge), w(90, -700, 90, 4, bridge, 20), w(30, -650, 90, 4, bridge),
                            w(-10, -620, 90, 4)}));
  return r;
}

}  // namespace world
