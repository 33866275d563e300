// creature_watch.h — the creatures the camera may watch. Each flies a short wandering loop of its
// own in front of one station, where the camera stands while it watches (the look-at point of
// every key of the path), so a creature shot never jumps; the saver draws such a creature only
// while it is watched. The check flies a watched lap the way the saver does and holds the
// watching camera to the camera routes' rules, and the creature to a good framing.
#pragma once

#include <optional>
#include <vector>

#include "media/generator/model_catalog.h"
#include "media/generator/route_check.h"
#include "media/generator/tracks.h"

namespace world {

inline constexpr float kCreatureTurnRate = 10.5f;   // creatures always face along their path

// The model kind that flies a creature path (by the path's name: birds, dragonflies, moths).
ModelKind creatureKind(const CreaturePath& path);

// How far a watched creature of a kind may be from the camera: nearer it fills the picture,
// farther it is lost in it.
struct WatchDistance {
  float nearest = 0, farthest = 0;
};
WatchDistance watchDistance(ModelKind kind);

// One frame of a watched lap (60 frames a second, from the start of segment 0 to the step that
// ends the lap): the station, the creature's position, and the view from one to the other.
struct WatchFrame {
  int segment = 0;
  Vec3 eye, creature;
  float yaw = 0, pitch = 0;   // degrees
};
std::vector<WatchFrame> watchedLap(const Track& track);

// A watched lap of `track` for a creature of `kind`: every station obeys the standing-eye rules
// of route_check, the creature stays within its watch distance and no more than 40° above or
// below the horizon, the line of sight from the eye to it clears the drawn ground and every
// keep-out box, and the shot is framed as a camera route's is, with the creature seen against
// the valley: in no second is what lies behind it nearer than kLeastBackdrop. The views it
// sampled go into `framing` when given.
std::optional<RouteProblem> checkCreatureWatch(const WorldPlan& plan, const Track& track, ModelKind kind,
                                               FramingRecord* framing = nullptr);

// Points on the lines of sight of a watched path (from each segment's station to the creature
// along the segment), which placed objects keep clear of like the routes themselves.
std::vector<Vec3> sightLinePoints(const Track& track);

}  // namespace world
