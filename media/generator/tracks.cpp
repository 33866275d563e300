// tracks.cpp — Bézier keys from waypoints, the valley's track list and the camera-tracks file.
#include "media/generator/tracks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/little_endian.h"

namespace world {

// The weights are the Bernstein terms with a and 1 − a swapped, so a = 1 yields p0 and a = 0
// yields p3; at a = 0.5 the point is (p0 + 3·p1 + 3·p2 + p3) / 8.
Vec3 bezierPoint(float a, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
  float b = 1 - a;
  return p0 * (a * a * a) + p1 * (3 * a * a * b) + p2 * (3 * a * b * b) + p3 * (b * b * b);
}

namespace {

// Control keys between anchors from Catmull–Rom tangents; `closed` wraps the neighbours.
std::vector<TrackKey> keysThrough(const std::vector<TrackKey>& anchors, bool closed) {
  // For a closed chain the last anchor repeats the first, so indices wrap modulo n − 1: with n =
  // 5, point(−1) is anchor 3 and point(5) is anchor 1. An open chain clamps instead, so its end
  // anchors stand in for the missing neighbours.
  const int n = int(anchors.size());
  auto point = [&](int i) {
    if (closed) return anchors[size_t(((i % (n - 1)) + (n - 1)) % (n - 1))].point;
    return anchors[size_t(std::clamp(i, 0, n - 1))].point;
  };
  auto tangent = [&](int i) {
    // Open ends have no outer neighbour, so they take the full one-sided difference rather than
    // half a central one.
    if (!closed && i == 0) return point(1) - point(0);
    if (!closed && i == n - 1) return point(n - 1) - point(n - 2);
    return (point(i + 1) - point(i - 1)) * 0.5f;
  };
  std::vector<TrackKey> keys;
  // n anchors give 3(n − 1) + 1 keys, e.g. 4 anchors give 10. Control keys a third of a tangent
  // from each anchor make each cubic leave and arrive with the Catmull–Rom tangents. They keep the
  // default speed and pause, and no look-at.
  for (int i = 0; i < n; ++i) {
    keys.push_back(anchors[size_t(i)]);
    if (i + 1 == n) break;
    TrackKey c1, c2;
    c1.point = point(i) + tangent(i) * (1.0f / 3);
    c2.point = point(i + 1) - tangent(i + 1) * (1.0f / 3);
    keys.push_back(c1);
    keys.push_back(c2);
  }
  return keys;
}


}  // namespace

Track routeThrough(const WorldPlan& plan, const std::string& name, const std::vector<Waypoint>& waypoints) {
  std::vector<TrackKey> anchors;
  for (const Waypoint& w : waypoints) {
    // Height over the highest ground close by, so the curve clears small bumps next to the anchor.
    float ground = plan.surfaceAt(w.x, w.z);
    // Eight samples 45° apart (0.785398 is π/4) on a 30-unit circle, plus the centre; the highest
    // of the nine is the base the waypoint's height is added to.
    for (int k = 0; k < 8; ++k) {
      float a = 0.785398f * k;
      ground = std::max(ground, plan.surfaceAt(w.x + 30 * std::cos(a), w.z + 30 * std::sin(a)));
    }
    TrackKey key;
    key.point = {w.x, ground + w.height, w.z};
    key.lookAt = w.lookAt;
    key.speed = w.speed;
    key.pause = w.pause;
    anchors.push_back(key);
  }
  Track track;
  track.name = name;
  track.keys = keysThrough(anchors, false);
  return track;
}

// A single speed for every anchor, with no pauses or stations, built through creatureTrack, so the
// result is marked and never offered as a camera shot.
Track loopThrough(const std::string& name, const std::vector<Vec3>& points, float speed) {
  CreaturePath path;
  path.name = name;
  path.loop = points;
  path.speed = speed;
  return creatureTrack(path);
}

Track creatureTrack(const CreaturePath& path) {
  std::vector<TrackKey> anchors;
  for (size_t i = 0; i < path.loop.size(); ++i) {
    TrackKey key;
    key.point = path.loop[i];
    // The per-anchor lists may be shorter than the loop: a missing speed falls back to the path's
    // speed, a missing pause stays 0 and a missing station leaves no look-at.
    key.speed = i < path.speeds.size() ? path.speeds[i] : path.speed;
    if (i < path.pauses.size()) key.pause = path.pauses[i];
    if (i < path.stations.size()) key.lookAt = path.stations[i];
    anchors.push_back(key);
  }
  // Repeating the first anchor adds a last segment back to the start; keysThrough's wrap modulo n
  // − 1 relies on this duplicate.
  anchors.push_back(anchors.front());
  Track track;
  track.name = path.name;
  track.marked = true;
  track.notCamera = true;
  track.keys = keysThrough(anchors, true);
  return track;
}

std::vector<Track> valleyTracks(const WorldPlan& plan) {
  std::vector<Track> tracks = cameraRoutes(plan);
  for (const CreaturePath& path : plan.creaturePaths()) tracks.push_back(creatureTrack(path));
  return tracks;
}

// Rebuilds the camera routes only to count them; the index matches valleyTracks because the
// creature paths follow all routes there in plan order.
int creatureTrackIndex(const WorldPlan& plan, int i) { return int(cameraRoutes(plan).size()) + i; }

// The file opens with a 32-bit track count. Each track then has 7 bytes: a 16-bit key count, two
// zero bytes and three flag bytes. Each key follows as three position floats, a look-at flag byte,
// the look-at floats when present, then speed and pause.
std::vector<uint8_t> encodeTrackFile(const std::vector<Track>& tracks) {
  std::vector<uint8_t> b;
  put32(b, uint32_t(tracks.size()));
  for (const Track& t : tracks) {
    put16(b, uint32_t(t.keys.size()));
    put16(b, 0);   // two bytes the reader skips
    b.push_back(t.marked ? 1 : 0);
    b.push_back(t.notCamera ? 1 : 0);
    b.push_back(t.stationary ? 1 : 0);
    for (const TrackKey& k : t.keys) {
      putFloat(b, k.point.x);
      putFloat(b, k.point.y);
      putFloat(b, k.point.z);
      b.push_back(k.lookAt ? 1 : 0);
      if (k.lookAt) {
        putFloat(b, k.lookAt->x);
        putFloat(b, k.lookAt->y);
        putFloat(b, k.lookAt->z);
      }
      putFloat(b, k.speed);
      putFloat(b, k.pause);
    }
  }
  return b;
}

}  // namespace world
