// smoke_system.h — the chimney smoke: particles that rise from one point near the house, grow,
// fade in and fade out.
//
// Emission and motion are here; the particles' vertex buffer and their draw are not written
// yet, so nothing of the smoke is drawn.
#pragma once

#include <cstdint>

#include "assets/texture_manager.h"
#include "platform/d3d8/d3d8.h"

constexpr int32_t smokeParticleCapacity = 1500;

struct SmokeParticle {
  float position[3] = {0.0f, 0.0f, 0.0f};   // centre of the quad, world units
  float speed = 0.0f;                       // multiplies the direction
  float direction[3] = {0.0f, 0.0f, 0.0f};  // world units per time unit before the speed
  uint8_t alive = 0;
  float age = 0.0f;                         // time units since emission
  float lifetime = 0.0f;                    // age at which the particle dies
  float opacity = 0.0f;                     // full alpha, 0 … 255
  float fadeStart = 0.0f;                   // age from which the alpha falls
  float size = 0.0f;                        // half-size, worked out at each draw
  float startSize = 0.0f, endSize = 0.0f;   // half-size at age 0 and at lifetime
};

class SmokeSystem {
 public:
  // Builds the particle quad and its vertex buffer. Not written yet.
  void initSmoke(IDirect3DDevice8*) {}

  // Draws seven random values (fade start, opacity, lifetime, end size, start size, drift z,
  // drift x) and gives them to the first free slot at the chimney; with every slot taken the
  // particle is dropped, the values drawn all the same.
  void emitSmoke();

  // Moves every live particle by dt time units and ends those past their lifetime.
  void updateSmoke(float dt);

  // Draws the live particles facing the camera (yaw and pitch in degrees). Not written yet.
  void drawSmoke(float /*yaw*/, float /*pitch*/, IDirect3DDevice8*) {}

  int32_t liveParticles() const;

  SmokeParticle particles[smokeParticleCapacity];
  TextureSlot texture;   // "smoke.tga"
  int32_t liveCount = 0;
};

// Where the smoke rises, world units.
constexpr float smokeSource[3] = {-357.0f, 199.0f, -468.0f};
