// camera_tracks_test.cpp — EVD parsing (exact, truncated, oversized), measuring, and the track
// follower: arc-length steps across segments and laps, speed ramp and floor, pauses, look-at
// steering, the shorter-way yaw, degenerate tracks and cursors, and per-user pauses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "camera/creature_track.h"
#include "math/angles.h"
#include "math/vectors.h"
#include "camera/track_set.h"
#include "tests/camera_test_support.h"

namespace {

using camera_test::EvdWriter;
using camera_test::Key;
using camera_test::straightTrack;
using camera_test::TrackSpec;

struct TrackTest : ::testing::Test {
  std::unique_ptr<TrackSet> set = std::make_unique<TrackSet>();   // ~300 KB: not on the stack
  // What the last load found wrong, "" when nothing.
  std::string problems() const { return set->loadError() ? set->loadError() : ""; }
  TrackFollower& follower = set->follower;

  HRESULT load(const std::vector<uint8_t>& bytes) {
    return set->loadTracks(nullptr, "Data/Cam_Tracks.evd", bytes.data(), uint32_t(bytes.size()));
  }
  void loadClean(const std::vector<TrackSpec>& tracks) {
    ASSERT_EQ(load(camera_test::evdFile(tracks)), S_OK) << problems();
  }
  void expectFinite() {
    EXPECT_TRUE(std::isfinite(follower.position.x) && std::isfinite(follower.position.y) &&
                std::isfinite(follower.position.z));
    EXPECT_TRUE(std::isfinite(follower.yaw) && std::isfinite(follower.pitch));
    EXPECT_TRUE(std::isfinite(follower.distance));
  }
};

// Three tracks: four keys with one look-at point and one look-at byte of 2; 28 keys (nine
// segments); three keys (no segment).
std::vector<TrackSpec> sampleTracks() {
  TrackSpec first;
  first.marked = 1, first.notCamera = 2, first.stationary = 1;
  first.keys = {{{0, 0, 0}, 3.0f, 1.5f, 1, {10, 20, 30}},
                {{1, 2, 3}, 0.0f, 0.0f, 2, {99, 99, 99}},   // byte 2: no look-at point follows
                {{4, 5, 6}},
                {{7, 8, 9}, 4.0f, 0.0f}};
  TrackSpec second = straightTrack(9, 30.0f, 2.0f, {0, 5, 0});
  TrackSpec third;
  third.keys = {{{1, 1, 1}}, {{2, 2, 2}}, {{3, 3, 3}}};
  return {first, second, third};
}

TEST_F(TrackTest, ParsesAFileExactlyToItsLastByte) {
  std::vector<uint8_t> bytes = camera_test::evdFile(sampleTracks());
  // 4 + (7 + 33 + 21 + 21 + 21) + (7 + 28 · 21) + (7 + 3 · 21)
  ASSERT_EQ(bytes.size(), 4u + 103u + 595u + 70u);
  ASSERT_EQ(load(bytes), S_OK) << problems();
  EXPECT_EQ(set->loadError(), nullptr);
  ASSERT_EQ(set->trackCount, 3);

  const Track& t0 = set->tracks[0];
  EXPECT_EQ(t0.keyCount, 4);
  EXPECT_EQ(t0.marked, 1);
  EXPECT_EQ(t0.notCamera, 0) << "only 1 sets a flag";
  EXPECT_EQ(t0.stationary, 1);
  EXPECT_EQ(t0.keys[0].hasLookAt, 1);
  EXPECT_EQ(t0.keys[0].lookAt.z, 30.0f);
  EXPECT_EQ(t0.keys[0].speed, 3.0f);
  EXPECT_EQ(t0.keys[0].pause, 1.5f);
  EXPECT_EQ(t0.keys[1].hasLookAt, 0);
  EXPECT_EQ(t0.keys[1].lookAt.x, 0.0f);
  EXPECT_EQ(t0.keys[2].point.y, 5.0f);
  EXPECT_EQ(t0.keys[3].speed, 4.0f);
  EXPECT_EQ(t0.keys[4].point.x, 0.0f) << "slots beyond keyCount stay zero";
  EXPECT_EQ(t0.segmentCount, 1);

  EXPECT_EQ(set->tracks[1].keyCount, 28);
  EXPECT_EQ(set->tracks[1].segmentCount, 9);
  EXPECT_EQ(set->tracks[2].segmentCount, 0);
  EXPECT_FALSE(set->walkable(2));
  EXPECT_EQ(follower.trackIndex, 0);

  // One byte more is reported, and everything is still kept.
  bytes.push_back(0);
  EXPECT_EQ(load(bytes), E_FAIL);
  EXPECT_NE(problems().find("1 bytes after the last track"), std::string::npos) << problems();
  EXPECT_EQ(set->trackCount, 3);
}

TEST_F(TrackTest, EveryTruncationKeepsTheTracksBeforeTheCut) {
  std::vector<TrackSpec> tracks = sampleTracks();
  std::vector<uint8_t> bytes = camera_test::evdFile(tracks);
  const size_t ends[] = {4 + 103, 4 + 103 + 595, bytes.size()};   // where each track ends
  for (size_t length = 0; length < bytes.size(); ++length) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
    SCOPED_TRACE(length);
    ASSERT_EQ(load(cut), E_FAIL);
    EXPECT_NE(set->loadError(), nullptr);
    int32_t complete = 0;
    while (complete < 3 && ends[complete] <= length) ++complete;
    ASSERT_EQ(set->trackCount, complete);
    for (int32_t t = complete; t < maxTracks; ++t) ASSERT_EQ(set->tracks[t].keyCount, 0);
  }
  EXPECT_EQ(set->loadTracks(nullptr, nullptr, nullptr, 100), E_FAIL) << "no buffer at all";
  EXPECT_EQ(set->trackCount, 0);
}

TEST_F(TrackTest, OversizedFilesAreClampedSoundly) {
  // 51 tracks: the first 50 are kept.
  std::vector<TrackSpec> many(51, straightTrack(1, 10.0f, 1.0f));
  EXPECT_EQ(load(camera_test::evdFile(many)), E_FAIL);
  EXPECT_EQ(set->trackCount, maxTracks);
  EXPECT_NE(problems().find("51 tracks"), std::string::npos) << problems();

  // A track of 160 keys keeps 150 (49 segments); the track after it is read where it really starts.
  TrackSpec longTrack = straightTrack(53, 1.0f, 1.0f);   // 160 keys
  TrackSpec after = straightTrack(1, 8.0f, 2.0f, {0, 77, 0});
  EXPECT_EQ(load(camera_test::evdFile({longTrack, after})), E_FAIL);
  ASSERT_EQ(set->trackCount, 2);
  EXPECT_EQ(set->tracks[0].keyCount, maxTrackKeys);
  EXPECT_EQ(set->tracks[0].segmentCount, 49);
  EXPECT_EQ(set->tracks[0].keys[149].point.x, 149.0f / 3.0f);
  EXPECT_EQ(set->tracks[1].keyCount, 4);
  EXPECT_EQ(set->tracks[1].keys[0].point.y, 77.0f);
  EXPECT_NE(problems().find("160 keys"), std::string::npos) << problems();

  // Counts the file cannot back: negative, and two billion with a few bytes.
  for (int32_t count : {-1, 0x7fffffff}) {
    EvdWriter w;
    w.i32(count);
    w.track(straightTrack(1, 1.0f, 1.0f));
    EXPECT_EQ(load(w.bytes), E_FAIL) << count;
    EXPECT_EQ(set->trackCount, count < 0 ? 0 : 1);
  }
  // A key count far beyond the bytes that follow.
  EvdWriter w;
  w.i32(1);
  w.track(straightTrack(1, 1.0f, 1.0f), 65535);
  EXPECT_EQ(load(w.bytes), E_FAIL);
  EXPECT_EQ(set->trackCount, 0);
}

TEST_F(TrackTest, MeasuresTheWalkedPolyline) {
  TrackSpec curved;
  curved.keys = {{{0, 0, 0}, 1.0f}, {{0, 0, 40}}, {{40, 0, 40}}, {{40, 0, 0}, 1.0f}};
  loadClean({straightTrack(3, 100.0f, 1.0f), curved});
  const Track& straight = set->tracks[0];
  ASSERT_EQ(straight.segmentCount, 3);
  for (int s = 0; s < 3; ++s) EXPECT_NEAR(straight.segmentLength[s], 100.0f, 1e-3f);
  EXPECT_NEAR(straight.lapLength, 300.0f, 3e-3f);
  // The curved segment: longer than its chord of 40, shorter than the control polygon's 120.
  EXPECT_GT(set->tracks[1].segmentLength[0], 60.0f);
  EXPECT_LT(set->tracks[1].segmentLength[0], 120.0f);

  // Walking exactly the measured length reaches the end point.
  set->startSegment(1, 0);
  follower.distance = set->tracks[1].segmentLength[0] - 1e-3f;
  follower.speed = 0;
  set->advance(1e-7f);
  EXPECT_NEAR(follower.position.x, 40.0f, 0.01f);
  EXPECT_NEAR(follower.position.z, 0.0f, 0.01f);
}

TEST_F(TrackTest, StepsAcrossSegmentsAndLaps) {
  loadClean({straightTrack(3, 100.0f, 10.0f, {0, 5, 0})});
  set->startSegment(0, 0);
  EXPECT_EQ(follower.position.x, 0.0f);

  set->advance(2.5f);   // 25 units at speed 10
  EXPECT_NEAR(follower.distance, 25.0f, 1e-3f);
  EXPECT_NEAR(follower.position.x, 25.0f, 1e-3f);
  EXPECT_EQ(follower.position.y, 5.0f);
  EXPECT_EQ(follower.segment, 0);

  set->advance(10.0f);   // 100 more: into segment 1
  EXPECT_EQ(follower.segment, 1);
  EXPECT_NEAR(follower.distance, 25.0f, 1e-2f);
  EXPECT_NEAR(follower.position.x, 125.0f, 1e-2f);
  EXPECT_FALSE(follower.lapDone);

  set->advance(20.0f);   // 200 more: across segment 2 and the end, onto segment 0 again
  EXPECT_EQ(follower.trackIndex, 0);
  EXPECT_EQ(follower.segment, 0);
  EXPECT_TRUE(follower.lapDone);
  EXPECT_NEAR(follower.position.x, 25.0f, 0.05f);

  set->advance(0.1f);
  EXPECT_FALSE(follower.lapDone) << "the next step clears it";
}

TEST_F(TrackTest, SpeedRampsBetweenAnchorsAndNeverDropsBelowTheFloor) {
  TrackSpec ramp = straightTrack(1, 100.0f, 10.0f);
  ramp.keys[3].speed = 20.0f;
  TrackSpec still = straightTrack(1, 100.0f, 0.0f);
  TrackSpec backwards = straightTrack(1, 100.0f, -50.0f);
  loadClean({ramp, still, backwards});

  follower.load({0, 0, 50.0f, 0, 0, 0});   // half way: speed 15
  set->advance(1.0f);
  EXPECT_NEAR(follower.speed, 15.0f, 1e-4f);
  EXPECT_NEAR(follower.distance, 65.0f, 1e-3f);

  for (int32_t track : {1, 2}) {
    set->startSegment(track, 0);
    set->advance(100.0f);
    EXPECT_EQ(follower.speed, minimumSpeed) << track;
    EXPECT_NEAR(follower.distance, 1.0f, 1e-4f) << track;
  }
  // dt of exactly 0 still crawls.
  set->advance(0.0f);
  EXPECT_NEAR(follower.distance, 1.0f + 0.0001f * minimumSpeed, 1e-6f);
}

TEST_F(TrackTest, PausesHoldAtTheSegmentStartAndTheOvershootMoves) {
  struct Case {
    const char* what;
    float pause;
    std::vector<float> steps;
    float distanceAfter;   // speed 10
  } cases[] = {
      {"pause 5 held for 5 time units", 5.0f, {2.0f, 2.0f}, 0.0f},
      {"the step that ends it moves by the overshoot", 5.0f, {2.0f, 2.0f, 1.5f}, 5.0f},
      {"used up exactly: no overshoot", 5.0f, {2.5f, 2.5f}, 0.0f},
      {"negative pause is none", -5.0f, {1.0f}, 10.0f},
      {"not-a-number pause is none", NAN, {1.0f}, 10.0f},
      {"endless pause is none", INFINITY, {1.0f}, 10.0f},
  };
  for (const Case& c : cases) {
    loadClean({straightTrack(2, 100.0f, 10.0f, {0, 0, 0}, {c.pause})});
    set->startSegment(0, 0);
    for (float dt : c.steps) set->advance(dt);
    EXPECT_NEAR(follower.distance, c.distanceAfter, 1e-3f) << c.what;
    EXPECT_NEAR(follower.position.x, c.distanceAfter, 1e-3f) << c.what;
  }

  // A pause met at a crossing takes effect from the next step.
  loadClean({straightTrack(2, 100.0f, 10.0f, {0, 0, 0}, {0.0f, 3.0f})});
  set->startSegment(0, 0);
  set->advance(10.5f);   // 105: 5 into segment 1
  EXPECT_EQ(follower.segment, 1);
  EXPECT_NEAR(follower.distance, 5.0f, 1e-2f);
  EXPECT_EQ(follower.pause, 3.0f);
  set->advance(2.0f);
  EXPECT_NEAR(follower.distance, 5.0f, 1e-2f) << "waiting";
  set->advance(2.0f);   // 1 time unit of overshoot
  EXPECT_NEAR(follower.distance, 15.0f, 1e-2f);
}

TEST_F(TrackTest, StartSegmentAimsAtTheLookAtPointOnlyWhenAllowed) {
  TrackSpec t = straightTrack(2, 90.0f, 1.0f);
  t.keys[3].lookAtByte = 1;
  t.keys[3].lookAt = {90.0f, 90.0f, 0.0f};   // 45° up from the start of segment 1
  loadClean({t});

  follower.useLookAt = 1;
  set->startSegment(0, 1);
  EXPECT_EQ(follower.position.x, 90.0f);
  EXPECT_NEAR(follower.pitch, 90.0f, 1e-3f) << "straight up at the look-at point";
  EXPECT_TRUE(std::isfinite(follower.yaw));

  follower.useLookAt = 0;
  set->startSegment(0, 1);
  EXPECT_NEAR(follower.pitch, 0.0f, 1e-4f) << "along the curve";
  EXPECT_NEAR(follower.yaw, 0.0f, 1e-4f);
  follower.useLookAt = 1;

  // Stepping on segment 1 steers towards the look-at point too; a turn rate above 1 per step
  // reaches it at once.
  set->startSegment(0, 1);
  follower.pitch = 0.0f;
  follower.turnRate = creatureTurnRate;
  set->advance(1.0f);
  D3DXVECTOR3 d = vecSub(t.keys[3].lookAt, follower.position);
  ASSERT_TRUE(normalizeDirection(d));
  float yaw, pitch;
  anglesOfDirection(d, yaw, pitch);
  EXPECT_NEAR(follower.pitch, pitch, 1e-3f);
}

TEST_F(TrackTest, YawTurnsTheShorterWayAndWraps) {
  struct Case {
    float heading;    // of the track, degrees
    float startYaw;
    bool increasing;  // the first step's direction
  } cases[] = {{10.0f, 350.0f, true}, {350.0f, 10.0f, false}, {180.0f, 170.0f, true}, {90.0f, 300.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    TrackSpec t;
    D3DXVECTOR3 dir = directionOfAngles(c.heading, 0.0f);
    for (int k = 0; k <= 3; ++k) t.keys.push_back({vecScale(dir, 1000.0f * float(k) / 3.0f), 1.0f});
    loadClean({t});
    follower.load({0, 0, 1.0f, c.startYaw, 0.0f, 0.0f});
    follower.turnRate = cameraTurnRate;
    set->advance(0.16f);
    float firstStep = std::remainder(follower.yaw - c.startYaw, 360.0f);
    EXPECT_EQ(firstStep > 0.0f, c.increasing) << follower.yaw;
    float remaining = std::remainder(c.heading - c.startYaw, 360.0f);
    EXPECT_NEAR(firstStep, remaining * 0.16f * cameraTurnRate, 1e-3f) << "2% of the remaining angle";
    for (int i = 0; i < 2000; ++i) {
      set->advance(0.16f);
      ASSERT_GE(follower.yaw, 0.0f);
      ASSERT_LT(follower.yaw, 360.0f);
    }
    EXPECT_NEAR(std::remainder(follower.yaw - c.heading, 360.0f), 0.0f, 0.01f);
  }
}

TEST_F(TrackTest, DegenerateTracksAndCursorsStayFiniteAndBounded) {
  TrackSpec up;   // straight up: heading undefined
  for (int k = 0; k <= 3; ++k) up.keys.push_back({{0, 30.0f * float(k), 0}, 2.0f});
  TrackSpec point = straightTrack(3, 0.0f, 5.0f, {7, 7, 7});   // every segment of length 0
  TrackSpec gap = straightTrack(3, 100.0f, 10.0f);             // a zero-length middle segment
  for (int k = 3; k <= 9; ++k) gap.keys[size_t(k)].point.x = k <= 6 ? 100.0f : 100.0f + 100.0f * float(k - 6) / 3.0f;
  TrackSpec two;                                               // no segment
  two.keys = {{{5, 6, 7}, 1.0f}, {{8, 9, 10}, 1.0f}};
  TrackSpec broken = straightTrack(2, 100.0f, 10.0f);          // a point that is not a number
  broken.keys[4].point.y = NAN;
  TrackSpec lookAtStart = straightTrack(1, 100.0f, 10.0f);     // looks at its own first key
  lookAtStart.keys[0].lookAtByte = 1;
  loadClean({up, point, gap, two, broken, lookAtStart});

  // Straight up: pitch 90 at once, never NaN while climbing.
  set->startSegment(0, 0);
  EXPECT_NEAR(follower.pitch, 90.0f, 1e-3f);
  for (int i = 0; i < 100; ++i) set->advance(0.5f);
  expectFinite();

  // All segments of length 0: not walkable; a step ends (with a lap) instead of looping.
  EXPECT_FALSE(set->walkable(1));
  set->startSegment(1, 0);
  set->advance(1.0f);
  expectFinite();
  EXPECT_EQ(follower.position.x, 7.0f);

  // The zero-length middle segment is passed over.
  EXPECT_LT(set->tracks[2].segmentLength[1], 1e-3f);
  set->startSegment(2, 0);
  set->advance(15.0f);   // 150: past segment 0 and the empty segment 1, 50 into segment 2
  EXPECT_EQ(follower.segment, 2);
  EXPECT_NEAR(follower.position.x, 150.0f, 0.05f);
  expectFinite();

  // No segment: the follower stands on the first key.
  set->startSegment(3, 0);
  set->advance(10.0f);
  EXPECT_EQ(follower.position.x, 5.0f);
  EXPECT_EQ(follower.position.z, 7.0f);

  // A track with a NaN point: steps end; the first segment is still walked soundly.
  set->startSegment(4, 0);
  set->advance(5.0f);
  expectFinite();
  for (int i = 0; i < 50; ++i) set->advance(5.0f);

  // Looking at the point it stands on: angles kept, not NaN.
  follower.yaw = 33.0f, follower.pitch = 4.0f;
  set->startSegment(5, 0);
  EXPECT_EQ(follower.yaw, 33.0f);
  EXPECT_EQ(follower.pitch, 4.0f);

  // Damaged cursors and steps: segments and tracks out of range, NaN and enormous numbers.
  struct Cursor {
    TrackCursor cursor;
    float dt;
  } cursors[] = {
      {{2, 99, 5.0f, 0, 0, 0}, 1.0f},        {{2, -3, 5.0f, 0, 0, 0}, 1.0f},
      {{2, 0, NAN, NAN, NAN, NAN}, 1.0f},    {{2, 0, -5.0f, 0, 0, -1.0f}, 1.0f},
      {{2, 0, 0.0f, 0, 0, 0}, 1e30f},        {{2, 0, 0.0f, 0, 0, 0}, INFINITY},
      {{2, 0, 0.0f, 0, 0, 0}, NAN},          {{2, 0, 0.0f, 1e30f, -1e30f, 0}, 1.0f},
      {{77, 0, 0.0f, 0, 0, 0}, 1.0f},        {{-1, 0, 0.0f, 0, 0, 0}, 1.0f},
  };
  for (const Cursor& c : cursors) {
    follower.position = {1, 2, 3};
    follower.load(c.cursor);
    set->advance(c.dt);
    expectFinite();
    EXPECT_GE(follower.segment, 0);
    EXPECT_LT(follower.segment, 3);
  }
}

TEST_F(TrackTest, EveryUserKeepsItsOwnPause) {
  // Track 0: the camera's, pausing 5 at its start. Track 1: a creature's, no pauses.
  loadClean({straightTrack(2, 100.0f, 10.0f, {0, 0, 0}, {5.0f}), straightTrack(2, 100.0f, 10.0f, {0, 50, 0})});
  set->startSegment(0, 0);
  TrackCursor camera = follower.cursor();
  EXPECT_EQ(camera.pause, 5.0f);

  CreatureTrack bird;
  bird.trackIndex = 1;
  placeCreature(*set, bird);
  for (int frame = 0; frame < 4; ++frame) {
    stepCreature(*set, bird, 1.0f);   // creatures step first each frame
    follower.load(camera);
    set->advance(1.0f);
    camera = follower.cursor();
  }
  EXPECT_EQ(camera.pause, 1.0f) << "only the camera's own steps count down its pause";
  EXPECT_EQ(camera.distance, 0.0f);
  EXPECT_NEAR(bird.distance, 40.0f, 1e-3f) << "the bird never waited for the camera's pause";
}

TEST_F(TrackTest, CreaturesStartOnTheirSegmentAndEndTheirWatchWithTheLap) {
  TrackSpec t = straightTrack(3, 100.0f, 10.0f, {0, 20, 0});
  t.keys[3].lookAtByte = 1;   // creatures never steer by look-at points
  t.keys[3].lookAt = {100, 500, 0};
  loadClean({t});

  CreatureTrack moth;
  moth.trackIndex = 0;
  moth.startSegment = 1;
  moth.mayBeWatched = 1;
  moth.watchActive = 1;
  follower.useLookAt = 1;
  placeCreature(*set, moth);
  EXPECT_EQ(moth.currentSegment, 1);
  EXPECT_EQ(moth.distance, 0.0f);
  EXPECT_EQ(moth.trackPosition.x, 100.0f);
  EXPECT_NEAR(moth.pitch, 0.0f, 1e-4f);
  EXPECT_EQ(follower.useLookAt, 1) << "restored";

  stepCreature(*set, moth, 5.0f);
  EXPECT_NEAR(moth.trackPosition.x, 150.0f, 0.01f);
  EXPECT_NEAR(moth.pitch, 0.0f, 1e-4f);
  EXPECT_EQ(moth.watchActive, 1);
  stepCreature(*set, moth, 20.0f);   // past the end of segment 2: lap done
  EXPECT_EQ(moth.currentSegment, 0);
  EXPECT_EQ(moth.watchActive, 0);
  EXPECT_EQ(follower.turnRate, cameraTurnRate) << "restored";

  // A creature on a track that does not exist is left alone.
  CreatureTrack lost;
  lost.trackIndex = 9;
  lost.trackPosition = {1, 2, 3};
  placeCreature(*set, lost);
  stepCreature(*set, lost, 1.0f);
  EXPECT_EQ(lost.trackPosition.x, 1.0f);
}

}  // namespace
