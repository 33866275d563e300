// camera_routes.cpp — the valley's camera routes: where each flight goes, how high above the
// ground, how fast, where it waits and what it looks at, written against the plan's sites so they
// follow the world when it changes. Every route is checked by route_check before it is written.
#include <cmath>

#include "media/generator/tracks.h"

namespace world {

std::vector<Track> cameraRoutes(const WorldPlan& plan) {
  const Vec3 cottage = plan.cottage().centre, chimney = plan.chimneyTop();
  const Vec3 bridge{plan.bridge().centre.x, plan.bridge().centre.y + 10, plan.bridge().centre.z};
  const Vec3 tree{plan.bigTree().centre.x, plan.bigTree().centre.y, plan.bigTree().centre.z};
  const Vec3 confluence{130, 30, 40}, upstreamBend{560, 40, 470}, meadow{300, 60, -200}, northMeadow{0, 60, 500};
  const Vec3 eastSlope{500, 150, -600};
  // A point far off towards the low sun, so a route can look into the evening light.
  const Vec3 sun = sunDirection();
  const Vec3 sunset{sun.x * 2600, 180 + sun.y * 2600, sun.z * 2600};
  auto w = [](float x, float z, float height, float speed, std::optional<Vec3> lookAt = std::nullopt,
              float pause = 0) { return Waypoint{x, z, height, speed, pause, lookAt}; };

  std::vector<Track> r;
  r.push_back(routeThrough(plan, "down the river to the bridge",
                           {w(700, 560, 70, 5), w(470, 380, 65, 5), w(280, 170, 60, 5, bridge), w(110, -30, 60, 4.5f, bridge),
                            w(-10, -210, 70, 4, bridge)}));
  r.push_back(routeThrough(plan, "over the bridge",
                           {w(-250, -290, 85, 4, bridge), w(-200, -380, 90, 4, bridge), w(-108, -405, 110, 4, eastSlope),
                            w(60, -440, 90, 4, eastSlope), w(250, -520, 85, 4)}));
  r.push_back(routeThrough(plan, "round the cottage",
                           {w(-120, -230, 90, 4.5f, chimney), w(-380, -180, 90, 4.5f, chimney), w(-640, -320, 85, 4.5f, chimney),
                            w(-690, -560, 85, 4.5f, chimney)}));
  r.push_back(routeThrough(plan, "through the meadow grass",
                           {w(150, -720, 45, 4, tree), w(420, -520, 42, 4, tree), w(600, -300, 42, 4, tree), w(560, -20, 45, 4)}));
  r.push_back(routeThrough(plan, "down the north-west slope",
                           {w(-860, 820, 90, 4, confluence, 25), w(-700, 640, 85, 5, confluence), w(-480, 470, 80, 5, confluence),
                            w(-230, 330, 80, 5)}));
  r.push_back(routeThrough(plan, "up the south-east slope",
                           {w(330, -420, 80, 5), w(600, -600, 85, 5), w(820, -760, 85, 4.5f, meadow),
                            w(920, -640, 90, 4, meadow, 25)}));
  r.push_back(routeThrough(plan, "low over the water",
                           {w(420, 330, 38, 4), w(320, 210, 38, 4), w(180, 50, 38, 4, confluence), w(50, -130, 40, 4, bridge)}));
  r.push_back(routeThrough(plan, "down the brook",
                           {w(-700, 700, 70, 5, confluence), w(-520, 545, 70, 5), w(-360, 400, 70, 5, confluence),
                            w(-180, 230, 65, 4.5f, confluence), w(-20, 120, 65, 4)}));
  r.push_back(routeThrough(plan, "into the evening sun",
                           {w(250, 300, 85, 5, sunset), w(40, 60, 85, 5, sunset), w(-160, -120, 85, 4.5f, sunset),
                            w(-330, -260, 85, 4)}));
  r.push_back(routeThrough(plan, "to the cottage door",
                           {w(-200, -300, 80, 3.5f, cottage), w(-240, -360, 80, 3, cottage, 30), w(-200, -580, 80, 3.5f, chimney),
                            w(-150, -660, 85, 4)}));
  r.push_back(routeThrough(plan, "round the big tree",
                           {w(380, -440, 80, 4, tree), w(620, -250, 80, 4, tree), w(560, 40, 80, 4, tree),
                            w(260, 60, 80, 4, tree), w(150, -140, 80, 4)}));
  r.push_back(routeThrough(plan, "where the brook meets the river",
                           {w(-300, 40, 85, 4.5f, confluence), w(-150, 200, 80, 4.5f, confluence),
                            w(20, 300, 80, 4.5f, confluence), w(200, 380, 80, 4)}));
  r.push_back(routeThrough(plan, "up the valley",
                           {w(-40, -330, 80, 5, upstreamBend), w(220, -60, 80, 5, upstreamBend), w(420, 160, 80, 5, upstreamBend),
                            w(520, 270, 80, 4.5f)}));
  r.push_back(routeThrough(plan, "along the south-east ridge",
                           {w(760, 60, 85, 5, northMeadow), w(860, -250, 85, 5, confluence), w(800, -560, 85, 5, confluence),
                            w(640, -820, 85, 4.5f)}));
  r.push_back(routeThrough(plan, "along the north-west ridge",
                           {w(-880, 300, 85, 5, cottage), w(-760, 560, 85, 5, confluence), w(-560, 820, 85, 5, confluence),
                            w(-300, 940, 85, 4.5f)}));
  r.push_back(routeThrough(plan, "along the west bank",
                           {w(-470, -300, 80, 4, bridge), w(-480, -100, 80, 4, confluence), w(-470, 100, 80, 4, tree),
                            w(-540, 260, 80, 4)}));
  r.push_back(routeThrough(plan, "across the east meadow",
                           {w(760, -160, 80, 5, confluence), w(540, -60, 80, 5, confluence), w(380, 60, 75, 4.5f, confluence),
                            w(300, 200, 75, 4)}));
  r.push_back(routeThrough(plan, "the north meadow",
                           {w(-200, 560, 80, 5, upstreamBend), w(60, 640, 80, 5, upstreamBend), w(300, 720, 80, 5, upstreamBend),
                            w(480, 760, 85, 4.5f)}));
  r.push_back(routeThrough(plan, "evening light on the bridge",
                           {w(200, -800, 85, 4, bridge), w(100, -740, 85, 4, bridge, 20), w(0, -650, 85, 4, bridge),
                            w(-40, -560, 85, 4)}));
  return r;
}

}  // namespace world
