// camera_bench.cpp — the cost of the per-frame track work: one follower step on a curved track
// (the camera's and a creature's), and one whole frame as the scene runs it (fourteen creatures
// stepped, then the camera director), at 60 frames a second of scene time.
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "camera/camera_director.h"
#include "camera/creature_track.h"
#include "math/random_numbers.h"
#include "camera/track_set.h"

namespace {

using Clock = std::chrono::steady_clock;

// A winding track of `segments` segments around a circle of radius 400, written as an EVD image.
std::vector<uint8_t> windingTracks(int trackCount, int segments) {
  std::vector<uint8_t> bytes;
  auto put = [&bytes](const void* p, size_t n) {
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  auto f32 = [&put](float v) { put(&v, 4); };
  int32_t count = trackCount;
  put(&count, 4);
  for (int t = 0; t < trackCount; ++t) {
    uint16_t keys = uint16_t(3 * segments + 1), skipped = 0;
    uint8_t flags[3] = {0, uint8_t(t % 2), 0};   // odd tracks are creature paths
    put(&keys, 2);
    put(&skipped, 2);
    put(flags, 3);
    for (int k = 0; k < keys; ++k) {
      float angle = 6.2831853f * float(k) / float(keys - 1);
      f32(400.0f * std::cos(angle) + 10.0f * float(t));
      f32(60.0f + 20.0f * std::sin(3.0f * angle));
      f32(400.0f * std::sin(angle));
      uint8_t hasLookAt = k % 6 == 0 ? 1 : 0;
      put(&hasLookAt, 1);
      if (hasLookAt) f32(0.0f), f32(30.0f), f32(0.0f);
      f32(k % 3 == 0 ? 6.0f + float(k % 5) : 0.0f);   // speed
      f32(0.0f);                                       // pause
    }
  }
  return bytes;
}

struct Scene : DirectorScene {
  CreatureTrack creatures[14];
  int32_t creatureCount() override { return 14; }
  CreatureTrack* creature(int32_t entry) override { return entry >= 0 && entry < 14 ? &creatures[entry] : nullptr; }
};

double nanosecondsPer(Clock::time_point start, long count) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(count);
}

}  // namespace

int main() {
  auto tracks = std::make_unique<TrackSet>();
  std::vector<uint8_t> file = windingTracks(24, 9);
  if (tracks->loadTracks(nullptr, "bench", file.data(), uint32_t(file.size())) != S_OK) {
    std::printf("camera_bench: %s\n", tracks->loadError());
    return 1;
  }
  const float dt = 0.1667f;   // 60 frames a second
  const long steps = 200000;

  tracks->startSegment(0, 0);
  Clock::time_point start = Clock::now();
  for (long i = 0; i < steps; ++i) tracks->advance(dt);
  std::printf("camera step (turn rate 0.125): %8.0f ns\n", nanosecondsPer(start, steps));

  CreatureTrack bird;
  bird.trackIndex = 1;
  placeCreature(*tracks, bird);
  start = Clock::now();
  for (long i = 0; i < steps; ++i) stepCreature(*tracks, bird, dt);
  std::printf("creature step (turn rate 10.5): %8.0f ns\n", nanosecondsPer(start, steps));

  Scene scene;
  for (int c = 0; c < 14; ++c) {
    scene.creatures[c].trackIndex = 1 + 2 * (c % 5);
    scene.creatures[c].startSegment = c % 9;
    placeCreature(*tracks, scene.creatures[c]);
  }
  RandomNumbers random;
  random.seedRandom(1);
  CameraDirector director;
  director.attach(tracks.get(), &scene, &random);
  director.buildShotList();
  director.beginFirstShot();
  const long frames = 20000;
  start = Clock::now();
  for (long f = 0; f < frames; ++f) {
    for (CreatureTrack& c : scene.creatures) stepCreature(*tracks, c, dt);
    director.directCamera(dt);
  }
  double frame = nanosecondsPer(start, frames);
  std::printf("frame of 14 creatures + camera: %8.0f ns (%.3f%% of a 16.7 ms frame)\n", frame,
              frame / 16.7e6 * 100.0);
  return 0;
}
