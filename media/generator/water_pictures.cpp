// water_pictures.cpp — painting the water layers, the grass tuft, the corona and the smoke puff.
#include "media/generator/water_pictures.h"

#include <cmath>

#include "media/generator/noise.h"
#include "media/generator/tga_writer.h"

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

// Blades painted at four times the size and averaged down, for smooth edges. A tuft grows from a
// clump: the feet gather about the middle of the bottom edge and the blades fan out from there.
// Each blade comes out of the ground on its own: its alpha rises from nothing over the lowest few
// hundredths of the picture, each blade starting and ending that rise at its own height, and its
// colour turns from the meadow's tone near the ground to its own. The card's straight bottom edge
// is thus clear, and where the saver's alpha test cuts the blades it cuts them at ragged heights.
Image paintGrassTuft() {
  constexpr int kScale = 4, big = kGrassSize * kScale;
  Mask cover(big, big);
  std::vector<Color> colour(size_t(big) * big);
  Random random(kSeed + 5);
  const Color ground{0.40f, 0.46f, 0.16f}, root{0.22f, 0.32f, 0.09f}, stem{0.33f, 0.47f, 0.13f}, tip{0.66f, 0.68f, 0.30f};
  constexpr int kBlades = 74;
  for (int b = 0; b < kBlades; ++b) {
    // A blade from its foot near the bottom edge, curving outwards to its tip.
    const float spread = random.unit() + random.unit() - 1.0f;   // -1 … 1, most near 0
    const float foot = (0.5f + 0.34f * spread) * big, height = random.range(0.55f, 0.97f) * big;
    const float lean = (0.45f * spread + random.range(-0.2f, 0.2f)) * big, width = random.range(0.012f, 0.022f) * big;
    const float shade = random.range(0.8f, 1.15f);
    // Where (in picture heights above the bottom edge) the blade comes out of the ground.
    const float emerge = random.range(0.0f, 0.07f), rise = random.range(0.05f, 0.14f);
    for (int y = 0; y < big; ++y) {
      const float above = float(big - 1 - y) / float(big);   // 0 at the bottom edge
      const float t = float(big - 1 - y) / height;           // 0 at the foot, 1 at the tip
      if (t > 1.0f) continue;
      const float showing = smoothstep(emerge, emerge + rise, above);
      if (showing <= 0.0f) continue;
      const float centre = foot + lean * t * t, half = width * (1.0f - t) + 0.6f;
      const int x0 = int(centre - half - 1), x1 = int(centre + half + 1);
      for (int x = std::max(0, x0); x <= std::min(big - 1, x1); ++x) {
        const float a = clamp01(half - std::fabs(float(x) + 0.5f - centre)) * showing;
        if (a <= 0.0f) continue;
        const size_t i = size_t(y) * big + x;
        Color c = (t < 0.5f ? mix(root, stem, t * 2.0f) : mix(stem, tip, (t - 0.5f) * 2.0f)) * shade;
        c = mix(ground, c, smoothstep(emerge, emerge + 2.0f * rise, above));
        // Straight (not premultiplied) colour: the first blade on a texel gives it its colour.
        colour[i] = cover.v[i] > 0.0f ? mix(colour[i], c, a) : c;
        cover.v[i] = cover.v[i] + (1.0f - cover.v[i]) * a;
      }
    }
  }
  Image img(kGrassSize, kGrassSize, true);
  for (int y = 0; y < kGrassSize; ++y)
    for (int x = 0; x < kGrassSize; ++x) {
      Color sum;
      float a = 0;
      for (int dy = 0; dy < kScale; ++dy)
        for (int dx = 0; dx < kScale; ++dx) {
          const size_t i = size_t(y * kScale + dy) * big + size_t(x * kScale + dx);
          sum = sum + colour[i] * cover.v[i];
          a += cover.v[i];
        }
      img.set(x, y, a > 0 ? sum * (1.0f / a) : Color{});
      img.alpha[size_t(y) * kGrassSize + x] = a / float(kScale * kScale);
    }
  padColourUnderAlpha(img, 0.02f);
  return img;
}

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

Image paintSmokePuff() {
  Image img(kSmokeSize, kSmokeSize, true);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const float u = (float(x) + 0.5f) / img.width, v = (float(y) + 0.5f) / img.height;
      const float dx = u - 0.5f, dy = v - 0.5f, r = std::sqrt(dx * dx + dy * dy) * 2.0f;
      const float billow = tileFbm(u, v, 4, 4, 0.55f, kSeed + 6);
      const float density = smoothstep(1.0f, 0.2f, r + (billow - 0.5f) * 0.6f);
      const float shade = 0.72f + 0.2f * billow;
      img.set(x, y, {shade, shade, shade * 1.02f});
      img.alpha[size_t(y) * img.width + x] = density * 0.85f * smoothstep(1.0f, 0.8f, r);
    }
  return img;
}

}  // namespace content
