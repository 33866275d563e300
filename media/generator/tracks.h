// tracks.h — recorded tracks as the camera-tracks file holds them: chains of cubic Bézier
// segments whose anchor keys carry a speed, a pause and an optional look-at point. Camera routes
// and creature paths are made here from waypoints; the file writer lays them out byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/generator/world_plan.h"

namespace world {

struct TrackKey {
  Vec3 point;
  std::optional<Vec3> lookAt;
  float speed = 0;   // world units per time unit (0.1 s)
  float pause = 0;   // time units to wait when a segment starts here
};

struct Track {
  std::string name;
  bool marked = false;       // creature paths are marked
  bool notCamera = false;    // never offered as a camera shot
  bool stationary = false;   // a shot from fixed stations
  std::vector<TrackKey> keys;   // 3n + 1: anchors at multiples of 3, control keys between
  int segmentCount() const { return keys.size() < 4 ? 0 : int((keys.size() - 1) / 3); }
};

// A route's anchor: where the eye passes, how high above the ground (or the water), how fast,
// how long it waits there, and what it looks at along the segment that starts here.
struct Waypoint {
  float x = 0, z = 0;
  float height = 85;         // above the ground under it
  float speed = 5;
  float pause = 0;
  std::optional<Vec3> lookAt;
};

// Point of segment `s` at curve parameter a (1 at the segment's first key, 0 at its last), as the
// track follower evaluates it.
Vec3 bezierPoint(float a, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3);

// A smooth open route through the waypoints (tangents from the neighbours, Catmull–Rom style).
Track routeThrough(const WorldPlan& plan, const std::string& name, const std::vector<Waypoint>& waypoints);
// A smooth closed loop through the points at a constant speed (creature paths).
Track loopThrough(const std::string& name, const std::vector<Vec3>& points, float speed);
// A creature path's closed loop: its speeds and pauses, and on a watched path each anchor's
// station as the look-at point the camera director watches the creature from.
Track creatureTrack(const CreaturePath& path);

// The valley's camera routes (about nineteen), in shot-list order.
std::vector<Track> cameraRoutes(const WorldPlan& plan);
// Every track of the file: the camera routes, then the creature paths of the plan.
std::vector<Track> valleyTracks(const WorldPlan& plan);
// Index in valleyTracks of the plan's creature path `i` (what the scene map refers to).
int creatureTrackIndex(const WorldPlan& plan, int i);

// The camera-tracks file image: little-endian, keys of 21 bytes (33 with a look-at point).
std::vector<uint8_t> encodeTrackFile(const std::vector<Track>& tracks);

}  // namespace world
