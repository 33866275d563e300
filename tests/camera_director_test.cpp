// camera_director_test.cpp — the camera director against a scripted scene: the shot list (what
// enters it, its bound, the shuffle and the no-repeat rule), the empty list, flying, station and
// creature shots with their changes, and no allocation in the per-frame step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_director.h"
#include "camera/creature_track.h"
#include "math/random_numbers.h"
#include "tests/counting_allocator.h"
#include "tests/camera_test_support.h"

namespace {

using camera_test::straightTrack;
using camera_test::TrackSpec;

// The scene around the director: the scene map's creatures, stepped as the map does each frame,
// and a record of the changes of shot the director reported.
struct FakeScene : DirectorScene {
  std::vector<CreatureTrack> creatures;
  std::vector<std::string> events;
  std::vector<ShotEntry> endedShots;   // the shot current before each reported change

  int32_t creatureCount() override { return int32_t(creatures.size()); }
  CreatureTrack* creature(int32_t entry) override {
    return entry >= 0 && entry < creatureCount() ? &creatures[size_t(entry)] : nullptr;
  }
};

struct DirectorTest : ::testing::Test {
  std::unique_ptr<TrackSet> tracks = std::make_unique<TrackSet>();
  FakeScene scene;
  CameraDirector director;
  RandomNumbers random;

  void SetUp() override {
    director.attach(tracks.get(), &scene, &random);
    random.seedRandom(42);
  }
  void loadTracks(const std::vector<TrackSpec>& specs) {
    std::vector<uint8_t> bytes = camera_test::evdFile(specs);
    ASSERT_EQ(tracks->loadTracks(nullptr, "tracks", bytes.data(), uint32_t(bytes.size())), S_OK);
  }
  CreatureTrack& addCreature(int32_t track, int32_t startSegment, int32_t mayBeWatched) {
    CreatureTrack c;
    c.trackIndex = track;
    c.startSegment = startSegment;
    c.mayBeWatched = mayBeWatched;
    scene.creatures.push_back(c);
    placeCreature(*tracks, scene.creatures.back());
    return scene.creatures.back();
  }
  // One frame as the scene runs it: the creatures step, then the director places the eye and
  // reports a change of shot.
  void frame(float dt) {
    for (CreatureTrack& c : scene.creatures) stepCreature(*tracks, c, dt);
    const ShotEntry current = director.hasShot() ? director.shotList.entries[director.shotPosition] : ShotEntry{};
    if (!director.directCamera(dt)) return;
    scene.events.push_back("change");
    scene.endedShots.push_back(current);
  }
  std::vector<ShotEntry> listed() const {
    return {director.shotList.entries, director.shotList.entries + director.shotList.count};
  }
  static TrackSpec notCamera(TrackSpec t) {
    t.notCamera = 1;
    return t;
  }
};

bool sameShots(std::vector<ShotEntry> a, std::vector<ShotEntry> b) {
  auto order = [](const ShotEntry& x, const ShotEntry& y) {
    return x.creature != y.creature ? x.creature < y.creature : x.index < y.index;
  };
  std::sort(a.begin(), a.end(), order);
  std::sort(b.begin(), b.end(), order);
  return a == b;
}

TEST_F(DirectorTest, ShotListHoldsEveryPlayableShotOnce) {
  TrackSpec empty = straightTrack(1, 0.0f, 1.0f);
  TrackSpec two;
  two.keys = {{{0, 0, 0}}, {{1, 0, 0}}};
  loadTracks({straightTrack(2, 100, 5), notCamera(straightTrack(2, 100, 5)), two, straightTrack(1, 50, 5), empty});
  addCreature(1, 0, 1);    // watchable on a walkable track
  addCreature(1, 1, 0);    // not watchable
  addCreature(2, 0, 1);    // no segment to fly
  addCreature(-1, 0, 1);   // static placement
  addCreature(99, 0, 7);   // no such track
  addCreature(0, 5, 1);    // start segment out of range: starts segment 0

  director.buildShotList();
  EXPECT_EQ(director.shotPosition, 0);
  EXPECT_TRUE(sameShots(listed(), {{0, 0}, {3, 0}, {0, 1}, {5, 1}}));

  // The same seed gives the same order; some other seed a different one.
  random.seedRandom(7);
  director.buildShotList();
  std::vector<ShotEntry> first = listed();
  bool differs = false;
  for (uint32_t seed = 7; seed < 40 && !differs; ++seed) {
    random.seedRandom(seed);
    director.shotList.count = 0;   // no previous list to avoid repeating
    director.buildShotList();
    if (seed == 7) {
      EXPECT_EQ(listed(), first);
    }
    differs = listed() != first;
  }
  EXPECT_TRUE(differs);
}

TEST_F(DirectorTest, ShotListIsBoundedAtItsRoom) {
  std::vector<TrackSpec> specs(maxTracks, straightTrack(1, 100, 5));
  loadTracks(specs);
  for (int i = 0; i < 200; ++i) addCreature(i % maxTracks, 0, 1);
  director.buildShotList();
  ASSERT_EQ(director.shotList.count, shotListSize);
  int creatures = 0;
  for (const ShotEntry& e : listed()) {
    creatures += e.creature;
    EXPECT_GE(e.index, 0);
    EXPECT_LT(e.index, e.creature ? 200 : maxTracks);
  }
  EXPECT_EQ(creatures, shotListSize - maxTracks) << "every track, then creatures in map order";
}

TEST_F(DirectorTest, AReshuffleNeverRepeatsTheShotThatEndedTheList) {
  loadTracks({straightTrack(1, 100, 5), straightTrack(1, 100, 5), straightTrack(1, 100, 5)});
  int swapsSeen = 0;
  for (uint32_t seed = 0; seed < 300; ++seed) {
    random.seedRandom(seed);
    director.buildShotList();
    ShotEntry last = director.shotList.entries[2];
    director.buildShotList();
    ASSERT_NE(director.shotList.entries[0], last) << "seed " << seed;
    swapsSeen += director.shotList.entries[2] == last;   // the rule moved it to the end
  }
  EXPECT_GT(swapsSeen, 50) << "about one reshuffle in three needs the rule";

  // A single shot can only repeat.
  loadTracks({straightTrack(1, 100, 5)});
  director.buildShotList();
  director.buildShotList();
  ASSERT_EQ(director.shotList.count, 1);
  EXPECT_EQ(director.shotList.entries[0], (ShotEntry{0, 0}));
}

TEST_F(DirectorTest, WithoutAnyShotTheViewHoldsStill) {
  for (bool withTracks : {false, true}) {
    if (withTracks) loadTracks({notCamera(straightTrack(2, 100, 5))});
    director.buildShotList();
    ASSERT_EQ(director.shotList.count, 0);
    director.beginFirstShot();
    for (int i = 0; i < 5; ++i) frame(1.0f);
    director.changeShot();
    frame(1.0f);
    EXPECT_EQ(director.cameraEye.x, fixedViewEye.x);
    EXPECT_EQ(director.cameraEye.y, fixedViewEye.y);
    EXPECT_EQ(director.cameraYaw, fixedViewYaw);
    EXPECT_EQ(director.cameraPitch, fixedViewPitch);
  }
  // Nothing attached at all.
  CameraDirector alone;
  alone.buildShotList();
  alone.beginFirstShot();
  EXPECT_FALSE(alone.directCamera(1.0f));
  alone.changeShot();
  EXPECT_TRUE(alone.directCamera(1.0f));
  EXPECT_EQ(alone.cameraEye.z, fixedViewEye.z);
}

TEST_F(DirectorTest, FlyingShotsPlayOneLapEachAndAlternate) {
  // Track 0 along +x at height 10 pausing 3 at its start; track 1 along +z at height 20 from (500, 20, 0).
  loadTracks({straightTrack(2, 100, 10, {0, 10, 0}, {3.0f}), straightTrack(1, 150, 10, {500, 20, 0})});
  tracks->tracks[1].keys[0].point = {500, 20, 0};
  for (int k = 1; k <= 3; ++k) tracks->tracks[1].keys[k].point = {500, 20, 50.0f * float(k)};
  tracks->follower.trackIndex = 1;
  tracks->measureTrack();
  addCreature(0, 1, 0);   // a creature stepping on the follower between the camera's frames

  random.seedRandom(3);
  director.buildShotList();
  ASSERT_EQ(director.shotList.count, 2);
  // Start with track 0 whatever the shuffle gave.
  if (director.shotList.entries[0].index != 0) std::swap(director.shotList.entries[0], director.shotList.entries[1]);
  director.beginFirstShot();
  EXPECT_EQ(director.savedPause, 3.0f);

  frame(1.0f);
  frame(1.0f);
  EXPECT_EQ(director.cameraEye.x, 0.0f) << "the camera's own pause holds it, creatures or not";
  frame(1.5f);   // half a time unit of overshoot: 5 units
  EXPECT_NEAR(director.cameraEye.x, 5.0f, 1e-3f);
  EXPECT_EQ(director.cameraEye.y, 10.0f);
  EXPECT_NEAR(director.cameraYaw, 0.0f, 1e-3f);

  // Fly to the lap's end: the change comes in the frame that completes the lap, and that frame
  // already shows the start of track 1 with its start heading (90°, along +z).
  int frames = 0;
  while (scene.events.empty() && frames++ < 1000) frame(1.0f);
  ASSERT_EQ(scene.events, (std::vector<std::string>{"change"}));
  EXPECT_EQ(scene.endedShots.front(), (ShotEntry{0, 0}));
  EXPECT_EQ(director.cameraEye.x, 500.0f);
  EXPECT_EQ(director.cameraEye.z, 0.0f);
  EXPECT_NEAR(director.cameraYaw, 90.0f, 1e-3f);
  EXPECT_EQ(director.savedDistance, 0.0f);
  EXPECT_EQ(director.savedSegment, 0);

  // Many laps later the shots have alternated, with a crossfade at every change.
  for (int i = 0; i < 2000; ++i) frame(1.0f);
  ASSERT_GT(scene.endedShots.size(), 10u);
  for (size_t i = 1; i < scene.endedShots.size(); ++i) EXPECT_NE(scene.endedShots[i], scene.endedShots[i - 1]);
  EXPECT_EQ(scene.events.size(), scene.endedShots.size());
}

TEST_F(DirectorTest, ASingleShotReplaysAfterEveryLap) {
  loadTracks({straightTrack(1, 100, 10, {0, 10, 0})});
  director.buildShotList();
  director.beginFirstShot();
  float furthest = 0;
  for (int i = 0; i < 40; ++i) {
    frame(0.9f);   // 9 units a frame: the 12th frame passes the end and starts the lap again
    furthest = std::max(furthest, director.cameraEye.x);
  }
  EXPECT_EQ(scene.endedShots.size(), 3u);
  EXPECT_GT(furthest, 90.0f);
  EXPECT_NEAR(director.cameraEye.x, 36.0f, 1e-2f);
}

TEST_F(DirectorTest, StationShotsWatchAnInvisiblePointFromTheLookAtPoints) {
  // A stationary track along +z at x = 0; both stations stand ahead of it on the z axis.
  TrackSpec t = straightTrack(2, 100, 10);
  for (size_t k = 0; k < t.keys.size(); ++k) t.keys[k].point = {0, 0, 100.0f * float(k) / 3.0f};
  t.stationary = 1;
  t.keys[0].lookAtByte = 1;
  t.keys[0].lookAt = {0, 0, 500};
  t.keys[3].lookAtByte = 1;
  t.keys[3].lookAt = {0, 100, 600};
  loadTracks({t});
  director.buildShotList();
  director.beginFirstShot();
  frame(1.0f);
  EXPECT_EQ(director.cameraEye.z, 500.0f);
  EXPECT_EQ(director.cameraYaw, 0.0f) << "dx exactly 0 gives heading 0 in station shots";
  EXPECT_NEAR(director.cameraPitch, 0.0f, 1e-4f);
  for (int i = 0; i < 10; ++i) frame(1.0f);   // into segment 1
  EXPECT_EQ(director.cameraEye.y, 100.0f);
  EXPECT_LT(director.cameraPitch, -5.0f) << "looking down at the point";
  while (scene.endedShots.empty()) frame(1.0f);
  EXPECT_EQ(director.cameraEye.z, 500.0f) << "back at the first station";
}

TEST_F(DirectorTest, CreatureShotsRestartTheCreatureAndEndWithItsLap) {
  // The creature flies along +z at x = 0 on three segments; the stations look at it from ahead.
  TrackSpec path = straightTrack(3, 100, 10);
  for (size_t k = 0; k < path.keys.size(); ++k) {
    path.keys[k].point = {0, 0, 100.0f * float(k) / 3.0f};
    if (k % 3 == 0) path.keys[k].lookAtByte = 1, path.keys[k].lookAt = {0, 0, 1000};
  }
  loadTracks({notCamera(path)});
  CreatureTrack& moth = addCreature(0, 1, 1);
  for (int i = 0; i < 12; ++i) stepCreature(*tracks, moth, 1.0f);   // somewhere on segment 2 or 0
  ASSERT_NE(moth.currentSegment, 1);

  director.buildShotList();
  ASSERT_EQ(listed(), (std::vector<ShotEntry>{{0, 1}}));
  director.beginFirstShot();
  EXPECT_EQ(moth.currentSegment, 1) << "back to the start of its start segment";
  EXPECT_EQ(moth.distance, 0.0f);
  EXPECT_EQ(moth.trackPosition.z, 100.0f);
  EXPECT_EQ(moth.watchActive, 1);
  EXPECT_EQ(tracks->follower.useLookAt, 1);

  frame(1.0f);
  EXPECT_EQ(director.cameraEye.z, 1000.0f);
  EXPECT_EQ(director.cameraYaw, -90.0f) << "dx exactly 0: plain heading, −90 towards −z";
  EXPECT_NEAR(director.cameraPitch, 0.0f, 1e-4f);

  // Two segments (20 frames) to the lap's end; in the frame that ends the shot the eye stays.
  while (scene.endedShots.empty()) {
    ASSERT_LT(scene.events.size(), 100u);
    frame(1.0f);
  }
  EXPECT_EQ(director.cameraEye.z, 1000.0f);
  EXPECT_EQ(moth.currentSegment, 1) << "the only shot begins again";
  EXPECT_EQ(moth.watchActive, 1);
}

TEST_F(DirectorTest, AShotThatCouldNeverEndIsLeftAtOnce) {
  // Entries put in the list by hand: a track without segments, a creature on it, a missing
  // creature. Each would hold the camera for ever; each is left in its first frame.
  TrackSpec two;
  two.keys = {{{0, 0, 0}}, {{1, 0, 0}}};
  loadTracks({two, straightTrack(1, 100, 10)});
  addCreature(0, 0, 1);
  for (ShotEntry stuck : {ShotEntry{0, 0}, ShotEntry{0, 1}, ShotEntry{5, 1}, ShotEntry{9, 0}}) {
    director.shotList.count = 2;
    director.shotList.entries[0] = stuck;
    director.shotList.entries[1] = ShotEntry{1, 0};
    director.beginFirstShot();
    scene.events.clear();
    frame(1.0f);
    EXPECT_EQ(scene.events.size(), 1u) << stuck.index << " " << int(stuck.creature);
    EXPECT_EQ(director.shotPosition, 1);
    EXPECT_EQ(scene.creatures[0].watchActive, 0);
  }
}

TEST_F(DirectorTest, FramesAllocateNothing) {
  loadTracks({straightTrack(3, 100, 10, {0, 10, 0}, {0, 2}), notCamera(straightTrack(3, 60, 8)),
              straightTrack(2, 80, 12)});
  for (int i = 0; i < 14; ++i) addCreature(1, i % 3, i % 2);
  director.buildShotList();
  director.beginFirstShot();
  scene.events.reserve(10000);   // the fake's own records must not count
  scene.endedShots.reserve(10000);
  long before = allocationCount();
  ASSERT_GT(before, 0) << "the counter sees this program's allocations";
  for (int i = 0; i < 3000; ++i) frame(0.16f + 0.5f * float(i % 3));
  EXPECT_EQ(allocationCount(), before);
  EXPECT_GT(scene.endedShots.size(), 3u) << "shots changed (and lists were rebuilt) meanwhile";
}

}  // namespace
