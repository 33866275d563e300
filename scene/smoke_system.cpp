// smoke_system.cpp — emission and motion of the chimney smoke particles.
#include "scene/smoke_system.h"

#include "camera/random_numbers.h"

void SmokeSystem::emitSmoke() {
  const float fadeStart = randomFraction() * 35.0f;
  const float opacity = randomFraction() * 255.0f;
  const float lifetime = randomFraction() * 32.0f + 55.0f;
  const float endSize = randomFraction() * 12.0f + 14.5f;
  const float startSize = randomFraction() * 6.0f + 3.0f;
  const float driftZ = (randomFraction() - 0.5f) * 0.5f;
  const float driftX = (randomFraction() - 0.5f) * 0.5f;
  for (SmokeParticle& p : particles) {
    if (p.alive) continue;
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
    return;
  }
}

void SmokeSystem::updateSmoke(float dt) {
  for (SmokeParticle& p : particles) {
    if (!p.alive) continue;
    for (int k = 0; k < 3; ++k) p.position[k] += dt * p.direction[k] * p.speed;
    p.age += dt;
    if (p.age > p.lifetime) p.alive = 0;
  }
}

int32_t SmokeSystem::liveParticles() const {
  int32_t n = 0;
  for (const SmokeParticle& p : particles) n += p.alive ? 1 : 0;
  return n;
}
