// track_set.h — the recorded camera and creature tracks (EVD file) and the one follower that
// walks them.
//
// A track is a chain of cubic Bézier segments: segment s uses keys 3s … 3s + 3 as P0 … P3, and
// consecutive segments share their end key. Anchor keys (index a multiple of 3) carry the speed
// (world units per time unit of 0.1 s), the pause (time units) taken when a segment starts there,
// and an optional look-at point that steers the view.
//
// The `TrackSet` has exactly one `TrackFollower`. Every user that moves along a track (the camera
// director, each creature of the scene map) keeps its own `TrackCursor`, loads it into the
// follower before each step (`TrackFollower::load`), calls `advance` and saves the result
// (`TrackFollower::cursor`). The cursor includes the pause counter, so a pause begun by one user
// is never used up by another.
//
// Motion is by arc length along the same 150-chord polyline of each segment that `measureTrack`
// measures. Every walk is bounded: tracks without segments stay where they are, zero-length
// segments are passed over, non-finite input never loops for ever.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8_math.h"

constexpr int32_t maxTracks = 50;          // tracks a set holds; a file's further tracks are refused
constexpr int32_t maxTrackKeys = 150;      // keys a track holds; further keys are read and dropped
constexpr int32_t curveChords = 150;       // chords per segment in measuring and walking
constexpr float cameraTurnRate = 0.125f;   // fraction of the remaining angle turned per time unit
constexpr float creatureTurnRate = 10.5f;  // > 1 per step: creatures face straight along their path
constexpr float minimumSpeed = 0.01f;      // world units per time unit; the follower never stops
constexpr float minimumLapLength = 1.0f;   // world units; a shorter track is a point, not a path

struct TrackKey {
  D3DXVECTOR3 point{0.0f, 0.0f, 0.0f};
  float pause = 0.0f;                        // time units, as the file gave it
  uint8_t hasLookAt = 0;
  D3DXVECTOR3 lookAt{0.0f, 0.0f, 0.0f};      // zero when the file gave none
  float speed = 0.0f;                        // world units per time unit
};

struct Track {
  uint8_t marked = 0;        // kept from the file; nothing depends on it
  uint8_t notCamera = 0;     // never offered as a camera shot
  uint8_t stationary = 0;    // a camera shot from fixed stations
  uint16_t keyCount = 0;
  TrackKey keys[maxTrackKeys];               // slots beyond keyCount are zero
  float segmentLength[maxTrackKeys] = {};    // length of each segment's polyline
  int32_t segmentCount = 0;                  // ⌊(keyCount − 1) / 3⌋ once measured, 0 before
  float lapLength = 0.0f;                    // sum of the segment lengths

  // True when a follower can make progress along the track: at least one segment and a finite
  // length of at least minimumLapLength (the curve weights' rounding gives a track whose keys all
  // coincide a tiny length, and a shot on it would end every frame). Only such tracks become shots or carry watched creatures.
  bool walkable() const;
};

// One user's own place on a track: what it loads into the follower before each step and keeps
// after it.
struct TrackCursor {
  int32_t trackIndex = 0;
  int32_t segment = 0;
  float distance = 0.0f;     // along the segment, world units
  float yaw = 0.0f;          // degrees, 0 … 360
  float pitch = 0.0f;        // degrees, positive upwards
  float pause = 0.0f;        // time units still to wait before moving
};

struct TrackFollower {
  uint8_t useLookAt = 1;             // keys with a look-at point steer the view to it
  float speed = 0.75f;               // current speed, recomputed before use
  float distance = 0.0f;             // along the current segment
  float turnRate = cameraTurnRate;
  int32_t segment = 0;
  int32_t trackIndex = 0;
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};   // point on the curve after the last step
  float yaw = 0.0f;                  // degrees, 0 … 360
  float pitch = 0.0f;                // degrees
  float pause = 0.0f;                // time units still to wait
  uint8_t lapDone = 0;               // set by the step that wrapped to segment 0

  // Takes a user's cursor (track, segment, distance, yaw, pitch, pause) and clears lapDone.
  void load(const TrackCursor& cursor);
  // The follower's cursor part, for the user to keep.
  TrackCursor cursor() const;
};

class TrackSet {
 public:
  TrackSet();

  // Parses an EVD image held in memory (little-endian, no header beyond the track count; keys of
  // 21 bytes, 33 with a look-at point) and measures every track. The device and name are not
  // used for parsing; the name appears in the problem text. Returns S_OK for a clean file. For a
  // damaged one it returns E_FAIL, keeps what could be read soundly and says why in
  // `loadError()`: a short buffer keeps the tracks before the one it cuts; more than 50 tracks
  // keep the first 50; a track of more than 150 keys keeps its first 150; bytes after the last
  // track are ignored. Replaces whatever the set held before.
  HRESULT loadTracks(IDirect3DDevice8* device, const char* name, const uint8_t* bytes, uint32_t length);
  // Empty after a clean load; otherwise one line for the run log.
  // What the last load found wrong, one line per problem; null when nothing.
  const char* loadError() const { return problem_.empty() ? nullptr : problem_.c_str(); }

  // Measures the track follower.trackIndex: segment count and segment lengths. Tracks of fewer
  // than 2 keys are left unmeasured (segmentCount 0).
  void measureTrack();

  // Places the follower at the start of a segment: position = P0, pause = the segment's pause,
  // distance 0, lapDone clear, and the angles set at once towards the key's look-at point (when it
  // has one and useLookAt is set) or along the curve (towards B(0.965)). A segment out of range
  // starts segment 0; a track without segments puts the follower on its first key (at the origin
  // when it has no key at all).
  void startSegment(int32_t track, int32_t segment);

  // Moves the follower by dt time units along its track: waits out a pause, moves at the speed
  // ramped between the segment's end keys (at least minimumSpeed), crosses into following
  // segments (lapDone when it wraps to segment 0), and turns the view towards the direction of
  // travel or the look-at point by dt · turnRate of the remaining angle, the shorter way round.
  // dt ≤ 0 counts as 0.0001. A track without segments holds the follower where startSegment
  // puts it; a track index out of range leaves the follower alone. Never allocates. Returns 0.
  int advance(float dt);

  // The track, or null for an index out of range.
  const Track* track(int32_t index) const;
  bool walkable(int32_t index) const;

  Track tracks[maxTracks];
  int32_t trackCount = 0;
  TrackFollower follower;

 private:
  void clear();
  void moveAlong(const Track& track, float dt);
  void placeOnSegment(const Track& track, float dt);

  std::string problem_;
};
