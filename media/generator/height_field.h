// height_field.h — a square grid of heights over the terrain's square, with bilinear sampling and
// the two erosion passes (water droplets, then talus) that give hills their detail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace world {

struct Vec2 {
  float x = 0, z = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float length(Vec3 v);
Vec3 normalize(Vec3 v);

// Heights at size × size points spaced evenly over x, z ∈ [−extent/2, extent/2]; point (i, j)
// lies at x = −extent/2 + i·spacing, z = extent/2 − j·spacing (row 0 is the north edge, like the
// terrain grid).
class HeightField {
 public:
  HeightField() = default;
  HeightField(int size, float extent);

  int size() const { return size_; }
  float extent() const { return extent_; }
  float spacing() const { return spacing_; }
  float worldX(int i) const { return -extent_ * 0.5f + i * spacing_; }
  float worldZ(int j) const { return extent_ * 0.5f - j * spacing_; }

  float& at(int i, int j) { return h_[size_t(j) * size_ + i]; }
  float at(int i, int j) const { return h_[size_t(j) * size_ + i]; }
  // Bilinear height at a world position; positions off the square take the nearest edge.
  float sample(float x, float z) const;
  // Upward unit normal from central differences at a world position.
  Vec3 normal(float x, float z) const;
  // Largest height of the field.
  float highest() const;

 private:
  int size_ = 0;
  float extent_ = 0;
  float spacing_ = 0;
  std::vector<float> h_;
};

// Droplet erosion: `drops` drops of water each run downhill for up to 30 steps, taking up
// sediment where they speed up and laying it down where they slow. Heights are scaled by
// `heightScale` to about 0…1 while eroding. Deterministic in `seed`.
void erodeWithDroplets(HeightField& field, int drops, float heightScale, uint32_t seed);

// Talus pass: wherever a neighbour lies lower by more than `talus` (height per spacing), a part
// of the difference slides down to it. `iterations` sweeps over the whole field.
void settleTalus(HeightField& field, float talus, int iterations);

}  // namespace world
