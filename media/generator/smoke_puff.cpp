// smoke_puff.cpp — painting a puff of the chimney's smoke: soft, billowing grey, clear at the edges.
#include "media/generator/smoke_puff.h"

#include <cmath>

#include "media/generator/noise.h"

namespace content {
namespace {

// The seed of the puff's billows.
constexpr uint32_t kPuffSeed = (kContentSeed ^ 0x3A7E4u) + 6;

}  // namespace

Image paintSmokePuff() {
  Image img(kSmokeSize, kSmokeSize, true);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const float u = (float(x) + 0.5f) / img.width, v = (float(y) + 0.5f) / img.height;
      const float dx = u - 0.5f, dy = v - 0.5f, r = std::sqrt(dx * dx + dy * dy) * 2.0f;
      const float billow = tileFbm(u, v, 4, 4, 0.55f, kPuffSeed);
      const float density = smoothstep(1.0f, 0.2f, r + (billow - 0.5f) * 0.6f);
      const float shade = 0.72f + 0.2f * billow;
      img.set(x, y, {shade, shade, shade * 1.02f});
      img.alpha[size_t(y) * img.width + x] = density * 0.85f * smoothstep(1.0f, 0.8f, r);
    }
  return img;
}

}  // namespace content
