// route_check.h — flies every track through the valley the way the saver's track follower does
// and reports the first place where the eye would enter the ground, a building or the world's
// edge, where the view would look out past the terrain's rim, or the second in which the shot
// would be badly framed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media/generator/tracks.h"
#include "media/generator/view_framing.h"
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

// A backdrop card as an eye sees it: its front card's middle, the way it faces and how far it
// reaches to either side.
struct CardFace {
  Vec3 centre, normal;
  float halfWidth = 0;
};
// A backdrop placement's front card, and every one the plan places.
CardFace backdropCard(const Placement& placement);
std::vector<CardFace> backdropCards(const WorldPlan& plan);
// Cards are flat pictures: seen at less than this many degrees from their plane they show as a
// sliver, their outline torn by the alpha test.
inline constexpr float kLeastCardAngle = 30;
// The angle in degrees at which an eye at `eye` looking along `forward` sees the card (between its
// line of sight to the card's middle or ends and the card's plane; negative from behind), or
// nothing when no part of the card lies within `halfView` degrees of the view across. The least
// angle over the parts in view.
std::optional<float> cardViewAngle(Vec3 eye, Vec3 forward, const CardFace& card, float halfView);

struct RouteProblem {
  std::string message;   // names the track, the segment and the point
};

// The first of `cards` that an eye at `eye` looking along `forward` sees within kLeastCardAngle
// of its plane or from behind, as a problem naming the track, the segment and the card.
std::optional<RouteProblem> checkCardsInView(const std::vector<CardFace>& cards, const Track& track, int segment, Vec3 eye,
                                             Vec3 forward);

// Camera route: over one lap at 60 frames a second, the eye stays at least a grass tuft above the
// ground and the water, inside the terrain, out of the keep-out boxes, no ray of the view
// (54° × 44°) that points more than 2° below the horizon leaves the terrain without meeting the
// ground, and no backdrop card in view is seen within kLeastCardAngle of its plane. The view
// keeps within 25° of level and turns smoothly: at most 30° a second across and 15° a second up
// or down. And the shot is framed (view_framing.h): in no second does one close surface fill
// more than half the view, or the far valley show in less than a tenth of it. The views it
// sampled go into `framing` when given.
std::optional<RouteProblem> checkCameraRoute(const WorldPlan& plan, const Track& track, FramingRecord* framing = nullptr);
// Creature path: every point of the curve clears the ground and the water by `clearance`,
// inside the terrain and out of the keep-out boxes.
std::optional<RouteProblem> checkCreaturePath(const WorldPlan& plan, const Track& track, float clearance);
// An eye standing still (a watching camera) held to the camera route's rules: a grass tuft above
// the ground, inside the terrain, out of the keep-out boxes, no view ray below the haze band
// that leaves the terrain, and no backdrop card seen nearly edge-on. `segment` only names the
// place in the message.
std::optional<RouteProblem> checkStandingEye(const WorldPlan& plan, const Track& track, int segment, Vec3 eye, float yaw,
                                             float pitch);

}  // namespace world
