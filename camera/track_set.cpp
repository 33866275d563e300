// track_set.cpp — EVD parsing, track measuring and the track follower's steps.
#include "camera/track_set.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "archive/byte_reader.h"
#include "math/angles.h"
#include "math/vectors.h"

namespace {

bool readKey(ByteReader& in, TrackKey& key) {
  uint8_t hasLookAt = 0;
  if (!in.vec3(key.point) || !in.u8(hasLookAt)) return false;
  key.hasLookAt = hasLookAt == 1 ? 1 : 0;
  if (key.hasLookAt && !in.vec3(key.lookAt)) return false;
  return in.f32(key.speed) && in.f32(key.pause);
}

// The parameter of sample k of a segment: 1 at P0, 0 at P3.
inline float sampleParameter(float k) { return 1.0f - k / float(curveChords); }

// The four control points of segment s.
struct Segment {
  D3DXVECTOR3 p0, p1, p2, p3;

  Segment(const Track& t, int32_t s)
      : p0(t.keys[3 * s].point), p1(t.keys[3 * s + 1].point), p2(t.keys[3 * s + 2].point), p3(t.keys[3 * s + 3].point) {}
  D3DXVECTOR3 at(float a) const { return bezierPoint(a, p0, p1, p2, p3); }
  D3DXVECTOR3 sample(float k) const { return at(sampleParameter(k)); }
};

// Keeps the first problem found in a file; later ones follow from it or matter less.
[[gnu::format(printf, 2, 3)]] void noteProblem(std::string& problem, const char* format, ...) {
  if (!problem.empty()) return;
  char line[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  problem = line;
}

// A key's pause as the follower takes it: a pause that is not a positive finite number is none.
float pauseOf(const TrackKey& key) { return std::isfinite(key.pause) && key.pause > 0.0f ? key.pause : 0.0f; }

// Where a follower stands on a track without segments: its first key, or the origin for a track
// without keys (never the place another user left).
D3DXVECTOR3 standingPoint(const Track& t) { return t.keyCount > 0 ? t.keys[0].point : D3DXVECTOR3{0.0f, 0.0f, 0.0f}; }

}  // namespace

bool Track::walkable() const {
  return segmentCount > 0 && lapLength >= minimumLapLength && std::isfinite(lapLength);
}

void TrackFollower::load(const TrackCursor& c) {
  trackIndex = c.trackIndex;
  segment = c.segment;
  distance = c.distance;
  yaw = c.yaw;
  pitch = c.pitch;
  pause = c.pause;
  lapDone = 0;
}

TrackCursor TrackFollower::cursor() const { return {trackIndex, segment, distance, yaw, pitch, pause}; }

TrackSet::TrackSet() = default;

void TrackSet::clear() {
  for (Track& t : tracks) t = Track{};
  trackCount = 0;
  problem_.clear();
}

const Track* TrackSet::track(int32_t index) const {
  return index >= 0 && index < trackCount ? &tracks[index] : nullptr;
}

bool TrackSet::walkable(int32_t index) const {
  const Track* t = track(index);
  return t && t->walkable();
}

HRESULT TrackSet::loadTracks(IDirect3DDevice8* /*device*/, const char* name, const uint8_t* bytes,
                             uint32_t length) {
  clear();
  const char* file = name ? name : "track file";
  ByteReader in{bytes, bytes ? length : 0};
  uint32_t rawCount = 0;
  if (!in.u32(rawCount)) {
    noteProblem(problem_, "%s: %u bytes, too short for a track count", file, unsigned(in.length));
    return E_FAIL;
  }
  int32_t announced = int32_t(rawCount);
  if (announced < 0) {
    noteProblem(problem_, "%s: negative track count %d", file, int(announced));
    return E_FAIL;
  }
  int32_t wanted = announced < maxTracks ? announced : maxTracks;

  bool cut = false;
  for (int32_t t = 0; t < wanted && !cut; ++t) {
    Track& track = tracks[t];
    uint16_t keyCount = 0, skipped = 0;
    cut = !in.u16(keyCount) || !in.u16(skipped) || !in.u8(track.marked) || !in.u8(track.notCamera) ||
          !in.u8(track.stationary);
    for (uint32_t k = 0; k < keyCount && !cut; ++k) {
      TrackKey key;
      cut = !readKey(in, key);
      if (!cut && k < uint32_t(maxTrackKeys)) track.keys[k] = key;
    }
    if (cut) {
      track = Track{};
      noteProblem(problem_, "%s: ends inside track %d; %d complete tracks kept", file, int(t), int(t));
      break;
    }
    if (keyCount > maxTrackKeys)
      noteProblem(problem_, "%s: track %d has %u keys, only the first %d kept", file, int(t), unsigned(keyCount), int(maxTrackKeys));
    track.marked = track.marked == 1 ? 1 : 0;
    track.notCamera = track.notCamera == 1 ? 1 : 0;
    track.stationary = track.stationary == 1 ? 1 : 0;
    track.keyCount = uint16_t(keyCount < maxTrackKeys ? keyCount : maxTrackKeys);
    trackCount = t + 1;
    follower.trackIndex = t;
    measureTrack();
  }
  follower.trackIndex = 0;
  if (!cut && announced > maxTracks)
    noteProblem(problem_, "%s: %d tracks listed, only the first %d kept", file, int(announced), int(maxTracks));
  if (!cut && announced <= maxTracks && in.cursor != in.length)
    noteProblem(problem_, "%s: %u bytes after the last track ignored", file, unsigned(in.length - in.cursor));
  return problem_.empty() ? S_OK : E_FAIL;
}

void TrackSet::measureTrack() {
  if (follower.trackIndex < 0 || follower.trackIndex >= trackCount) return;
  Track& t = tracks[follower.trackIndex];
  if (t.keyCount < 2) return;
  t.segmentCount = (t.keyCount - 1) / 3;
  t.lapLength = 0.0f;
  for (int32_t s = 0; s < t.segmentCount; ++s) {
    Segment seg(t, s);
    D3DXVECTOR3 previous = seg.sample(0.0f);
    float sum = 0.0f;
    for (int32_t k = 1; k <= curveChords; ++k) {
      D3DXVECTOR3 current = seg.sample(float(k));
      sum += vecLength(vecSub(current, previous));
      previous = current;
    }
    t.segmentLength[s] = sum;
    t.lapLength += sum;
  }
}

void TrackSet::startSegment(int32_t trackIndex, int32_t segment) {
  follower.trackIndex = trackIndex;
  follower.lapDone = 0;
  follower.distance = 0.0f;
  follower.segment = segment;
  const Track* t = track(trackIndex);
  if (!t) return;
  if (t->segmentCount == 0) {
    follower.segment = 0;
    follower.pause = 0.0f;
    follower.position = standingPoint(*t);
    return;
  }
  if (segment < 0 || segment >= t->segmentCount) follower.segment = segment = 0;

  const TrackKey& first = t->keys[3 * segment];
  Segment seg(*t, segment);
  follower.pause = pauseOf(first);
  follower.position = seg.p0;
  D3DXVECTOR3 target = first.hasLookAt && follower.useLookAt ? first.lookAt : seg.at(0.965f);
  D3DXVECTOR3 d = vecSub(target, follower.position);
  if (normalizeDirection(d)) anglesOfDirection(d, follower.yaw, follower.pitch);
}

int TrackSet::advance(float dt) {
  if (!(dt > 0.0f)) dt = 0.0001f;
  follower.lapDone = 0;
  const Track* t = track(follower.trackIndex);
  if (!t) return 0;
  if (t->segmentCount == 0) {   // nothing to walk
    follower.position = standingPoint(*t);
    return 0;
  }
  // A cursor from outside may be stale or damaged; start the segment afresh rather than read
  // past the key table.
  if (follower.segment < 0 || follower.segment >= t->segmentCount) {
    follower.segment = 0;
    follower.distance = 0.0f;
  }
  if (!std::isfinite(follower.distance) || follower.distance < 0.0f) follower.distance = 0.0f;
  if (!std::isfinite(follower.pause) || follower.pause < 0.0f) follower.pause = 0.0f;

  if (follower.pause > 0.0f) {
    follower.pause -= dt;
    if (follower.pause > 0.0f) {
      placeOnSegment(*t, dt);
      return 0;
    }
    dt = -follower.pause;   // the overshoot is spent on moving
    follower.pause = 0.0f;
  }
  moveAlong(*t, dt);
  placeOnSegment(*t, dt);
  return 0;
}

// Speed ramp and distance, crossing into following segments as often as the step reaches.
void TrackSet::moveAlong(const Track& t, float dt) {
  int32_t s = follower.segment;
  float length = t.segmentLength[s];
  float from = t.keys[3 * s].speed, to = t.keys[3 * s + 3].speed;
  follower.speed = length > 0.0f ? from + (to - from) * follower.distance / length : from;
  if (!(follower.speed >= minimumSpeed)) follower.speed = minimumSpeed;
  follower.distance += dt * follower.speed;

  // Two laps' worth of crossings covers any sound step; a longer one (an enormous dt or speed)
  // ends at the end of the segment it reached.
  int32_t crossingsLeft = 2 * t.segmentCount + 2;
  while (follower.distance > t.segmentLength[s]) {
    if (crossingsLeft-- == 0) {
      follower.distance = t.segmentLength[s];
      break;
    }
    follower.distance -= t.segmentLength[s];
    if (++s >= t.segmentCount) {
      s = 0;
      follower.lapDone = 1;
    }
    follower.pause = pauseOf(t.keys[3 * s]);   // takes effect from the next step
  }
  follower.segment = s;
}

// Position on the current segment's polyline at the follower's distance, and the turn of the view
// towards where it goes.
void TrackSet::placeOnSegment(const Track& t, float dt) {
  int32_t s = follower.segment;
  Segment seg(t, s);
  float distance = follower.distance;
  if (!(distance > 0.0f)) {
    follower.position = seg.p0;
    return;
  }
  D3DXVECTOR3 previous = seg.p0, current = seg.p0;
  float sum = 0.0f, chord = 0.0f;
  int32_t k = 1;
  for (; k <= curveChords; ++k) {
    current = seg.sample(float(k));
    chord = vecLength(vecSub(current, previous));
    sum += chord;
    if (sum >= distance) break;
    previous = current;
  }
  if (k > curveChords) {   // only rounding can leave the distance past the last sample
    follower.position = current;
    return;
  }
  float f = chord > 0.0f ? (distance - (sum - chord)) / chord : 0.0f;
  float index = float(k - 1) + f;
  follower.position = seg.sample(index);
  if (sum == distance || chord == 0.0f) return;

  const TrackKey& first = t.keys[3 * s];
  D3DXVECTOR3 target = first.hasLookAt && follower.useLookAt ? first.lookAt : seg.sample(index + 0.035f);
  D3DXVECTOR3 d = vecSub(target, follower.position);
  if (!normalizeDirection(d)) return;   // look-at point reached: keep the angles
  float targetYaw, targetPitch;
  anglesOfDirection(d, targetYaw, targetPitch);
  float r = dt * follower.turnRate;

  if (!std::isfinite(follower.pitch)) follower.pitch = targetPitch;
  float pitchDelta = targetPitch - follower.pitch;
  if (std::fabs(r * pitchDelta) >= std::fabs(pitchDelta))
    follower.pitch = targetPitch;
  else
    follower.pitch += r * pitchDelta;

  // The shorter way round: the difference is brought into −180 … 180.
  float yaw = std::isfinite(follower.yaw) ? wrapDegrees(follower.yaw) : wrapDegrees(targetYaw);
  float yawDelta = std::remainder(targetYaw - yaw, 360.0f);
  if (std::fabs(yawDelta) * r > std::fabs(yawDelta))
    yaw += yawDelta;
  else
    yaw += signOf(yawDelta) * std::fabs(yawDelta) * r;
  follower.yaw = wrapDegrees(yaw);
}
