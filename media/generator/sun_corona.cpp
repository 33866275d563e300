// sun_corona.cpp — painting the sun's corona: a warm glow with faint rays, clear at the edges.
#include "media/generator/sun_corona.h"

#include <cmath>

#include "media/generator/noise.h"

namespace content {

Image paintCorona() {
  Image img(kCoronaSize, kCoronaSize, true);
  const Color core{1.0f, 0.97f, 0.9f}, halo{1.0f, 0.78f, 0.45f};
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const float dx = (float(x) + 0.5f) / img.width - 0.5f, dy = (float(y) + 0.5f) / img.height - 0.5f;
      const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;   // 1 at the middle of each edge
      const float angle = std::atan2(dy, dx);
      // Faint rays: a few sines of the angle, so the glow is not a perfect disc.
      const float rays = 1.0f + 0.12f * std::sin(angle * 7.0f + 0.4f) * std::sin(angle * 11.0f + 1.3f);
      const float glow = std::exp(-r * r * 9.0f) * 0.9f + std::exp(-r * 3.2f * rays) * 0.45f;
      const float a = clamp01(glow) * smoothstep(1.0f, 0.75f, r);
      img.set(x, y, mix(halo, core, std::exp(-r * r * 20.0f)));
      img.alpha[size_t(y) * img.width + x] = a;
    }
  return img;
}

}  // namespace content
