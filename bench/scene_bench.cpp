// scene_bench.cpp — the landscape scene at 800 × 600 on the device of this machine: the time of
// loadScene with the embedded scene archive, frames per second of the whole frame (update,
// draw, present) at a fixed 16 ms step, and the main thread's time per frame in frameMove and
// in issuing drawScene's calls, apart from clearing and presenting.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "bench/bench_device.h"
#include "scene/landscape_scene.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct BenchHost : SceneHost {
  TextureManager table;
  BufferPool pool;
  TextureManager& textures() override { return table; }
  BufferPool& buffers() override { return pool; }
  void logLine(const char*) override {}
  void drawOverlay(IDirect3DDevice8*) override {}
  void restartFrameClock() override {}
  SceneSound* sound() override { return nullptr; }
  SceneOptions sceneOptions() override { return SceneOptions{1, D3DFMT_X8R8G8B8, D3DFMT_D24X8, true}; }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main() {
  constexpr UINT width = 800, height = 600;
  constexpr int warmUp = 60, frames = 600;
  BenchDevice bench;
  if (!openBenchDevice("scene_bench", width, height, bench)) return 1;
  IDirect3DDevice8* device = bench.device;

  auto host = std::make_unique<BenchHost>();
  host->table.init(bench.direct3d, device, D3DFMT_X8R8G8B8, bench.window);
  host->pool.init(device, bench.window);
  auto scene = std::make_unique<LandscapeScene>(*host);
  scene->initDeviceObjects(device);

  const Clock::time_point loadStart = Clock::now();
  if (scene->loadScene(device) != S_OK) {
    std::fprintf(stderr, "scene_bench: loadScene failed\n");
    return 1;
  }
  const double loadMs = msSince(loadStart);
  if (!scene->terrain.loaded()) std::printf("(the scene archive holds no terrain: the figures are of an empty valley)\n");

  std::vector<double> moveMs, issueMs;
  Clock::time_point runStart;
  for (int frame = 0; frame < warmUp + frames; ++frame) {
    if (frame == warmUp) runStart = Clock::now();
    const Clock::time_point t0 = Clock::now();
    scene->frameMove(device, 16.0f);
    const Clock::time_point t1 = Clock::now();
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, sceneClearColour, 1.0f, 0);
    const Clock::time_point t2 = Clock::now();
    scene->drawScene(device);
    const Clock::time_point t3 = Clock::now();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    if (frame >= warmUp) {
      moveMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      issueMs.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
  }
  const double seconds = msSince(runStart) / 1000.0;

  std::printf("landscape scene, %u x %u, fixed 16 ms step, %d frames after %d warm-up frames:\n", width, height,
              frames, warmUp);
  std::printf("  loadScene               %8.3f s   (target <= 0.3 s)\n", loadMs / 1000.0);
  std::printf("  frames per second       %8.1f     (target >= 60)\n", frames / seconds);
  std::printf("  frameMove, median       %8.3f ms\n", median(moveMs));
  std::printf("  drawScene issue, median %8.3f ms\n", median(issueMs));
  std::printf("  frameMove + issue       %8.3f ms   (target <= 2 ms)\n", median(moveMs) + median(issueMs));
  return 0;
}
