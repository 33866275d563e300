// scene_test_support.h — a host for the landscape scene (texture table and buffer pool on a
// recording device, the log lines, the sound calls), small scene archives packed in memory, and
// the real scene archive of the build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/memory_file.h"
#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "scene/landscape_scene.h"
#include "tests/recording_device.h"
#include "tools/rar_archive_writer.h"

namespace scene_test {

using Bytes = std::vector<uint8_t>;

struct SoundCall {
  std::string name;   // "play" or "attributes"
  int32_t effect = 0, frequency = 0, volume = 0, pan = 0;
};

struct FakeSound final : SceneSound {
  bool refuse = false;   // every play reports that nothing started
  std::vector<SoundCall> calls;
  bool playSample(int32_t effect, bool loop) override {
    calls.push_back({loop ? "play loop" : "play", effect, 0, 0, 0});
    return !refuse;
  }
  void setSampleAttributes(int32_t effect, int32_t frequency, int32_t volume, int32_t pan) override {
    calls.push_back({"attributes", effect, frequency, volume, pan});
  }
};

struct FakeHost final : SceneHost {
  explicit FakeHost(RecordingDevice& device) : d3d(&device) {
    textureTable.init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
    pool.init(&device, nullptr);
  }
  // The table and the pool release nothing by themselves.
  ~FakeHost() {
    textureTable.releaseAll();
    for (int32_t i = 0; i < pool.vertexBufferCount(); ++i)
      if (pool.vertexRecord(i).buffer) pool.vertexRecord(i).buffer->Release();
    for (int32_t i = 0; i < pool.indexBufferCount(); ++i)
      if (pool.indexRecord(i).buffer) pool.indexRecord(i).buffer->Release();
  }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;
  TextureManager& textures() override { return textureTable; }
  BufferPool& buffers() override { return pool; }
  void logLine(const char* text) override { log.emplace_back(text); }
  SceneSound* sound() override { return withSound ? &fakeSound : nullptr; }
  SceneOptions sceneOptions() override { return options; }

  RecordingDirect3D d3d;
  TextureManager textureTable;
  BufferPool pool;
  std::vector<std::string> log;
  FakeSound fakeSound;
  bool withSound = true;
  SceneOptions options{1, D3DFMT_X8R8G8B8, D3DFMT_D24X8, true};
};

// A recording device, a host on it and a scene (large: kept on the heap).
struct SceneRig {
  RecordingDevice device;
  std::unique_ptr<FakeHost> host = std::make_unique<FakeHost>(device);
  std::unique_ptr<LandscapeScene> scene = std::make_unique<LandscapeScene>(*host);
};

// The scene's members, for tests: every one by reference.
}  // namespace scene_test

struct SceneProbe {
  explicit SceneProbe(LandscapeScene& s)
      : smoke(s.smoke_),
        sun(s.sun_),
        skyBox(s.skyBox_),
        shotFade(s.shotFade_),
        river(s.river_),
        sceneMap(s.sceneMap_),
        shadowMap(s.shadowMap_),
        tracks(s.tracks_),
        director(s.director_),
        terrain(s.terrain_),
        grass(s.grass_),
        soundTimer(s.soundTimer_),
        soundInterval(s.soundInterval_),
        screenQuad(s.screenQuad_),
        glowTarget(s.glowTarget_),
        glowDepth(s.glowDepth_),
        glowBounds(s.glowBounds_),
        grassTexture(s.grassTexture_),
        shaderClock(s.shaderClock_),
        smokeTimer(s.smokeTimer_),
        random(s.random_) {}
  SmokeSystem& smoke;
  Sun& sun;
  SkyBox& skyBox;
  ShotFade& shotFade;
  River& river;
  SceneMap& sceneMap;
  TerrainShadowMap& shadowMap;
  TrackSet& tracks;
  CameraDirector& director;
  Terrain& terrain;
  Grass& grass;
  float& soundTimer;
  float& soundInterval;
  IDirect3DVertexBuffer8*& screenQuad;
  TextureSlot& glowTarget;
  TextureSlot& glowDepth;
  GlowBounds& glowBounds;
  TextureSlot& grassTexture;
  ShaderClock& shaderClock;
  float& smokeTimer;
  RandomNumbers& random;
};
namespace scene_test {

inline SceneProbe in(LandscapeScene& scene) { return SceneProbe(scene); }

// The scene pass through the frame's view that the last update made.
inline void drawScene(LandscapeScene& scene, FakeHost& host, IDirect3DDevice8* device) {
  scene.drawScene(DrawContext{device, host.textureTable, host.pool, scene.frameView()});
}
inline void drawScene(SceneRig& rig) { drawScene(*rig.scene, *rig.host, &rig.device); }

// A stored archive of the named entries; the MemoryFile points into `bytes`.
struct PackedArchive {
  Bytes bytes;
  MemoryFile file;
  explicit PackedArchive(const std::vector<std::pair<std::string, Bytes>>& entries) {
    ArchiveWriterOptions options;
    options.stored = true;
    RarArchiveWriter writer(options);
    for (const auto& [name, data] : entries) writer.addEntry(name, data.data(), data.size());
    bytes = writer.bytes();
    file = MemoryFile{bytes.data(), uint32_t(bytes.size()), 0};
  }
};

// The scene archive the build packed; empty when it has not been built.
inline Bytes builtSceneArchive() {
  Bytes bytes;
  std::FILE* f = std::fopen(TARNWICK_BINARY_DIR "/media/archives/scene.rar", "rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

}  // namespace scene_test
