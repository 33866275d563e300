// scene_bench.cpp — the landscape scene as a viewer sees it: frame times over a representative
// stretch of a seeded run (several shots, a change of shot with its crossfade, a view into the sun
// with its glow), drawn at a chosen back-buffer size with the scene's fraction chosen from the
// frame times (--scale auto) or fixed (--scale N); the settled fraction, the main thread's time in
// the frame's parts, the time from the start to the first scene frame, and the peak resident
// memory.
//
//   scene_bench [--size WxH] [--scale auto|N] [--frames N] [--seed N] [--from FRAME]
//   scene_bench --find [--frames N] [--seed N]     prints the stretch's first frame and stops
//
// One size and scale a process, so the peak memory is the configuration's own; the benchmark
// script finds the stretch once and runs the sizes and scales one after another.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "bench/bench_device.h"
#include "gfx/frame_scale.h"
#include "math/angles.h"
#include "media/media_catalog.h"
#include "scene/landscape_scene.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point processStart = Clock::now();

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct BenchHost : SceneHost {
  TextureManager table;
  BufferPool pool;
  uint32_t seed = 1;
  TextureManager& textures() override { return table; }
  BufferPool& buffers() override { return pool; }
  void logLine(const char*) override {}
  SceneSound* sound() override { return nullptr; }
  SceneOptions sceneOptions() override { return SceneOptions{seed, D3DFMT_X8R8G8B8, D3DFMT_D24X8, true}; }
};

struct Options {
  UINT width = 800, height = 600;
  int scalePercent = 0;   // 0: auto
  int frames = 600;
  uint32_t seed = 1;
  int from = -1;       // the stretch's first frame; −1: found here
  bool find = false;   // only find the stretch
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--size" && value && std::sscanf(value, "%ux%u", &o.width, &o.height) == 2 && o.width >= 64 &&
        o.height >= 64 && o.width <= 8192 && o.height <= 8192) {
      ++i;
    } else if (a == "--scale" && value) {
      o.scalePercent = std::strcmp(value, "auto") == 0 ? 0 : std::atoi(value);
      if (o.scalePercent != 0 && (o.scalePercent < 50 || o.scalePercent > 100)) return false;
      ++i;
    } else if (a == "--frames" && value) {
      o.frames = std::clamp(std::atoi(value), 60, 100000);
      ++i;
    } else if (a == "--seed" && value) {
      o.seed = uint32_t(std::strtoul(value, nullptr, 10));
      ++i;
    } else if (a == "--from" && value) {
      o.from = std::clamp(std::atoi(value), 0, 1000000);
      ++i;
    } else if (a == "--find") {
      o.find = true;
    } else {
      return false;
    }
  }
  return true;
}

// The stretch of the seeded run to measure: its first frame, found by moving the scene (no
// drawing) until a window of `frames` frames holds a change of shot and a view into the sun.
struct Stretch {
  int first = 0;
  int changes = 0;
  int sunFrames = 0;
};

bool sunInView(const LandscapeScene& scene) {
  const D3DXVECTOR3 sun = directionOfAngles(sunAzimuthDegrees, sunElevationDegrees);
  const D3DXVECTOR3 view = directionOfAngles(scene.director().cameraYaw, scene.director().cameraPitch);
  const float cosine = sun.x * view.x + sun.y * view.y + sun.z * view.z;
  return cosine > std::cos(scene.sun().maxAngle * radiansPerDegree);
}

Stretch findStretch(LandscapeScene& scene, int frames) {
  constexpr int scanned = 30000;   // about eight minutes of the run
  std::vector<char> changed, sunny;
  for (int f = 0; f < scanned; ++f) {
    const int32_t shot = scene.director().shotPosition;
    scene.frameMove(16.0f);
    changed.push_back(scene.director().shotPosition != shot);
    sunny.push_back(sunInView(scene));
  }
  Stretch best;
  int bestScore = -1;
  for (int first = 120; first + frames <= scanned; first += 30) {
    int changes = 0, sun = 0;
    for (int f = first; f < first + frames; ++f) changes += changed[size_t(f)], sun += sunny[size_t(f)];
    // At least one change of shot and a view into the sun above all; then two changes (three
    // shots) and the sun in about a third of the frames.
    const int score = (changes > 0 ? 4000 : 0) + (sun > 0 ? 2000 : 0) + std::min(changes, 2) * 500 -
                      std::abs(sun - frames / 3);
    if (score > bestScore) bestScore = score, best = Stretch{first, changes, sun};
  }
  return best;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The peak resident memory of this process, in MB (0 when the system does not say).
double peakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: scene_bench [--size WxH] [--scale auto|50..100] [--frames N] [--seed N] "
                         "[--from FRAME] [--find]\n");
    return 2;
  }
  BenchDevice bench;
  if (!openBenchDevice("scene_bench", o.width, o.height, bench)) return 1;
  IDirect3DDevice8* device = bench.device;

  auto host = std::make_unique<BenchHost>();
  host->seed = o.seed;
  host->table.init(bench.direct3d, device, D3DFMT_X8R8G8B8, bench.window);
  host->pool.init(device, bench.window);

  // Where to measure: found on the scene moved but never drawn (a process of its own, so its
  // memory does not count), or given.
  Stretch stretch;
  if (o.find || o.from < 0) {
    auto scout = std::make_unique<LandscapeScene>(*host);
    scout->initDeviceObjects(device);
    if (scout->loadScene(device) != S_OK) {
      std::fprintf(stderr, "scene_bench: loadScene failed\n");
      return 1;
    }
    stretch = findStretch(*scout, o.frames);
    if (o.find) {
      std::printf("%d %d %d\n", stretch.first, stretch.changes, stretch.sunFrames);
      return 0;
    }
    host->table.releaseAll();
  } else {
    stretch.first = o.from;
  }

  auto scene = std::make_unique<LandscapeScene>(*host);
  scene->initDeviceObjects(device);
  const Clock::time_point loadStart = Clock::now();
  scene->loadScene(device);
  const double loadMs = msBetween(loadStart, Clock::now());
  FrameScale scale;
  scale.reset(o.height, 1000.0 / 60.0, o.scalePercent);

  // One frame as the application draws it; its time with nothing waiting for the display.
  auto frame = [&]() {
    const Clock::time_point start = Clock::now();
    device->BeginScene();
    scene->frameMove(16.0f);
    scene->render(device, scale.fraction());
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    const double ms = msBetween(start, Clock::now());
    scale.frameDrawn(ms);
    return ms;
  };
  const double firstFrameMs = frame();
  const double startToFirstFrame = msBetween(processStart, Clock::now());

  // Up to the stretch the scene moves without drawing; a second of frames is drawn before it.
  constexpr int warmUp = 60;
  for (int f = 1; f < stretch.first - warmUp; ++f) scene->frameMove(16.0f);
  for (int f = 0; f < warmUp; ++f) frame();

  std::vector<double> frameMs, mapMs, skinningMs, cameraMs, issueMs;
  std::vector<int> percents;
  for (int f = 0; f < o.frames; ++f) {
    frameMs.push_back(frame());
    const SceneFrameCosts& c = scene->lastCosts();
    mapMs.push_back(c.mapMs);
    skinningMs.push_back(c.skinningMs);
    cameraMs.push_back(c.cameraMs);
    issueMs.push_back(c.issueMs);
    percents.push_back(scale.percent());
  }
  const double median = percentile(frameMs, 0.5), p99 = percentile(frameMs, 0.99);
  const double worst = *std::max_element(frameMs.begin(), frameMs.end());
  std::vector<double> lastQuarter(percents.end() - long(percents.size() / 4), percents.end());
  const int settled = int(percentile(lastQuarter, 0.5));
  int lowest = *std::min_element(percents.begin(), percents.end());
  int highest = *std::max_element(percents.begin(), percents.end());

  char scaleName[16];
  std::snprintf(scaleName, sizeof scaleName, o.scalePercent ? "%d" : "auto", o.scalePercent);
  std::printf("scene %ux%u --scale %s: %d frames from frame %d of seed %u\n", o.width, o.height, scaleName, o.frames,
              stretch.first, o.seed);
  std::printf("  frame time   median %7.2f ms (%5.1f fps)   p99 %7.2f ms (%.2f x median)   worst %7.2f ms\n", median,
              1000.0 / median, p99, p99 / median, worst);
  std::printf("  scale        settled %d%%   range %d%% .. %d%%\n", settled, lowest, highest);
  std::printf("  main thread  map %.3f   skinning %.3f   camera %.3f   issue %.3f   (median ms; sum %.3f)\n",
              percentile(mapMs, 0.5), percentile(skinningMs, 0.5), percentile(cameraMs, 0.5),
              percentile(issueMs, 0.5),
              percentile(mapMs, 0.5) + percentile(skinningMs, 0.5) + percentile(cameraMs, 0.5) +
                  percentile(issueMs, 0.5));
  std::printf("  start        loadScene %.3f s   first scene frame %.1f ms   start to first scene frame %.3f s\n",
              loadMs / 1000.0, firstFrameMs, startToFirstFrame / 1000.0);
  std::printf("  memory       peak resident %.1f MB\n", peakResidentMb());
  return 0;
}
