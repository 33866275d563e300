// route_check.cpp — the follower (arc length, speeds, pauses, turning) and the checks of camera
// routes and creature paths against the plan.
#include "media/generator/route_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "media/generator/model_catalog.h"

namespace world {
namespace {

constexpr float kDegrees = 0.017453292f;
// Each Bézier segment is measured and walked as this many straight chords, both by the Follower
// and by checkCreaturePath.
constexpr int kChords = 150;
constexpr float kFrame = 1.0f / 6;          // time units per frame at 60 frames a second
constexpr float kRimMargin = 90;            // an eye keeps this far inside the terrain's edge
constexpr float kHalfAcross = 27, kHalfUp = 22;   // the view's half angles, degrees
// Rays within this many degrees below the horizon may pass over the rim: the sky box paints the
// band just under the horizon as the same distant haze as above it.
constexpr float kHazeBand = 2.0f;
// A view that looks ahead and across the valley: never steeper than this up or down, and turning
// no faster than these rates (degrees a second), so a shot never swings or stares at the ground.
constexpr float kMaxPitch = 25.0f;
constexpr float kMaxYawRate = 30.0f, kMaxPitchRate = 15.0f;

// Every problem message begins with this: the track's name, the segment and the point rounded to
// whole units; a name too long for the buffer is cut short by snprintf.
std::string describe(const Track& track, int segment, Vec3 p) {
  char text[160];
  std::snprintf(text, sizeof text, "track '%s', segment %d, at (%.0f, %.0f, %.0f)", track.name.c_str(), segment,
                double(p.x), double(p.y), double(p.z));
  return text;
}

}  // namespace

// atan gives −90…90 degrees; a negative dx adds 180 for the left half, and a positive dx with
// negative dz adds 360, so for any nonzero dx the result lies in [0, 360). Example: dx = −1, dz =
// −1 gives 45 + 180 = 225; dx = 1, dz = −1 gives −45 + 360 = 315.
float headingOf(float dx, float dz) {
  float h = std::atan(dz / dx) / kDegrees;
  if (dx < 0) h += 180;
  if (dx > 0 && dz < 0) h += 360;
  return h;
}

// A unit vector with positive pitch looking up; yaw 0 points along +x and 90 along +z, the same
// measure headingOf returns.
Vec3 viewDirection(float yaw, float pitch) {
  float y = yaw * kDegrees, p = pitch * kDegrees;
  return {std::cos(p) * std::cos(y), std::sin(p), std::cos(p) * std::sin(y)};
}

// The normal is the horizontal unit vector at the placement's yaw, and the half-width is the
// model's footprint times the placement's scale.
CardFace backdropCard(const Placement& p) {
  const ModelShape s = modelShape(ModelKind::backdrop);
  // The middle of the woods' height on the picture.
  return {{p.base.x, p.base.y + s.height * 0.6f * p.scale, p.base.z},
          {std::cos(p.yaw * kDegrees), 0, std::sin(p.yaw * kDegrees)},
          s.footprint * p.scale};
}

// Only placements whose model is of the backdrop kind become cards.
std::vector<CardFace> backdropCards(const WorldPlan& plan) {
  std::vector<CardFace> cards;
  for (const Placement& p : plan.placements())
    if (sceneModels()[size_t(p.model)].kind == ModelKind::backdrop) cards.push_back(backdropCard(p));
  return cards;
}

// Three parts of the card are tried: its middle and both ends, reached along the horizontal
// direction square to the normal. Only horizontal distances count, so height is ignored. A part is
// in view when the cosine between forward and the line to it is at least cos(halfView). The angle
// is asin of minus the line's component along the normal: an eye straight in front on the normal's
// side gets 90, one behind gets a negative angle. Parts closer than 1 unit, or a forward pointing
// straight up or down, are skipped.
std::optional<float> cardViewAngle(Vec3 eye, Vec3 forward, const CardFace& card, float halfView) {
  const Vec3 side{-card.normal.z, 0, card.normal.x};
  const float ahead = std::hypot(forward.x, forward.z), inView = std::cos(halfView * kDegrees);
  std::optional<float> least;
  for (float along : {-1.0f, 0.0f, 1.0f}) {
    const Vec3 part = card.centre + side * (card.halfWidth * along);
    const float dx = part.x - eye.x, dz = part.z - eye.z, distance = std::hypot(dx, dz);
    if (distance < 1 || ahead < 1e-4f) continue;
    if ((dx * forward.x + dz * forward.z) / (distance * ahead) < inView) continue;
    const float angle = std::asin(std::clamp(-(dx * card.normal.x + dz * card.normal.z) / distance, -1.0f, 1.0f)) / kDegrees;
    least = least ? std::min(*least, angle) : angle;
  }
  return least;
}

Follower::Follower(const Track& track, bool useLookAt, float turnRate)
    : track_(track), useLookAt_(useLookAt), turnRate_(turnRate) {
  // Each segment's length is the sum of its chords, walked from parameter 1 (the segment's first
  // key) down to 0.
  for (int s = 0; s < track.segmentCount(); ++s) {
    float sum = 0;
    Vec3 previous = curve(s, 1);
    for (int j = 1; j <= kChords; ++j) {
      Vec3 p = curve(s, 1 - float(j) / kChords);
      sum += length(p - previous);
      previous = p;
    }
    length_.push_back(sum);
  }
  // Start of segment 0: aim at the look-at point or a little way along the curve.
  const TrackKey& first = track.keys[0];
  position = first.point;
  pause_ = first.pause;
  // Without a usable look-at, the eye aims at parameter 0.965 of segment 0, 3.5% of the way along
  // it.
  Vec3 target = first.lookAt && useLookAt ? *first.lookAt : curve(0, 0.965f);
  Vec3 d = normalize(target - position);
  pitch = std::asin(d.y) / kDegrees;
  yaw = headingOf(d.x, d.z);
}

// Segment s uses keys 3s to 3s + 3, so neighbouring segments share their anchor key, and keys must
// hold three per segment plus one.
Vec3 Follower::curve(int s, float a) const {
  const auto& k = track_.keys;
  return bezierPoint(a, k[size_t(3 * s)].point, k[size_t(3 * s + 1)].point, k[size_t(3 * s + 2)].point,
                     k[size_t(3 * s + 3)].point);
}

void Follower::advance(float dt) {
  if (dt == 0) dt = 0.0001f;
  lapDone = false;
  // A pause counts down first; if it runs out inside this step, only the leftover time moves the
  // eye. Example: 0.05 left with dt = 1/6 leaves about 0.117 time units for moving.
  if (pause_ > 0) {
    pause_ -= dt;
    if (pause_ < 0) {
      dt = -pause_;
      pause_ = 0;
    }
  }
  const auto& k = track_.keys;
  if (pause_ == 0) {
    // Speed goes linearly from the segment's first to its last anchor speed by the share already
    // travelled, never below 0.01. Example: speeds 2 and 4, halfway along, give 3.
    float from = k[size_t(3 * segment)].speed, to = k[size_t(3 * segment + 3)].speed;
    float speed = std::max(0.01f, from + (to - from) * distance_ / length_[size_t(segment)]);
    distance_ += dt * speed;
    // Distance past a segment's end carries into the next one; passing the last wraps to segment 0
    // and sets lapDone, and each anchor reached loads its pause.
    while (distance_ > length_[size_t(segment)]) {
      distance_ -= length_[size_t(segment)];
      if (++segment >= int(length_.size())) segment = 0, lapDone = true;
      pause_ = k[size_t(3 * segment)].pause;
    }
  }
  // Walk the chords to the distance travelled.
  float sum = 0, chord = 0;
  int j = 0;
  Vec3 previous = curve(segment, 1);
  // Chords are added until their sum reaches the distance, so j ends on the chord that holds it.
  while (sum < distance_ && j < kChords) {
    ++j;
    Vec3 p = curve(segment, 1 - float(j) / kChords);
    chord = length(p - previous);
    sum += chord;
    previous = p;
  }
  // At a segment's start, or on a zero-length chord, the eye sits on the anchor and keeps its yaw
  // and pitch.
  if (distance_ <= 0 || chord == 0) {
    position = curve(segment, 1);
    return;
  }
  // The fraction into chord j gives a position in chord units. Example: halfway into chord 10 is
  // index 9.5, parameter 1 − 9.5/150.
  float f = (distance_ - (sum - chord)) / chord, index = float(j - 1) + f;
  position = curve(segment, 1 - index / kChords);
  if (sum == distance_) return;
  // The aim is a point 0.035 of a chord further on, unless the segment's first anchor has a
  // look-at point.
  Vec3 d = curve(segment, 1 - (index + 0.035f) / kChords) - position;
  const TrackKey& anchor = k[size_t(3 * segment)];
  if (anchor.lookAt && useLookAt_) d = *anchor.lookAt - position;
  d = normalize(d);
  float targetPitch = std::asin(d.y) / kDegrees, targetYaw = headingOf(d.x, d.z);
  // Each step closes the share r of the remaining angle, snapping to the target when r reaches 1.
  // Example: rate 0.125 and dt 1/6 close about 2% per frame.
  float r = dt * turnRate_;
  float delta = targetPitch - pitch;
  pitch = std::fabs(r * delta) >= std::fabs(delta) ? targetPitch : pitch + r * delta;
  // Yaw is brought into [0, 360) and the difference wrapped into ±180 so it turns the short way:
  // from 350 towards 10 the delta is 20, not −340.
  float current = yaw > 360 ? yaw - 360 : yaw < 0 ? yaw + 360 : yaw;
  delta = targetYaw - current;
  while (delta > 180) delta -= 360;
  while (delta < -180) delta += 360;
  yaw += std::fabs(delta) * r > std::fabs(delta) ? delta : delta * r;
  if (yaw >= 360) yaw -= 360;
  if (yaw < 0) yaw += 360;
}

namespace {

// The tests run in order, edge margin, height above surfaceAt, then the keep-out sites with a
// 15-unit margin, and the first failure is returned.
std::optional<RouteProblem> checkEye(const WorldPlan& plan, const Track& track, int segment, Vec3 p,
                                     float clearance, float edgeMargin) {
  char text[120];
  if (std::fabs(p.x) > kHalfExtent - edgeMargin || std::fabs(p.z) > kHalfExtent - edgeMargin) {
    std::snprintf(text, sizeof text, ": within %.0f units of the terrain's edge", double(edgeMargin));
    return RouteProblem{describe(track, segment, p) + text};
  }
  float ground = plan.surfaceAt(p.x, p.z);
  if (p.y - ground < clearance) {
    std::snprintf(text, sizeof text, ": %.1f units above the ground, needs %.0f", double(p.y - ground),
                  double(clearance));
    return RouteProblem{describe(track, segment, p) + text};
  }
  for (const Site* site : plan.keepOut())
    if (site->contains(p, 15)) return RouteProblem{describe(track, segment, p) + ": inside the " + site->name};
  return std::nullopt;
}

// A ray below the horizon must meet the drawn ground before it leaves the terrain; returns where
// it leaves when it does not.
std::optional<Vec3> rayLeavesTerrain(const WorldPlan& plan, Vec3 from, Vec3 dir) {
  // The ray steps 10 units at first, growing 2% a step up to 40; reaching 40 takes about 70 steps
  // and 1,500 units, and 600 steps reach about 22,700. A ray that does neither within them counts
  // as meeting the ground.
  if (dir.y > -std::sin(kHazeBand * kDegrees)) return std::nullopt;
  float step = 10;
  Vec3 p = from;
  for (int i = 0; i < 600; ++i) {
    p = p + dir * step;
    if (std::fabs(p.x) > kHalfExtent || std::fabs(p.z) > kHalfExtent) return p;
    if (p.y <= plan.meshHeightAt(p.x, p.z)) return std::nullopt;
    step = std::min(40.0f, step * 1.02f);
  }
  return std::nullopt;
}

}  // namespace

std::optional<RouteProblem> checkCardsInView(const std::vector<CardFace>& cards, const Track& track, int segment, Vec3 eye,
                                             Vec3 forward) {
  // The view counts a little wider than it is, for the corners of the picture.
  for (const CardFace& card : cards) {
    // Widening the half view by 8 makes it 35 degrees; any angle under kLeastCardAngle, including
    // every negative one from behind, fails.
    const std::optional<float> angle = cardViewAngle(eye, forward, card, kHalfAcross + 8);
    if (!angle || *angle >= kLeastCardAngle) continue;
    char text[160];
    std::snprintf(text, sizeof text, ": sees the backdrop card at (%.0f, %.0f) %s, %.0f° off its plane", double(card.centre.x),
                  double(card.centre.z), *angle < 0 ? "from behind" : "nearly edge-on", double(std::fabs(*angle)));
    return RouteProblem{describe(track, segment, eye) + text};
  }
  return std::nullopt;
}

std::optional<RouteProblem> checkCameraRoute(const WorldPlan& plan, const Track& track, FramingRecord* framing) {
  if (track.segmentCount() == 0) return RouteProblem{"track '" + track.name + "' has no segment"};
  // The camera follows look-at points and turns at 0.125 of the remaining angle per time unit.
  Follower follower(track, true, 0.125f);
  const std::vector<CardFace> cards = backdropCards(plan);
  const FramingProbe probe(plan);
  FramingRecord ownRecord;
  FramingRecord& record = framing ? *framing : ownRecord;
  const float across = std::tan(kHalfAcross * kDegrees), up = std::tan(kHalfUp * kDegrees);
  bool lap = false;
  float lastYaw = follower.yaw, lastPitch = follower.pitch;
  // At most 200,000 frames, a little over 55 minutes at 60 a second, are flown looking for the end
  // of a lap.
  for (int frame = 0; frame < 200000 && !lap; ++frame) {
    if (frame > 0) follower.advance(kFrame);
    // The step that finishes the lap hands over to the next shot; its frame is never shown.
    if ((lap = follower.lapDone)) break;
    Vec3 eye = follower.position;
    if (auto problem = checkEye(plan, track, follower.segment, eye, kGrassHeight, kRimMargin)) return problem;
    float yawStep = follower.yaw - lastYaw;
    // The yaw change is wrapped to ±180 by removing the nearest multiple of 360, and kFrame / 10
    // is one frame in seconds, 1/60. Example: 0.6 degrees in one frame is 36 degrees a second,
    // over the limit.
    yawStep -= 360 * std::round(yawStep / 360);
    float yawRate = std::fabs(yawStep) / (kFrame / 10), pitchRate = std::fabs(follower.pitch - lastPitch) / (kFrame / 10);
    lastYaw = follower.yaw;
    lastPitch = follower.pitch;
    if (std::fabs(follower.pitch) > kMaxPitch || yawRate > kMaxYawRate || pitchRate > kMaxPitchRate) {
      char text[160];
      std::snprintf(text, sizeof text, ": the view %s (pitch %.0f°, turning %.0f°/s across and %.0f°/s up or down)",
                    std::fabs(follower.pitch) > kMaxPitch ? "looks too steeply up or down" : "turns too fast",
                    double(follower.pitch), double(yawRate), double(pitchRate));
      return RouteProblem{describe(track, follower.segment, eye) + text};
    }
    // The card, framing and rim tests run on every fourth frame, 15 times a second.
    if (frame % 4) continue;
    Vec3 forward = viewDirection(follower.yaw, follower.pitch);
    // Right is horizontal and square to forward; upward is right crossed with forward, turned to
    // point up.
    Vec3 right = normalize({forward.z, 0, -forward.x});
    Vec3 upward = normalize({right.y * forward.z - right.z * forward.y, right.z * forward.x - right.x * forward.z,
                        right.x * forward.y - right.y * forward.x});
    if (upward.y < 0) upward = upward * -1;
    if (auto problem = checkCardsInView(cards, track, follower.segment, eye, forward)) return problem;
    FramingRecord::Sample sample;
    sample.time = float(frame) / 60;
    sample.segment = follower.segment;
    sample.eye = eye;
    sample.view = probe.frame(eye, follower.yaw, follower.pitch);
    record.add(sample);
    // A 5 × 5 grid of rays whose outer rays run along the view's edges, 27 degrees across and 22
    // up or down from its middle.
    for (int sy = -2; sy <= 2; ++sy)
      for (int sx = -2; sx <= 2; ++sx) {
        Vec3 dir = normalize(forward + right * (across * sx * 0.5f) + upward * (up * sy * 0.5f));
        if (std::optional<Vec3> out = rayLeavesTerrain(plan, eye, dir)) {
          char text[160];
          std::snprintf(text, sizeof text, ": looks out past the rim near (%.0f, %.0f), %.1f° down (view yaw %.0f, pitch %.0f)",
                        double(out->x), double(out->z), double(-std::asin(dir.y) / kDegrees), double(follower.yaw),
                        double(follower.pitch));
          return RouteProblem{describe(track, follower.segment, eye) + text};
        }
      }
  }
  // A route that never wraps back to segment 0 within the frame limit fails.
  if (!lap) return RouteProblem{"track '" + track.name + "' does not finish a lap"};
  // Framing is judged only once the lap is done, over all the samples, and reported at the sample
  // where it went wrong.
  if (std::optional<FramingRecord::Problem> badly = record.problem())
    return RouteProblem{describe(track, badly->at->segment, badly->at->eye) + ": " + badly->text};
  return std::nullopt;
}

// Each segment is checked at 151 points, both ends included, with a 20-unit edge margin; turning,
// framing and view rays are not checked.
std::optional<RouteProblem> checkCreaturePath(const WorldPlan& plan, const Track& track, float clearance) {
  if (track.segmentCount() == 0) return RouteProblem{"track '" + track.name + "' has no segment"};
  const auto& k = track.keys;
  for (int s = 0; s < track.segmentCount(); ++s)
    for (int j = 0; j <= kChords; ++j) {
      Vec3 p = bezierPoint(1 - float(j) / kChords, k[size_t(3 * s)].point, k[size_t(3 * s + 1)].point,
                           k[size_t(3 * s + 2)].point, k[size_t(3 * s + 3)].point);
      if (auto problem = checkEye(plan, track, s, p, clearance, 20)) return problem;
    }
  return std::nullopt;
}

// The same tests as one sampled camera frame, without the turning limits or framing, and the rim
// message omits the ray's angle below the horizon.
std::optional<RouteProblem> checkStandingEye(const WorldPlan& plan, const Track& track, int segment, Vec3 eye, float yaw,
                                             float pitch) {
  if (auto problem = checkEye(plan, track, segment, eye, kGrassHeight, kRimMargin)) return problem;
  Vec3 forward = viewDirection(yaw, pitch);
  if (auto problem = checkCardsInView(backdropCards(plan), track, segment, eye, forward)) return problem;
  Vec3 right = normalize({forward.z, 0, -forward.x});
  Vec3 upward = normalize({right.y * forward.z - right.z * forward.y, right.z * forward.x - right.x * forward.z,
                           right.x * forward.y - right.y * forward.x});
  if (upward.y < 0) upward = upward * -1;
  const float across = std::tan(kHalfAcross * kDegrees), up = std::tan(kHalfUp * kDegrees);
  for (int sy = -2; sy <= 2; ++sy)
    for (int sx = -2; sx <= 2; ++sx) {
      Vec3 dir = normalize(forward + right * (across * sx * 0.5f) + upward * (up * sy * 0.5f));
      if (std::optional<Vec3> out = rayLeavesTerrain(plan, eye, dir)) {
        char text[160];
        std::snprintf(text, sizeof text, ": looks out past the rim near (%.0f, %.0f) (view yaw %.0f, pitch %.0f)",
                      double(out->x), double(out->z), double(yaw), double(pitch));
        return RouteProblem{describe(track, segment, eye) + text};
      }
    }
  return std::nullopt;
}

}  // namespace world
