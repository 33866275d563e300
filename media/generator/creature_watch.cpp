// creature_watch.cpp — the watched creatures' paths and stations (a moth in the cottage's yard, a
// dragonfly over the main river, a bird over the north meadow) and the check of a watched lap.
#include "media/generator/creature_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace world {
namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kFrame = 1.0f / 6;   // time units per frame at 60 frames a second
constexpr float kMaxPitch = 40;      // degrees above or below the horizon a watched creature may be

Vec3 turned(Vec2 local, float yaw) {
  float c = std::cos(yaw * kDegrees), s = std::sin(yaw * kDegrees);
  return {local.x * c - local.z * s, 0, local.x * s + local.z * c};
}

std::string describe(const Track& track, int segment, Vec3 p) {
  char text[160];
  std::snprintf(text, sizeof text, "watched path '%s', segment %d, creature at (%.0f, %.0f, %.0f)", track.name.c_str(),
                segment, double(p.x), double(p.y), double(p.z));
  return text;
}

// A wandering flight `turns` times round `centre` through `keys` points, its radius breathing
// between 0.75 and 1.25 of `radius`, each key `height(i, x, z)` high; every key is watched from
// `station`.
CreaturePath wanderRound(const char* name, Vec2 centre, float radius, int turns, int keys, float speed, float clearance,
                         Vec3 station, const std::function<float(int, float, float)>& height) {
  CreaturePath path{name, {}, speed, clearance};
  for (int i = 0; i < keys; ++i) {
    float a = kTwoPi * float(turns) * float(i) / float(keys);
    float r = radius * (1 + 0.25f * std::sin(1.7f * a + 0.9f));
    float x = centre.x + r * std::cos(a), z = centre.z + r * std::sin(a);
    path.loop.push_back({x, height(i, x, z), z});
  }
  path.stations.assign(path.loop.size(), station);
  return path;
}

}  // namespace

ModelKind creatureKind(const CreaturePath& path) {
  if (path.name.find("bird") != std::string::npos) return ModelKind::bird;
  if (path.name.find("dragonfl") != std::string::npos) return ModelKind::dragonfly;
  return ModelKind::moth;
}

WatchDistance watchDistance(ModelKind kind) {
  switch (kind) {
    case ModelKind::bird: return {70, 380};
    case ModelKind::dragonfly: return {22, 120};
    default: return {18, 105};
  }
}

void WorldPlan::planWatchedCreatures() {
  // The dry ground or the water surface under a point, whichever is higher.
  auto floorAt = [&](float x, float z) { return std::max(surfaceAt(x, z), waterAt(x, z)); };
  auto standAt = [&](Vec2 at, float eye) { return Vec3{at.x, floorAt(at.x, at.z) + eye, at.z}; };

  // A moth in the cottage's yard off the north wall, watched from beside the door looking out
  // north-east: the low sun behind the camera, and behind the moth the meadows, the river and the
  // far woods (looking back at the wall, the moth would be seen against it; looking west, out
  // through the gap where the river leaves).
  {
    const Vec3 stand = turned({60, 150}, cottage_.yaw), look = turned({55, 35}, cottage_.yaw);
    Vec3 station = standAt({cottage_.centre.x + stand.x, cottage_.centre.z + stand.z}, 50);
    station.y = std::max(station.y, cottageGround_ + 60);
    const Vec2 centre{station.x + look.x, station.z + look.z};
    CreaturePath moth = wanderRound("moth by the cottage (watched)", centre, 24, 2, 10, 3.2f, 40, station,
                                    [&](int i, float, float) { return cottageGround_ + 52 + 16 * float(i % 3) + 5 * float(i % 2); });
    creatures_.push_back(moth);
  }

  // A dragonfly over the main river, upstream of the confluence: it hovers, darts on and hovers
  // again, watched from the lower bank a little way back from the water. It flies about a metre
  // over the water, near the eye's height, so the view looks across the river to the far bank
  // and not down into the water at its feet.
  {
    const RiverCourse& river = rivers_[0];
    const float at = 1250;
    float along = 0;
    size_t i = 0;
    while (i + 2 < river.points.size()) {
      float step = std::hypot(river.points[i + 1].x - river.points[i].x, river.points[i + 1].z - river.points[i].z);
      if (along + step >= at) break;
      along += step;
      ++i;
    }
    const CoursePoint& p = river.points[i];
    const CoursePoint& q = river.points[i + 1];
    float l = std::hypot(q.x - p.x, q.z - p.z);
    Vec2 across{-(q.z - p.z) / l, (q.x - p.x) / l};
    // The bank whose ground a little way out is lower: an easier view down to the water.
    auto bank = [&](float side) {
      float out = p.width * 0.5f + 55;
      return Vec2{p.x + across.x * side * out, p.z + across.z * side * out};
    };
    Vec2 left = bank(1), right = bank(-1);
    float side = surfaceAt(left.x, left.z) <= surfaceAt(right.x, right.z) ? 1.0f : -1.0f;
    Vec2 centre{p.x + across.x * side * (p.width * 0.5f - 30), p.z + across.z * side * (p.width * 0.5f - 30)};
    Vec3 station = standAt(side > 0 ? left : right, 40);
    CreaturePath dragonfly = wanderRound("dragonfly over the river (watched)", centre, 28, 2, 10, 5, 12, station,
                                         [&](int k, float, float) { return p.level + 42 + 9 * float(k % 3); });
    for (size_t k = 0; k < dragonfly.loop.size(); ++k) {
      dragonfly.speeds.push_back(k % 2 ? 8.0f : 2.0f);     // darting, then slowing to a hover
      dragonfly.pauses.push_back(k % 3 == 0 ? 9.0f : 0);   // hovering a moment
    }
    creatures_.push_back(dragonfly);
  }

  // A bird sweeping over the north meadow, watched from the meadow's south-west side with the sun
  // behind the camera and the meadow and the wooded northern hills behind the bird (a view
  // further east would look out over the valley's upper end).
  {
    Vec2 centre{130, 560}, toStation{-0.26f, -0.97f};
    Vec3 station = standAt({centre.x + toStation.x * 210, centre.z + toStation.z * 210}, 78);
    float base = surfaceAt(centre.x, centre.z);
    CreaturePath bird = wanderRound("bird over the north meadow (watched)", centre, 105, 1, 8, 6, 90, station,
                                    [&](int k, float x, float z) {
                                      return std::max(surfaceAt(x, z) + 110, base + 125 + 20 * std::sin(2.1f * float(k)));
                                    });
    creatures_.push_back(bird);
  }
}

std::vector<WatchFrame> watchedLap(const Track& track) {
  std::vector<WatchFrame> frames;
  if (track.segmentCount() == 0) return frames;
  Follower follower(track, false, kCreatureTurnRate);
  for (int frame = 0; frame < 100000; ++frame) {
    if (frame > 0) follower.advance(kFrame);
    if (follower.lapDone) break;   // that step ends the shot
    const TrackKey& anchor = track.keys[size_t(3 * follower.segment)];
    WatchFrame f;
    f.segment = follower.segment;
    f.eye = anchor.lookAt ? *anchor.lookAt : Vec3{};
    f.creature = follower.position;
    Vec3 d = f.creature - f.eye;
    float len = length(d);
    if (len > 1e-4f) {
      d = d * (1 / len);
      f.pitch = std::asin(std::clamp(d.y, -1.0f, 1.0f)) / kDegrees;
      f.yaw = headingOf(d.x, d.z);
    }
    frames.push_back(f);
  }
  return frames;
}

std::optional<RouteProblem> checkCreatureWatch(const WorldPlan& plan, const Track& track, ModelKind kind, FramingRecord* framing) {
  if (track.segmentCount() == 0) return RouteProblem{"watched path '" + track.name + "' has no segment"};
  for (int s = 0; s < track.segmentCount(); ++s)
    if (!track.keys[size_t(3 * s)].lookAt)
      return RouteProblem{"watched path '" + track.name + "': segment " + std::to_string(s) + " has no station"};
  const WatchDistance range = watchDistance(kind);
  const std::vector<WatchFrame> lap = watchedLap(track);
  if (lap.empty() || lap.size() >= 100000) return RouteProblem{"watched path '" + track.name + "' does not finish a lap"};
  const FramingProbe probe(plan);
  FramingRecord ownRecord;
  FramingRecord& record = framing ? *framing : ownRecord;
  char text[160];
  for (size_t i = 0; i < lap.size(); ++i) {
    const WatchFrame& f = lap[i];
    float distance = length(f.creature - f.eye);
    if (distance < range.nearest || distance > range.farthest) {
      std::snprintf(text, sizeof text, ": %.0f units from the camera, needs %.0f … %.0f", double(distance),
                    double(range.nearest), double(range.farthest));
      return RouteProblem{describe(track, f.segment, f.creature) + text};
    }
    if (std::fabs(f.pitch) > kMaxPitch) {
      std::snprintf(text, sizeof text, ": seen %.0f° from the horizon", double(f.pitch));
      return RouteProblem{describe(track, f.segment, f.creature) + text};
    }
    if (i % 4) continue;
    if (auto problem = checkStandingEye(plan, track, f.segment, f.eye, f.yaw, f.pitch)) return problem;
    FramingRecord::Sample sample;
    sample.time = float(i) / 60;
    sample.segment = f.segment;
    sample.eye = f.eye;
    sample.view = probe.frame(f.eye, f.yaw, f.pitch);
    sample.backdrop = probe.backdropBehind(f.eye, f.creature, &sample.backdropSurface);
    record.add(sample);
    // The line of sight, up to a little short of the creature.
    Vec3 d = (f.creature - f.eye) * (1 / distance);
    for (float t = 4; t < distance - 6; t += 6) {
      Vec3 p = f.eye + d * t;
      if (p.y < plan.meshHeightAt(p.x, p.z) + 1)
        return RouteProblem{describe(track, f.segment, f.creature) + ": the ground hides it from the camera"};
      for (const Site* site : plan.keepOut())
        if (site->contains(p, 0)) return RouteProblem{describe(track, f.segment, f.creature) + ": the " + site->name + " hides it"};
    }
  }
  if (std::optional<FramingRecord::Problem> badly = record.problem()) {
    const WatchFrame& f = lap[size_t(std::lround(badly->at->time * 60))];
    return RouteProblem{describe(track, f.segment, f.creature) + ": " + badly->text};
  }
  return std::nullopt;
}

std::vector<Vec3> sightLinePoints(const Track& track) {
  std::vector<Vec3> points;
  const auto& k = track.keys;
  for (int s = 0; s < track.segmentCount(); ++s) {
    if (!k[size_t(3 * s)].lookAt) continue;
    const Vec3 eye = *k[size_t(3 * s)].lookAt;
    for (int j = 0; j <= 12; ++j) {
      Vec3 c = bezierPoint(1 - float(j) / 12, k[size_t(3 * s)].point, k[size_t(3 * s + 1)].point,
                           k[size_t(3 * s + 2)].point, k[size_t(3 * s + 3)].point);
      float distance = length(c - eye);
      int steps = std::max(2, int(distance / 10));
      for (int n = 0; n <= steps; ++n) points.push_back(eye + (c - eye) * (float(n) / float(steps)));
    }
  }
  return points;
}

}  // namespace world
