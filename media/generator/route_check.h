// route_check.h — flies every track through the valley the way the saver's track follower does
// and reports the first place where the eye would enter the ground, a building or the world's
// edge, or where the view would look out past the terrain's rim.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media/generator/tracks.h"
#include "media/generator/world_plan.h"

namespace world {

// The saver's track follower on one track: walks the Bézier segments by arc length (150 chords
// each) at a speed interpolated between anchors, waits the anchors' pauses and turns yaw and
// pitch by `turnRate` of the remaining angle per time unit towards the look-at point or along
// the curve.
class Follower {
 public:
  Follower(const Track& track, bool useLookAt, float turnRate);
  void advance(float dt);   // dt in time units (0.1 s)

  Vec3 position;
  float yaw = 0, pitch = 0;   // degrees
  int segment = 0;
  bool lapDone = false;

 private:
  Vec3 curve(int s, float a) const;
  const Track& track_;
  bool useLookAt_;
  float turnRate_;
  std::vector<float> length_;
  float distance_ = 0, pause_ = 0;
};

// Heading in degrees of a horizontal direction, as the program's camera measures it (0 along +x,
// 90 along +z).
float headingOf(float dx, float dz);

// View direction of a yaw and pitch in degrees.
Vec3 viewDirection(float yaw, float pitch);

struct RouteProblem {
  std::string message;   // names the track, the segment and the point
};

// Camera route: over one lap at 60 frames a second, the eye stays at least a grass tuft above the
// ground and the water, inside the terrain, out of the keep-out boxes, and no ray of the view
// (54° × 44°) that points more than 2° below the horizon leaves the terrain without meeting the
// ground. The view keeps within 25° of level and turns smoothly: at most 30° a second across and
// 15° a second up or down.
std::optional<RouteProblem> checkCameraRoute(const WorldPlan& plan, const Track& track);
// Creature path: every point of the curve clears the ground and the water by `clearance`,
// inside the terrain and out of the keep-out boxes.
std::optional<RouteProblem> checkCreaturePath(const WorldPlan& plan, const Track& track, float clearance);
// An eye standing still (a watching camera) held to the camera route's rules: a grass tuft above
// the ground, inside the terrain, out of the keep-out boxes, and no view ray below the haze band
// that leaves the terrain. `segment` only names the place in the message.
std::optional<RouteProblem> checkStandingEye(const WorldPlan& plan, const Track& track, int segment, Vec3 eye, float yaw,
                                             float pitch);

}  // namespace world
