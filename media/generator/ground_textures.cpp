// ground_textures.cpp — paints the five layer pictures from tileable noise, tileable cells
// (stones, cracks) and grass blades drawn with wrap-around, so every edge meets its opposite.
#include "media/generator/ground_textures.h"

#include <algorithm>
#include <cmath>

#include "media/generator/noise.h"

namespace world {
namespace {

using content::Color;
using content::Image;
using content::mix;
using content::smoothstep;

// Gives each layer its own seed by mixing the layer's value and a salt into the content seed;
// every caller passes salt 0 and then adds 1, 2, 3… to the result, so each noise field within one
// layer draws from its own stream.
uint32_t seedFor(Ground g, uint32_t salt) { return content::kContentSeed ^ (0x6A0u + uint32_t(g) * 977u + salt * 131u); }

// A per-pixel hash (third key fixed at 5), used only for fine grain such as the closing 0.94 +
// 0.12 × hash factors.
float hashAt(int x, int y, uint32_t seed) { return content::hashUnit(uint32_t(x), uint32_t(y), 5, seed); }

// Calls `paint` with the pixel's integer position and its texel-centre u, v: at size 512, pixel 0
// gets u = 0.5 / 512. The tileable noise is sampled over u, v in 0…1, so the left column's
// neighbour across the edge is the right column.
template <typename Paint>
Image paintEach(int size, Paint paint) {
  Image image(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) image.set(x, y, paint(x, y, (x + 0.5f) / size, (y + 0.5f) / size));
  return image;
}

// Adds `c` with coverage `a` at a fractional pixel position, wrapping round the tile.
void splat(Image& image, float px, float py, Color c, float a) {
  // The tile is taken as square: the width wraps both axes.
  int n = image.width;
  int x0 = int(std::floor(px)), y0 = int(std::floor(py));
  float fx = px - x0, fy = py - y0;
  // Bilinear weights, which always sum to 1. For px = 10.25 and py = 3.5 they are 0.375, 0.125,
  // 0.375 and 0.125.
  const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  for (int k = 0; k < 4; ++k) {
    // Adding n before the second modulo keeps negative indices inside the tile: x0 = −1 with n =
    // 512 gives 511.
    int x = ((x0 + (k & 1)) % n + n) % n, y = ((y0 + (k >> 1)) % n + n) % n;
    image.blend(x, y, c, a * w[k]);
  }
}

// Short strokes in every direction (blades, twigs), darker at the root than at the tip.
void strokes(Image& image, int count, float minLength, float maxLength, uint32_t seed, float alpha,
             Color (*colourAt)(const Image&, float, float, float, uint32_t)) {
  content::Random random(seed);
  for (int i = 0; i < count; ++i) {
    float x = random.unit() * image.width, y = random.unit() * image.height;
    float angle = random.unit() * 6.2831853f, len = random.range(minLength, maxLength);
    float bend = random.range(-0.04f, 0.04f), tone = random.unit();
    float dx = std::cos(angle), dy = std::sin(angle);
    // Half-pixel steps let neighbouring splats overlap into an unbroken line. From root to tip the
    // colour factor rises from 0.78 to nearly 1.18 and the alpha falls to 0.6 of `alpha`.
    for (float t = 0; t < len; t += 0.5f) {
      float k = t / len;
      Color c = colourAt(image, x, y, tone, seed + uint32_t(i)) * (0.78f + 0.4f * k);
      // The bend term offsets each point sideways by bend × t², so the stroke curves away from its
      // straight direction.
      splat(image, x + dx * t - dy * bend * t * t, y + dy * t + dx * bend * t * t, c, alpha * (1 - 0.4f * k));
    }
  }
}

Color bladeColour(const Image& image, float x, float y, float tone, uint32_t) {
  // Only the stroke's starting point is sampled, and it lies inside the tile, so one blade has one
  // base colour. That colour comes from the ground already painted under it.
  Color under = image.get(int(x) % image.width, int(y) % image.height);
  Color yellow{0.56f, 0.52f, 0.24f}, green{0.30f, 0.44f, 0.16f};
  // Squaring the tone favours green over yellow. The result keeps 45% of the ground colour,
  // brightened by 5%.
  return mix(under * 1.05f, mix(green, yellow, tone * tone), 0.55f);
}

// Ignores the picture, position and seed: only the tone picks between dark and light bark.
Color twigColour(const Image&, float, float, float tone, uint32_t) {
  return mix(Color{0.22f, 0.16f, 0.11f}, Color{0.38f, 0.30f, 0.20f}, tone);
}

// Brightens a painted layer to its intended mean without changing its contrast or hue.
void brighten(Image& image, float factor) {
  // Each channel is scaled and then capped at 1.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      Color c = image.get(x, y) * factor;
      image.set(x, y, {std::min(c.r, 1.0f), std::min(c.g, 1.0f), std::min(c.b, 1.0f)});
    }
}

Image meadow(int size) {
  uint32_t s = seedFor(Ground::meadow, 0);
  Image image = paintEach(size, [&](int x, int y, float u, float v) {
    float patch = content::tileFbm(u, v, 3, 3, 0.5f, s + 1);
    float mid = content::tileFbm(u, v, 11, 3, 0.55f, s + 2);
    // Bare soil appears only where this noise passes 0.62 and is fully present by 0.78. It
    // replaces at most 60% of the grass colour.
    float soil = smoothstep(0.62f, 0.78f, content::tileFbm(u, v, 7, 4, 0.5f, s + 3));
    Color lush{0.23f, 0.33f, 0.11f}, dry{0.45f, 0.44f, 0.20f}, earth{0.33f, 0.27f, 0.17f};
    Color c = mix(lush, dry, smoothstep(0.3f, 0.72f, patch));
    c = mix(c, earth, soil * 0.6f) * (0.86f + 0.28f * mid);
    return c * (0.94f + 0.12f * hashAt(x, y, s + 4));
  });
  // The count scales with the area: at 512 it gives 29127 blades, each 6.1 to 15.4 pixels long.
  // They are drawn after the base, so each blade takes its colour from the grass beneath it.
  strokes(image, size * size / 9, size * 0.012f, size * 0.03f, s + 5, 0.7f, bladeColour);
  // Sunlit evening grass: the saver's light and the baked shade multiply it, so it starts bright.
  brighten(image, 1.3f);
  return image;
}

Image earth(int size) {
  uint32_t s = seedFor(Ground::earth, 0);
  Image image = paintEach(size, [&](int x, int y, float u, float v) {
    float mottle = content::tileFbm(u, v, 5, 5, 0.55f, s + 1);
    float dust = content::tileFbm(u, v, 13, 3, 0.5f, s + 2);
    Color c = mix(Color{0.29f, 0.21f, 0.15f}, Color{0.44f, 0.34f, 0.24f}, smoothstep(0.25f, 0.75f, mottle));
    c = mix(c, Color{0.55f, 0.46f, 0.34f}, smoothstep(0.55f, 0.8f, dust) * 0.5f);
    // Small stones at two scales, lighter and greyer than the soil, in about half the cells.
    for (int scale : {23, 57}) {
      // Two unrelated cell scales, so their pattern never lines up with itself.
      content::Cellular cell = content::tileCellular(u, v, scale, s + uint32_t(scale));
      float r = 0.18f + 0.16f * float(cell.id & 0xFF) / 255.0f;
      // Separate bits of the cell id choose the stone's radius, whether the cell has a stone at
      // all (digits 0–4 of ten) and its tone.
      if ((cell.id >> 8) % 10 < 5) {
        // The stone is solid within 0.75 of its radius and fades out by the radius. The next line
        // darkens it by up to 25% towards the rim.
        float stone = 1 - smoothstep(r * 0.75f, r, cell.f1 * scale);
        float tone = 0.85f + 0.3f * float((cell.id >> 16) & 0xFF) / 255.0f;
        c = mix(c, Color{0.50f, 0.45f, 0.38f} * (tone * (1 - 0.25f * cell.f1 * scale / r)), stone * 0.85f);
      }
    }
    return c * (0.93f + 0.14f * hashAt(x, y, s + 3));
  });
  // At 512 this gives 291 twigs, far sparser than the meadow blades.
  strokes(image, size * size / 900, size * 0.01f, size * 0.035f, s + 4, 0.6f, twigColour);
  brighten(image, 1.15f);
  return image;
}

Image rock(int size) {
  uint32_t s = seedFor(Ground::rock, 0);
  // Rock has no strokes and no brightening: its colour is the painted value as it stands.
  return paintEach(size, [&](int x, int y, float u, float v) {
    float tint = content::tileFbm(u, v, 4, 4, 0.5f, s + 1);
    Color c = mix(Color{0.47f, 0.46f, 0.43f}, Color{0.55f, 0.49f, 0.41f}, smoothstep(0.3f, 0.7f, tint));
    // Weathered faces: soft tonal blocks, thin irregular cracks, grain and a little lichen.
    content::Cellular block = content::tileCellular(u, v, 5, s + 2);
    c = c * (0.94f + 0.1f * float(block.id & 0xFF) / 255.0f);
    float wander = content::tileFbm(u, v, 6, 3, 0.5f, s + 3);
    // 1 − |2f − 1| peaks where the noise crosses 0.5, which traces lines. Shifting u by `wander`
    // bends those lines, the 0.93…0.985 ramp keeps them thin, and the wander mask on the next line
    // leaves much of the tile uncracked.
    float crackLine = 1 - std::fabs(2 * content::tileFbm(u + 0.08f * wander, v, 7, 4, 0.5f, s + 4) - 1);
    float crack = smoothstep(0.93f, 0.985f, crackLine) * smoothstep(0.35f, 0.6f, wander);
    float mottle = content::tileFbm(u, v, 19, 3, 0.55f, s + 5);
    float grain = content::tileFbm(u, v, 71, 2, 0.5f, s + 6);
    c = c * ((1 - 0.3f * crack) * (0.84f + 0.2f * mottle) * (0.92f + 0.14f * grain));
    float lichen = smoothstep(0.62f, 0.74f, content::tileFbm(u, v, 9, 4, 0.5f, s + 7));
    c = mix(c, Color{0.54f, 0.54f, 0.34f}, lichen * 0.4f);
    return c * (0.95f + 0.1f * hashAt(x, y, s + 8));
  });
}

// Stones bedded in sand or mud: a stone shows where its dome rises above the settled level.
Color stoneBed(float u, float v, Color under, int cells, float level, float colourSpread, uint32_t seed, float wet) {
  // The dome is 1 at the cell's centre and falls to 0 at its radius. A stone shows where the dome
  // rises above `level`: with level 0.45, a dome of 0.6 shows fully, since smoothstep(0.45, 0.57,
  // 0.6) = 1. A higher level leaves fewer and smaller stones.
  content::Cellular cell = content::tileCellular(u, v, cells, seed);
  float radius = 0.32f + 0.22f * float(cell.id & 0xFF) / 255.0f;
  float dome = 1 - cell.f1 * cells / radius;
  float show = smoothstep(level, level + 0.12f, dome);
  float tone = float((cell.id >> 8) & 0xFF) / 255.0f, warmth = float((cell.id >> 16) & 0xFF) / 255.0f;
  Color stone = mix(Color{0.46f, 0.45f, 0.43f}, Color{0.58f, 0.50f, 0.40f}, warmth) *
                (1 - colourSpread + 2 * colourSpread * tone);
  stone = stone * ((0.72f + 0.28f * std::sqrt(std::max(dome, 0.0f))) * (1 - 0.25f * wet));
  // Just outside a stone (dome between level − 0.1 and level + 0.05, not yet showing), the ground
  // under it is darkened by up to 20%, which rings each stone.
  return mix(under * (1 - 0.2f * smoothstep(level - 0.1f, level + 0.05f, dome) * (1 - show)), stone, show);
}

Image bank(int size) {
  uint32_t s = seedFor(Ground::bank, 0);
  return paintEach(size, [&](int x, int y, float u, float v) {
    float drift = content::tileFbm(u, v, 6, 4, 0.5f, s + 1);
    Color c = mix(Color{0.58f, 0.50f, 0.36f}, Color{0.69f, 0.61f, 0.46f}, smoothstep(0.25f, 0.75f, drift));
    c = c * (0.92f + 0.1f * content::tileFbm(u, v, 96, 2, 0.5f, s + 2));
    float level = 0.45f + 0.45f * content::tileFbm(u, v, 5, 3, 0.5f, s + 3);
    c = stoneBed(u, v, c, 19, level, 0.15f, s + 4, 0);
    // Smaller stones with a higher level, so fewer of them break the surface.
    c = stoneBed(u, v, c, 47, level + 0.15f, 0.2f, s + 5, 0);
    return c * (0.95f + 0.1f * hashAt(x, y, s + 6));
  });
}

Image riverBed(int size) {
  uint32_t s = seedFor(Ground::bed, 0);
  return paintEach(size, [&](int x, int y, float u, float v) {
    float mud = content::tileFbm(u, v, 5, 4, 0.5f, s + 1);
    Color c = mix(Color{0.25f, 0.23f, 0.17f}, Color{0.36f, 0.32f, 0.24f}, smoothstep(0.3f, 0.7f, mud));
    // A lower level than the bank's (0.05 … 0.4), so more of the bed's stones show. With wet = 1
    // they are also 25% darker.
    float level = 0.05f + 0.35f * content::tileFbm(u, v, 4, 3, 0.5f, s + 2);
    c = stoneBed(u, v, c, 14, level, 0.18f, s + 3, 1);
    c = stoneBed(u, v, c, 33, level + 0.1f, 0.2f, s + 4, 1);
    float algae = smoothstep(0.5f, 0.75f, content::tileFbm(u, v, 7, 4, 0.5f, s + 5));
    c = mix(c, Color{0.27f, 0.31f, 0.17f}, algae * 0.45f);
    return c * (0.95f + 0.1f * hashAt(x, y, s + 6));
  });
}

}  // namespace

Image paintGroundTexture(Ground ground, int size) {
  switch (ground) {
    case Ground::meadow: return meadow(size);
    case Ground::earth: return earth(size);
    case Ground::rock: return rock(size);
    case Ground::bank: return bank(size);
    case Ground::bed: return riverBed(size);
  }
  // Reached only for a value outside the five layers: a blank picture of the requested size.
  return Image(size, size);
}

}  // namespace world
