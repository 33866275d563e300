// noise.h — deterministic hashing, random numbers and smooth noise for the content generator.
// Everything is a pure function of its arguments and the seed, so every run paints the same.
#pragma once

#include <cstdint>

namespace content {

// The generator's one fixed seed; each picture derives its own from it.
inline constexpr uint32_t kContentSeed = 0x7A2E5C31u;

uint32_t hash32(uint32_t a, uint32_t b, uint32_t c, uint32_t seed);
// Uniform in [0, 1).
float hashUnit(uint32_t a, uint32_t b, uint32_t c, uint32_t seed);

// Small sequential generator (for placing trees, stars, …).
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  float unit();                          // [0, 1)
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

 private:
  uint32_t state_;
  uint32_t counter_ = 0;
};

// Value noise with a quintic fade; about 0…1, period-free. 1-D and 2-D.
float valueNoise(float x, uint32_t seed);
float valueNoise(float x, float y, uint32_t seed);
// Fractal sums of octaves (each at twice the frequency and `gain` times the amplitude),
// normalised to about 0…1.
float fbm(float x, int octaves, float gain, uint32_t seed);
float fbm(float x, float y, int octaves, float gain, uint32_t seed);

// Tileable noise on the unit square: u, v in tile units (one tile = 0 … 1), repeating every whole
// tile. `cells` lattice cells across the tile; octaves double the cells (so they stay periodic).
float tileNoise(float u, float v, int cells, uint32_t seed);
float tileFbm(float u, float v, int cells, int octaves, float gain, uint32_t seed);
// The same with `cellsU` cells across and `cellsV` down, for features drawn out along one axis
// (bark along a trunk, grain along a plank) that still repeat every whole tile both ways.
float tileNoise(float u, float v, int cellsU, int cellsV, uint32_t seed);
float tileFbm(float u, float v, int cellsU, int cellsV, int octaves, float gain, uint32_t seed);

// Tileable cellular noise: distances (in tile units) from (u, v) to the nearest and second
// nearest of one feature point per cell of a cells × cells lattice; `id` identifies the nearest.
struct Cellular {
  float f1 = 0, f2 = 0;
  uint32_t id = 0;
};
Cellular tileCellular(float u, float v, int cells, uint32_t seed);
// On a cellsU × cellsV lattice (cells stretched along the axis with fewer of them); distances in
// units of one cell's width across (1 / cellsU of the tile).
Cellular tileCellular(float u, float v, int cellsU, int cellsV, uint32_t seed);

}  // namespace content
