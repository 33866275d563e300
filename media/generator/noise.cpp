// noise.cpp — integer hashing and value noise.
#include "media/generator/noise.h"

#include <cmath>
#include <initializer_list>

namespace content {

// Each of a, b and c is folded into the state in turn, followed by multiply and shift-xor rounds
// that spread its bits. Swapping arguments or changing the seed changes the result.
uint32_t hash32(uint32_t a, uint32_t b, uint32_t c, uint32_t seed) {
  uint32_t h = seed ^ 0x811C9DC5u;
  for (uint32_t v : {a, b, c}) {
    h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
  }
  return h;
}

float hashUnit(uint32_t a, uint32_t b, uint32_t c, uint32_t seed) {
  // Uses the top 24 bits times 2^−24. The largest value, (2^24 − 1) / 2^24, stays below 1, and 24
  // bits fit a float's mantissa exactly.
  return float(hash32(a, b, c, seed) >> 8) * (1.0f / 16777216.0f);
}

// The counter advances on every call, so a stream depends only on the seed and the number of calls
// made before.
float Random::unit() { return hashUnit(counter_++, 0x5EED, 0, state_); }

namespace {

// This is 6t⁵ − 15t⁴ + 10t³. It is 0 at 0 and 1 at 1, with first and second derivatives zero at
// both ends, so cells join smoothly.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float lattice(int x, int y, uint32_t seed) { return hashUnit(uint32_t(x), uint32_t(y), 0x1A77, seed); }

}  // namespace

// Blends the lattice values at floor(x) and the next integer. For x = 2.25, the fade of 0.25 is
// about 0.104, so the result lies about a tenth of the way from lattice 2 to lattice 3.
float valueNoise(float x, uint32_t seed) {
  float fx = std::floor(x);
  int ix = int(fx);
  float t = fade(x - fx);
  float a = lattice(ix, 0, seed), b = lattice(ix + 1, 0, seed);
  return a + (b - a) * t;
}

float valueNoise(float x, float y, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float tx = fade(x - fx), ty = fade(y - fy);
  float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
  float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
  float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

// Each octave has its own seed and about twice the frequency. Dividing by the summed amplitudes
// keeps the result in the lattice range: with gain 0.5 and three octaves, the total is 1.75.
float fbm(float x, int octaves, float gain, uint32_t seed) {
  float sum = 0, amplitude = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * valueNoise(x, seed + uint32_t(i) * 101u);
    total += amplitude;
    amplitude *= gain;
    x *= 2.03f;
  }
  return sum / total;
}

float fbm(float x, float y, int octaves, float gain, uint32_t seed) {
  float sum = 0, amplitude = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * valueNoise(x, y, seed + uint32_t(i) * 101u);
    total += amplitude;
    amplitude *= gain;
    // The offsets move each octave's lattice off the others, so they do not all share a point at
    // the origin.
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.7f;
  }
  return sum / total;
}

namespace {

// Works for negative i: wrap(−1, 4) = 3.
int wrap(int i, int n) { return ((i % n) + n) % n; }

}  // namespace

float tileNoise(float u, float v, int cells, uint32_t seed) { return tileNoise(u, v, cells, cells, seed); }

float tileNoise(float u, float v, int cellsU, int cellsV, uint32_t seed) {
  float x = u * cellsU, y = v * cellsV;
  float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float tx = fade(x - fx), ty = fade(y - fy);
  // Indices are wrapped by the cell counts, so u = 1 meets the same lattice values as u = 0.
  auto at = [&](int i, int j) { return lattice(wrap(i, cellsU), wrap(j, cellsV), seed); };
  float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

float tileFbm(float u, float v, int cells, int octaves, float gain, uint32_t seed) {
  return tileFbm(u, v, cells, cells, octaves, gain, seed);
}

float tileFbm(float u, float v, int cellsU, int cellsV, int octaves, float gain, uint32_t seed) {
  float sum = 0, amplitude = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    // Shifting an octave moves its features apart from the others and keeps the one-tile period.
    sum += amplitude * tileNoise(u + float(i) * 0.37f, v + float(i) * 0.61f, cellsU, cellsV, seed + uint32_t(i) * 101u);
    total += amplitude;
    amplitude *= gain;
    // Whole cell counts, doubled, still divide the tile evenly, so every octave repeats each tile.
    cellsU *= 2;
    cellsV *= 2;
  }
  return sum / total;
}

Cellular tileCellular(float u, float v, int cells, uint32_t seed) { return tileCellular(u, v, cells, cells, seed); }

// Checks the 3 × 3 cells around the point, each holding one feature point jittered inside it by
// hashes of its wrapped index. It keeps the two smallest distances and the nearest cell's id.
Cellular tileCellular(float u, float v, int cellsU, int cellsV, uint32_t seed) {
  float x = u * cellsU, y = v * cellsV;
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  Cellular out{1e9f, 1e9f, 0};
  for (int dj = -1; dj <= 1; ++dj)
    for (int di = -1; di <= 1; ++di) {
      int cx = ix + di, cy = iy + dj;
      uint32_t wx = uint32_t(wrap(cx, cellsU)), wy = uint32_t(wrap(cy, cellsV));
      float px = cx + hashUnit(wx, wy, 1, seed), py = cy + hashUnit(wx, wy, 2, seed);
      float d = std::hypot(px - x, py - y);
      if (d < out.f1) {
        // A new nearest point pushes the previous nearest down to second.
        out.f2 = out.f1;
        out.f1 = d;
        out.id = hash32(wx, wy, 3, seed);
      } else if (d < out.f2) {
        out.f2 = d;
      }
    }
  // Distances are measured in cells, then divided by cellsU in both directions, giving units of 1
  // / cellsU of the tile.
  out.f1 /= float(cellsU);
  out.f2 /= float(cellsU);
  return out;
}

}  // namespace content
