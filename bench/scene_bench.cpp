// scene_bench.cpp — the landscape scene at 800 × 600 on the device of this machine: the time of
// loadScene with the embedded scene archive, frames per second of the whole frame (update,
// draw, present) at a fixed 16 ms step, and the main thread's time per frame in frameMove and
// in issuing drawScene's calls, apart from clearing and presenting; then the cost of the sun glow
// (at two views of the sun) and of the crossfade over the frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "bench/bench_device.h"
#include "math/angles.h"
#include "math/frame_view.h"
#include "math/matrices.h"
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
  SceneSound* sound() override { return nullptr; }
  SceneOptions sceneOptions() override { return SceneOptions{1, D3DFMT_X8R8G8B8, D3DFMT_D24X8, true}; }
};

// The process's processor time in milliseconds: every thread's, the rasteriser's too, so a figure
// that a busy machine does not change much.
double cpuMs() { return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC; }

// The view from the camera's place towards the sun, turned `degreesAside` to its right.
FrameView viewTowardsSun(const LandscapeScene& scene, float degreesAside) {
  const float a = (scene.sun.azimuth + degreesAside) * radiansPerDegree, e = scene.sun.elevation * radiansPerDegree;
  const D3DXVECTOR3 eye = scene.director.cameraEye;
  const D3DXVECTOR3 target{eye.x + std::cos(e) * std::cos(a), eye.y + std::sin(e), eye.z + std::cos(e) * std::sin(a)};
  D3DXMATRIX view;
  lookAtMatrix(eye, target, D3DXVECTOR3{0.0f, 1.0f, 0.0f}, view);
  return makeFrameView(view, scene.projection());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

// scene_bench [FRAMES [BLOCKS]]: the frames of the main run (600) and the effects' blocks (8).
int main(int argc, char** argv) {
  constexpr UINT width = 800, height = 600;
  constexpr int warmUp = 60;
  const int frames = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 100000) : 600;
  const int blocks = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, 1000) : 8;
  BenchDevice bench;
  if (!openBenchDevice("scene_bench", width, height, bench)) return 1;
  IDirect3DDevice8* device = bench.device;

  auto host = std::make_unique<BenchHost>();
  host->table.init(bench.direct3d, device, D3DFMT_X8R8G8B8, bench.window);
  host->pool.init(device, bench.window);
  auto scene = std::make_unique<LandscapeScene>(*host);
  scene->initDeviceObjects(device);

  const Clock::time_point loadStart = Clock::now();
  const double loadCpuStart = cpuMs();
  if (scene->loadScene(device) != S_OK) {
    std::fprintf(stderr, "scene_bench: loadScene failed\n");
    return 1;
  }
  const double loadMs = msSince(loadStart);
  const double loadCpuMs = cpuMs() - loadCpuStart;
  if (!scene->terrain.loaded()) std::printf("(the scene archive holds no terrain: the figures are of an empty valley)\n");

  std::vector<double> moveMs, issueMs;
  Clock::time_point runStart;
  double runCpuStart = 0.0;
  for (int frame = 0; frame < warmUp + frames; ++frame) {
    if (frame == warmUp) {
      runStart = Clock::now();
      runCpuStart = cpuMs();
    }
    const Clock::time_point t0 = Clock::now();
    scene->frameMove(16.0f);
    const Clock::time_point t1 = Clock::now();
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, sceneClearColour, 1.0f, 0);
    const Clock::time_point t2 = Clock::now();
    scene->drawScene(DrawContext{device, host->table, host->pool, scene->frameView()});
    const Clock::time_point t3 = Clock::now();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    if (frame >= warmUp) {
      moveMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      issueMs.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
  }
  const double seconds = msSince(runStart) / 1000.0;
  const double cpuPerFrame = (cpuMs() - runCpuStart) / frames;

  std::printf("landscape scene, %u x %u, fixed 16 ms step, %d frames after %d warm-up frames:\n", width, height,
              frames, warmUp);
  std::printf("  loadScene               %8.3f s   (target <= 0.3 s; processor time %.3f s)\n", loadMs / 1000.0,
              loadCpuMs / 1000.0);
  std::printf("  frames per second       %8.1f     (target >= 60)\n", frames / seconds);
  std::printf("  processor time a frame  %8.3f ms   (all threads)\n", cpuPerFrame);
  std::printf("  frameMove, median       %8.3f ms\n", median(moveMs));
  std::printf("  drawScene issue, median %8.3f ms\n", median(issueMs));
  std::printf("  frameMove + issue       %8.3f ms   (target <= 2 ms)\n", median(moveMs) + median(issueMs));

  // The effects, each variant in blocks that take turns, so a machine whose load changes during
  // the run weighs on every variant alike. Over the scene: without effects and with a half-done
  // crossfade at the director's view; the sun glow at two views turned from the camera's place
  // towards the sun, with the scene alone at the same view beside each: straight at it (the
  // corona fills the mask: the glow's dearest case) and 25 degrees aside (the smallest corona).
  // Over an empty frame, where the effect's own cost is not hidden by the scene's: the glow's
  // seven copies of a whole mask.
  enum class Effect { none, glow, fade, copies };
  struct Variant {
    const char* name;
    bool withScene;
    Effect effect;
    float sunOff;   // degrees the view is turned from the sun; negative: the director's view
    double seconds = 0.0, cpu = 0.0;
    int frames = 0;
  };
  Variant variants[] = {{"scene", true, Effect::none, -1.0f},
                        {"scene + crossfade", true, Effect::fade, -1.0f},
                        {"scene facing the sun", true, Effect::none, 0.0f},
                        {"  + sun glow", true, Effect::glow, 0.0f},
                        {"scene, sun 25 deg aside", true, Effect::none, 25.0f},
                        {"  + sun glow", true, Effect::glow, 25.0f},
                        {"empty frame", false, Effect::none, -1.0f},
                        {"empty + glow copies", false, Effect::copies, -1.0f}};
  scene->sun.visible = 1;
  // A mask for the variants that draw only the copies.
  scene->drawGlowMask(DrawContext{device, host->table, host->pool, scene->frameView()});
  constexpr int blockFrames = 40;
  for (int block = 0; block < blocks; ++block) {
    for (Variant& v : variants) {
      const Clock::time_point start = Clock::now();
      const double cpuStart = cpuMs();
      for (int frame = 0; frame < blockFrames; ++frame) {
        scene->frameMove(16.0f);
        const FrameView view = v.sunOff >= 0.0f ? viewTowardsSun(*scene, v.sunOff) : scene->frameView();
        const DrawContext context{device, host->table, host->pool, view};
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, sceneClearColour, 1.0f, 0);
        if (v.withScene) scene->drawScene(context);
        D3DVIEWPORT8 viewport{};
        device->GetViewport(&viewport);
        switch (v.effect) {
          case Effect::none: break;
          case Effect::glow:
            scene->sun.visible = 1;
            scene->drawSunGlow(context, viewport);
            break;
          case Effect::fade:
            if (!scene->shotFade.enabled) break;
            scene->shotFade.alpha = 128.0f;
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            scene->shotFade.drawFade(context);
            break;
          case Effect::copies:
            scene->glowBounds = GlowBounds{};
            scene->drawGlow(context, viewport);
            break;
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
      }
      v.seconds += msSince(start) / 1000.0;
      v.cpu += cpuMs() - cpuStart;
      v.frames += blockFrames;
    }
  }
  std::printf("effects, %d blocks of %d frames taking turns:\n", blocks, blockFrames);
  for (const Variant& v : variants)
    if (v.frames)
      std::printf("  %-26s %8.1f fps   %7.3f ms a frame   %7.3f ms processor time\n", v.name, v.frames / v.seconds,
                  1000.0 * v.seconds / v.frames, v.cpu / v.frames);
  return 0;
}
