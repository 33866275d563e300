// camera_tracks_fuzz.cpp — libFuzzer target for the EVD track parser and everything that walks
// what it reads.
//
// Any input must parse without a fault into at most 50 tracks of at most 150 keys. Every track
// is then started on its first, its last and two missing segments and stepped, creatures are
// placed and stepped on the first eight tracks, and the camera director plays a shot list built
// from them for sixty frames: no step may hang or read out of bounds, and where every point is of
// sane size the follower and the camera stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "camera/camera_director.h"
#include "camera/creature_track.h"
#include "math/random_numbers.h"
#include "camera/track_set.h"

namespace {

bool saneTrack(const Track& t) {
  for (int k = 0; k < t.keyCount; ++k) {
    const TrackKey& key = t.keys[k];
    for (float v : {key.point.x, key.point.y, key.point.z, key.lookAt.x, key.lookAt.y, key.lookAt.z})
      if (!(std::fabs(v) < 1e6f)) return false;
  }
  return true;
}

bool finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void check(bool ok) {
  if (!ok) std::abort();
}

// Creatures on the first eight tracks, watchable on every other one.
struct Scene : DirectorScene {
  CreatureTrack creatures[maxTracks];
  int32_t count = 0;
  int32_t creatureCount() override { return count; }
  CreatureTrack* creature(int32_t entry) override { return entry >= 0 && entry < count ? &creatures[entry] : nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<TrackSet> set = std::make_unique<TrackSet>();
  set->follower = TrackFollower{};
  set->loadTracks(nullptr, "fuzz.evd", data, uint32_t(size));
  check(set->trackCount >= 0 && set->trackCount <= maxTracks);

  TrackFollower& f = set->follower;
  const float steps[] = {0.0f, 0.16f, 1.0f, 7.5f, -1.0f, 1e9f};
  for (int32_t t = 0; t < set->trackCount; ++t) {
    const Track& track = set->tracks[t];
    check(track.keyCount <= maxTrackKeys);
    check(track.segmentCount == (track.keyCount < 2 ? 0 : (track.keyCount - 1) / 3));
    bool sane = saneTrack(track);
    // Out of range on both sides, the first and the last segment.
    for (int32_t s : {-1, 0, track.segmentCount - 1, track.segmentCount}) {
      set->startSegment(t, s);
      for (float dt : steps) {
        set->advance(dt);
        check(track.segmentCount == 0 || (f.segment >= 0 && f.segment < track.segmentCount));
        if (sane) check(finite(f.position) && std::isfinite(f.yaw) && std::isfinite(f.pitch));
      }
    }
  }

  static Scene scene;
  scene.count = set->trackCount < 8 ? set->trackCount : 8;
  for (int32_t t = 0; t < scene.count; ++t) {
    scene.creatures[t] = CreatureTrack{};
    scene.creatures[t].trackIndex = t;
    scene.creatures[t].startSegment = t % 3;
    scene.creatures[t].mayBeWatched = t % 2;
    placeCreature(*set, scene.creatures[t]);
  }
  RandomNumbers random;
  random.seedRandom(uint32_t(size));
  CameraDirector director;
  director.attach(set.get(), &scene, &random);
  director.buildShotList();
  director.beginFirstShot();
  bool allSane = true;
  for (int32_t t = 0; t < set->trackCount; ++t) allSane = allSane && saneTrack(set->tracks[t]);
  for (int frame = 0; frame < 60; ++frame) {
    float dt = frame % 7 == 0 ? 5.0f : 0.16f;
    for (int32_t c = 0; c < scene.count; ++c) stepCreature(*set, scene.creatures[c], dt);
    director.directCamera(dt);
    if (allSane) check(finite(director.cameraEye) && std::isfinite(director.cameraYaw) && std::isfinite(director.cameraPitch));
  }
  return 0;
}
