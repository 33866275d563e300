// smoke_system.h — the chimney smoke: up to 1 500 camera-facing textured quads that rise from one
// point near the house, grow, fade in and fade out.
//
// Times are in time units of 0.1 s, lengths in world units, angles in degrees, opacities 0 … 255.
// The frame update emits (every 1.25 time units) and moves the particles; the scene's draw pass
// draws them after the river, with blending on and lighting off.
#pragma once

#include <cstdint>

#include "assets/buffer_pool.h"
#include "assets/draw_context.h"
#include "assets/texture_manager.h"
#include "assets/vertex_formats.h"
#include "math/random_numbers.h"
#include "platform/d3d8/d3d8.h"

constexpr int32_t smokeParticleCapacity = 1500;
constexpr uint32_t smokeVerticesPerParticle = 6;   // two triangles

// Where the smoke rises, world units.
constexpr float smokeSource[3] = {-357.0f, 199.0f, -468.0f};
// A particle fades in over its first 2.5 time units.
constexpr float smokeFadeInTime = 2.5f;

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

// The particle's alpha at its age: rising over the first 2.5 time units, full until fadeStart,
// then falling to 0 at its lifetime; truncated to 0 … 255. A particle whose fadeStart lies
// within the fade-in switches straight to the falling part at 2.5.
int32_t smokeAlpha(const SmokeParticle& p);

class SmokeSystem {
 public:
  // Builds the particle quad (two triangles of a 2 × 2 square in the x–y plane, normal +z) and
  // the vertex buffer of 6 LitVertex per slot. Without the buffer the smoke moves but is not
  // drawn.
  void initSmoke(IDirect3DDevice8* device, BufferPool& buffers);

  // Draws seven random values (fade start, opacity, lifetime, end size, start size, drift z,
  // drift x) from `random` and gives them to the first free slot at the chimney; with every slot
  // taken the particle is dropped, the values drawn all the same.
  void emitSmoke(RandomNumbers& random);

  // Moves every live particle by dt time units and ends those past their lifetime.
  void updateSmoke(float dt);

  // Draws the live particles facing the camera (the frame's yaw and pitch), each as the quad
  // scaled to its size at its age and turned by billboardMatrix, white with its alpha, with
  // the smoke texture (none bound for an empty slot). Sets its own states; leaves depth writes
  // on and blending and the alpha test off.
  void drawSmoke(const DrawContext& context);

  int32_t liveParticles() const;

  SmokeParticle particles[smokeParticleCapacity];
  TextureSlot texture;           // "smoke.tga"
  int32_t liveCount = 0;         // live particles found by the last draw
  int32_t buffer = -1;           // buffer-pool record of smokeParticleCapacity × 6 LitVertex
  LitVertex quadTemplate[smokeVerticesPerParticle] = {};   // the particle quad in its own space
};
