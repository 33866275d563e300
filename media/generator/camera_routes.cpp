// camera_routes.cpp — the valley's camera routes: where each flight goes, how high, how fast, and
// what it looks at, written against the plan's sites so they follow the world when it changes.
#include <cmath>

#include "media/generator/tracks.h"

namespace world {

std::vector<Track> cameraRoutes(const WorldPlan& plan) {
  Vec3 cottage = plan.cottage().centre;
  std::vector<Track> routes;
  routes.push_back(routeThrough(plan, "meadow", {{300, -500, 85, 5, 0, cottage}, {100, -300, 85, 5, 0, cottage}, {-100, -150, 85, 5}, {-300, 0, 85, 5}}));
  return routes;
}

}  // namespace world
