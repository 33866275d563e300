// scene_host.h — what the scene needs of the application that owns it: the texture table and the
// buffer pool of the run, the run log, the sound of the ambient effects and a few options read
// when the scene loads.
//
// The application implements `SceneHost` and hands it to the scene once; the scene never sees
// the application's classes. Tests implement it with fakes.
#pragma once

#include <cstdint>

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "platform/d3d8/d3d8.h"

constexpr int32_t ambientEffectCount = 5;   // the random ambient effects, numbered 0 … 4

// The random ambient effects as the frame update plays them. An implementation maps the effect
// number to its own sample; an effect that was never loaded does nothing.
class SceneSound {
 public:
  // Plays effect `effect` (0 … 4) from its start, looping or once; does nothing while its last
  // playback still sounds. True when a playback started.
  virtual bool playSample(int32_t effect, bool loop) = 0;
  // Rate (−1: unchanged), volume 0 … 100 and pan −100 … 100 of the playback just started.
  virtual void setSampleAttributes(int32_t effect, int32_t frequency, int32_t volume, int32_t pan) = 0;

 protected:
  ~SceneSound() = default;
};

// Read once, at the start of loadScene.
struct SceneOptions {
  uint32_t seed = 0;                          // the random generator's seed for this run
  D3DFORMAT targetFormat = D3DFMT_UNKNOWN;    // the device's selected format (snapshot texture)
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN;     // the device's selected depth format
  bool moreGrass = true;                      // the grass density option
  bool multisampled = false;                  // the back buffer smooths edges (antialiasing)
};

class SceneHost {
 public:
  virtual TextureManager& textures() = 0;
  virtual BufferPool& buffers() = 0;
  // One line of the run log (which may be off).
  virtual void logLine(const char* text) = 0;
  // The ambient effects' sound, or null when the run is silent.
  virtual SceneSound* sound() = 0;
  virtual SceneOptions sceneOptions() = 0;
  // True once the run is asked to end (a termination signal): loading stops between members so
  // the run ends promptly; what was loaded stays.
  virtual bool stopRequested() { return false; }

 protected:
  ~SceneHost() = default;
};
