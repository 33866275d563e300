// water_pictures.cpp — painting the river's two water layers, both seamless along the flow.
#include "media/generator/water_pictures.h"

#include <cmath>

#include "media/generator/noise.h"

namespace content {
namespace {

constexpr uint32_t kSeed = kContentSeed ^ 0x3A7E4u;

float edgeFade(float v, float width) { return smoothstep(0.0f, width, v) * smoothstep(0.0f, width, 1.0f - v); }

// Fractal noise over the picture that repeats along the flow (u) and nowhere else: the picture
// spans the strip's width once, so across it (v) nothing need repeat, and within one repeat along
// the flow no feature comes back. `along` and `across` are the noise's cells over the picture; the
// strip is two to five times wider than one repeat is long, so a few more cells across than along
// draw the features out along the flow.
float flowNoise(float u, float v, float along, float across, int octaves, uint32_t seed) {
  const float here = fbm(u * along, v * across, octaves, 0.5f, seed);
  const float behind = fbm((u - 1.0f) * along, v * across, octaves, 0.5f, seed);
  // Blended so the last column runs into the first; the blend's middle is lifted back to the
  // contrast of a single sample.
  const float w = u, mixed = here * (1.0f - w) + behind * w;
  const float spread = std::sqrt((1.0f - w) * (1.0f - w) + w * w);
  return 0.5f + (mixed - 0.5f) / spread;
}

}  // namespace

// The wide layer: dark water with long soft swirls, slow changes of depth from bank to bank and
// a few faint glints, none of which repeats within the picture.
Image paintWater() {
  Image img(kWaterSize, kWaterSize, true);
  const Color deep{0.075f, 0.15f, 0.14f}, shallow{0.20f, 0.27f, 0.22f}, glint{0.50f, 0.58f, 0.60f};
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const float u = (float(x) + 0.5f) / float(img.width), v = (float(y) + 0.5f) / float(img.height);
      const float body = flowNoise(u, v, 1.5f, 4.0f, 4, kSeed + 1);
      const float swirl = flowNoise(u, v, 2.0f, 14.0f, 3, kSeed + 2);
      const float ripple = flowNoise(u, v, 6.0f, 40.0f, 2, kSeed + 7);
      // Deeper in the middle, shallower towards the banks.
      const float shelf = 1.0f - edgeFade(v, 0.35f);
      Color c = mix(deep, shallow, clamp01(smoothstep(0.25f, 0.8f, body) * 0.7f + 0.3f * shelf));
      c = mix(c, shallow, 0.15f * smoothstep(0.4f, 0.8f, swirl));
      c = mix(c, glint, 0.18f * smoothstep(0.6f, 0.82f, ripple));
      img.set(x, y, c);
      img.alpha[size_t(y) * img.width + x] =
          clamp01(0.62f + 0.2f * edgeFade(v, 0.12f) + 0.05f * (swirl - 0.5f) + 0.03f * (ripple - 0.5f));
    }
  return img;
}

// The narrow layer: light streaks and sparkles along the middle of the water, fading to nothing
// at both edges.
Image paintWaterHighlights() {
  Image img(kWaterSize, kWaterSize, true);
  const Color sky{0.62f, 0.70f, 0.76f}, warm{0.85f, 0.74f, 0.52f};
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const float u = (float(x) + 0.5f) / float(img.width), v = (float(y) + 0.5f) / float(img.height);
      // Long thin streaks along the flow and many small sparkles, no patch that stands out.
      const float streak = flowNoise(u, v, 1.0f, 16.0f, 4, kSeed + 3);
      const float sparkle = flowNoise(u, v, 10.0f, 40.0f, 2, kSeed + 4);
      const float s = smoothstep(0.5f, 0.78f, streak);
      img.set(x, y, mix(sky, warm, 0.6f * smoothstep(0.6f, 0.85f, sparkle)));
      img.alpha[size_t(y) * img.width + x] = (0.08f + 0.4f * s + 0.18f * smoothstep(0.66f, 0.86f, sparkle)) * edgeFade(v, 0.3f);
    }
  return img;
}

}  // namespace content
