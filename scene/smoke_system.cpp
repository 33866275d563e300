// smoke_system.cpp — emission, motion and drawing of the chimney smoke particles.
#include "scene/smoke_system.h"

#include <algorithm>

#include "math/matrices.h"
#include "math/random_numbers.h"

// The template is built even without a device, so drawSmoke always has its quad; the two triangles
// share the corners (1, −1) and (−1, 1) and together cover the 2 × 2 square.
void SmokeSystem::initSmoke(IDirect3DDevice8* device, BufferPool& buffers) {
  const struct {
    float x, y, u, v;
  } corners[smokeVerticesPerParticle] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1},
                                         {1, 1, 1, 0},   {1, -1, 1, 1}, {-1, 1, 0, 0}};
  for (uint32_t k = 0; k < smokeVerticesPerParticle; ++k)
    quadTemplate[k] = LitVertex{corners[k].x, corners[k].y, 0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFF, corners[k].u, corners[k].v};
  // Without a device no vertex buffer is asked for, and `buffer` keeps the record it already held.
  if (!device) return;
  buffers.createVertexBuffer(buffer, litVertexFormat, smokeParticleCapacity * smokeVerticesPerParticle);
}

void SmokeSystem::emitSmoke(RandomNumbers& random) {
  const float fadeStart = random.randomFraction() * 35.0f;
  const float opacity = random.randomFraction() * 255.0f;
  const float lifetime = random.randomFraction() * 32.0f + 55.0f;
  const float endSize = random.randomFraction() * 12.0f + 14.5f;
  const float startSize = random.randomFraction() * 6.0f + 3.0f;
  const float driftZ = (random.randomFraction() - 0.5f) * 0.5f;
  const float driftX = (random.randomFraction() - 0.5f) * 0.5f;
  for (SmokeParticle& p : particles) {
    if (p.alive) continue;
    // Resetting the whole slot clears the age and size left by the particle that used it before.
    p = SmokeParticle{};
    p.alive = 1;
    p.position[0] = smokeSource[0];
    p.position[1] = smokeSource[1];
    p.position[2] = smokeSource[2];
    p.speed = 1.0f;
    p.direction[0] = driftX;
    p.direction[1] = 1.0f;
    p.direction[2] = driftZ;
    p.fadeStart = fadeStart;
    p.opacity = opacity;
    p.lifetime = lifetime;
    p.endSize = endSize;
    p.startSize = startSize;
    // Only the first free slot is filled, so each call emits at most one particle.
    return;
  }
}

void SmokeSystem::updateSmoke(float dt) {
  for (SmokeParticle& p : particles) {
    if (!p.alive) continue;
    // With speed 1 and an upward direction of 1, a step of dt = 0.5 lifts the particle by 0.5
    // world units.
    for (int k = 0; k < 3; ++k) p.position[k] += dt * p.direction[k] * p.speed;
    p.age += dt;
    // The test is strict: a particle whose age equals its lifetime is drawn once more, and in its
    // fall its alpha is then 0.
    if (p.age > p.lifetime) p.alive = 0;
  }
}

// Counts the same way drawSmoke does, but leaves liveCount untouched.
int32_t SmokeSystem::liveParticles() const {
  int32_t n = 0;
  for (const SmokeParticle& p : particles) n += p.alive ? 1 : 0;
  return n;
}

int32_t smokeAlpha(const SmokeParticle& p) {
  // Example with opacity 200, fadeStart 20 and lifetime 60: age 1 gives 1 · 200 / 2.5 = 80; age 40
  // gives 200 · 20 / 40 = 100. The lifetime > fadeStart test keeps the fall's divisor positive.
  float alpha = p.opacity;
  if (p.age < smokeFadeInTime)
    alpha = p.age * p.opacity / smokeFadeInTime;
  else if (p.age > p.fadeStart && p.lifetime > p.fadeStart)
    alpha = p.opacity * (p.lifetime - p.age) / (p.lifetime - p.fadeStart);
  if (!(alpha > 0.0f)) return 0;   // also NaN
  return std::min(int32_t(alpha), 255);
}

void SmokeSystem::drawSmoke(const DrawContext& context) {
  const float yaw = context.frame.yaw, pitch = context.frame.pitch;
  IDirect3DDevice8* device = context.device;
  BufferPool& buffers = context.buffers;
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

  // The count is redone here so that the buffer is locked only when there is something to write.
  liveCount = 0;
  for (const SmokeParticle& p : particles) liveCount += p.alive ? 1 : 0;
  auto* out = liveCount > 0 ? static_cast<LitVertex*>(buffers.lockVertices(buffer)) : nullptr;
  uint32_t n = 0;
  if (out) {
    for (SmokeParticle& p : particles) {
      if (!p.alive) continue;
      // Half-size grows linearly with age: start 5, end 20, lifetime 60 and age 30 give 5 + 15 ·
      // 30 / 60 = 12.5.
      p.size = p.lifetime > 0.0f ? p.startSize + (p.endSize - p.startSize) * p.age / p.lifetime : p.startSize;
      const D3DXMATRIX m = billboardMatrix(yaw, pitch, p.size, p.size);
      // White in the three colour bytes, so the texture's colour shows unchanged, with the
      // particle's alpha in the top byte.
      const D3DCOLOR colour = (DWORD(smokeAlpha(p)) << 24) | 0x00FFFFFF;
      for (uint32_t k = 0; k < smokeVerticesPerParticle; ++k) {
        const LitVertex& t = quadTemplate[k];
        // Live particles are packed: the n-th live one fills vertices 6n to 6n + 5, whatever its
        // slot.
        LitVertex& v = out[n * smokeVerticesPerParticle + k];
        // Each corner is multiplied as a row vector by the billboard matrix and then moved to the
        // particle's centre; the normals use only the upper 3 × 3, without translation.
        v.x = t.x * m._11 + t.y * m._21 + t.z * m._31 + m._41 + p.position[0];
        v.y = t.x * m._12 + t.y * m._22 + t.z * m._32 + m._42 + p.position[1];
        v.z = t.x * m._13 + t.y * m._23 + t.z * m._33 + m._43 + p.position[2];
        v.nx = t.nx * m._11 + t.ny * m._21 + t.nz * m._31;
        v.ny = t.nx * m._12 + t.ny * m._22 + t.nz * m._32;
        v.nz = t.nx * m._13 + t.ny * m._23 + t.nz * m._33;
        v.diffuse = colour;
        v.u = t.u;
        v.v = t.v;
      }
      ++n;
    }
    buffers.unlockVertices(buffer);
  }
  if (n > 0) {
    buffers.useVertices(0, buffer);
    context.textures.bind(0, texture);
    // Two triangles for each live particle, read from the start of the buffer.
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * n);
  }

  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}
