// grass_tuft.cpp — painting the grass tuft: blades fanning out of a clump, supersampled for soft
// edges, with their colour padded under the transparent texels.
#include "media/generator/grass_tuft.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "media/generator/noise.h"
#include "media/generator/tga_writer.h"

namespace content {
namespace {

// The seed of the blades: where each stands, how tall it grows, how it leans and its shade.
constexpr uint32_t kTuftSeed = (kContentSeed ^ 0x3A7E4u) + 5;

}  // namespace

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
  Random random(kTuftSeed);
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

}  // namespace content
