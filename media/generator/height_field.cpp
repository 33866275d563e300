// height_field.cpp — bilinear sampling, droplet erosion and the talus pass.
#include "media/generator/height_field.h"

#include <algorithm>
#include <cmath>

#include "media/generator/noise.h"

namespace world {

float length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A zero vector becomes straight up, so a degenerate normal reads as flat ground.
Vec3 normalize(Vec3 v) {
  float l = length(v);
  return l > 0 ? v * (1.0f / l) : Vec3{0, 1, 0};
}

// `size` points per side span `extent`, so the spacing is extent / (size − 1): 513 points over
// 1024 units are 2 apart. `size` must be at least 2.
HeightField::HeightField(int size, float extent)
    : size_(size), extent_(extent), spacing_(extent / float(size - 1)), h_(size_t(size) * size, 0.0f) {}

float HeightField::sample(float x, float z) const {
  // Columns run towards +x and rows towards −z, with row 0 at z = +extent / 2. Positions outside
  // the grid clamp to its edge.
  float gx = std::clamp((x + extent_ * 0.5f) / spacing_, 0.0f, float(size_ - 1));
  float gz = std::clamp((extent_ * 0.5f - z) / spacing_, 0.0f, float(size_ - 1));
  // Capping the cell at size − 2 keeps i + 1 in range. On the far edge, gx = size − 1 gives i =
  // size − 2 and fx = 1.
  int i = std::min(int(gx), size_ - 2), j = std::min(int(gz), size_ - 2);
  float fx = gx - i, fz = gz - j;
  float top = at(i, j) + (at(i + 1, j) - at(i, j)) * fx;
  float bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * fx;
  return top + (bottom - top) * fz;
}

Vec3 HeightField::normal(float x, float z) const {
  float d = spacing_;
  float dx = sample(x + d, z) - sample(x - d, z);
  float dz = sample(x, z + d) - sample(x, z - d);
  // Central differences one spacing to each side, so both slopes span 2d. This is the surface
  // normal before normalising.
  return normalize({-dx, 2 * d, -dz});
}

float HeightField::highest() const { return *std::max_element(h_.begin(), h_.end()); }

namespace {

// Height and downhill gradient at a grid position (x right, y down the rows), bilinear.
struct Slope {
  float height, gx, gy;
};

Slope slopeAt(const std::vector<float>& h, int n, float x, float y) {
  int i = int(x), j = int(y);
  float u = x - i, v = y - j;
  size_t k = size_t(j) * n + i;
  // Needs i + 1 and j + 1 inside the grid. The droplet loop keeps x and y in [1, n − 2) for this
  // reason. gx and gy point uphill, and the caller subtracts them.
  float nw = h[k], ne = h[k + 1], sw = h[k + n], se = h[k + n + 1];
  return {nw * (1 - u) * (1 - v) + ne * u * (1 - v) + sw * (1 - u) * v + se * u * v,
          (ne - nw) * (1 - v) + (se - sw) * v, (sw - nw) * (1 - u) + (se - ne) * u};
}

struct BrushCell {
  int di, dj;
  float weight;
};

std::vector<BrushCell> erosionBrush(int radius) {
  std::vector<BrushCell> brush;
  float sum = 0;
  for (int dj = -radius; dj <= radius; ++dj)
    for (int di = -radius; di <= radius; ++di) {
      float d = std::sqrt(float(di * di + dj * dj));
      if (d >= radius) continue;
      // Weights fall linearly from 1 at the centre to 0 at the radius, and are then normalised to
      // sum to 1. Radius 3 takes the cells strictly closer than 3.
      brush.push_back({di, dj, 1 - d / radius});
      sum += 1 - d / radius;
    }
  for (BrushCell& c : brush) c.weight /= sum;
  return brush;
}

}  // namespace

void erodeWithDroplets(HeightField& field, int drops, float heightScale, uint32_t seed) {
  constexpr float kInertia = 0.05f, kCapacity = 4, kMinCapacity = 0.01f, kErode = 0.3f;
  constexpr float kDeposit = 0.3f, kEvaporate = 0.01f, kGravity = 4;
  constexpr int kLifetime = 30, kRadius = 3;
  const int n = field.size();
  std::vector<float> h(size_t(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) h[size_t(j) * n + i] = field.at(i, j) / heightScale;
  const std::vector<BrushCell> brush = erosionBrush(kRadius);

  for (int d = 0; d < drops; ++d) {
    // Start points are hashed from the drop index, so a given seed always erodes the same way.
    float x = 1 + content::hashUnit(uint32_t(d), 1, 0, seed) * float(n - 3);
    float y = 1 + content::hashUnit(uint32_t(d), 2, 0, seed) * float(n - 3);
    float dirX = 0, dirY = 0, speed = 1, water = 1, sediment = 0;
    for (int step = 0; step < kLifetime; ++step) {
      int ci = int(x), cj = int(y);
      float u = x - ci, v = y - cj;
      Slope s = slopeAt(h, n, x, y);
      dirX = dirX * kInertia - s.gx * (1 - kInertia);
      dirY = dirY * kInertia - s.gy * (1 - kInertia);
      float len = std::sqrt(dirX * dirX + dirY * dirY);
      // A drop on exactly flat ground has no direction and stops.
      if (len < 1e-9f) break;
      dirX /= len;
      dirY /= len;
      x += dirX;
      y += dirY;
      // Stops before leaving [1, n − 2), where slopeAt would read past the grid.
      if (x < 1 || y < 1 || x >= float(n - 2) || y >= float(n - 2)) break;
      float delta = slopeAt(h, n, x, y).height - s.height;
      float capacity = std::max(-delta * speed * water * kCapacity, kMinCapacity);
      size_t k = size_t(cj) * n + ci;
      if (sediment > capacity || delta > 0) {
        // Fill the pit it climbs out of, or drop what it cannot carry, at the corners it left.
        float amount = delta > 0 ? std::min(delta, sediment) : (sediment - capacity) * kDeposit;
        sediment -= amount;
        h[k] += amount * (1 - u) * (1 - v);
        h[k + 1] += amount * u * (1 - v);
        h[k + n] += amount * (1 - u) * v;
        h[k + n + 1] += amount * u * v;
      } else {
        // Digging is capped at the height just dropped, so a step never cuts below the point it
        // moves to. Brush cells outside the grid are skipped, and their share is neither removed
        // nor carried.
        float amount = std::min((capacity - sediment) * kErode, -delta);
        for (const BrushCell& c : brush) {
          int bi = ci + c.di, bj = cj + c.dj;
          if (bi < 0 || bj < 0 || bi >= n || bj >= n) continue;
          float& cell = h[size_t(bj) * n + bi];
          float take = amount * c.weight;
          cell -= take;
          sediment += take;
        }
      }
      // Clamped at zero before the square root, so the speed can fall to 0 but never becomes NaN.
      speed = std::sqrt(std::max(0.0f, speed * speed + delta * kGravity));
      // After 30 steps about 0.74 of the water remains.
      water *= 1 - kEvaporate;
    }
  }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) field.at(i, j) = h[size_t(j) * n + i] * heightScale;
}

void settleTalus(HeightField& field, float talus, int iterations) {
  const int n = field.size();
  // The largest height difference allowed between neighbours: a slope of `talus` over one grid
  // spacing.
  const float limit = talus * field.spacing();
  const int di[4] = {1, -1, 0, 0}, dj[4] = {0, 0, 1, -1};
  // Changes are collected and then applied together, so the result of a pass does not depend on
  // the order cells are visited.
  std::vector<float> change(size_t(n) * n);
  for (int it = 0; it < iterations; ++it) {
    std::fill(change.begin(), change.end(), 0.0f);
    // Border points never give material away, but they can receive it from their inner neighbours.
    for (int j = 1; j < n - 1; ++j)
      for (int i = 1; i < n - 1; ++i) {
        float h = field.at(i, j);
        for (int k = 0; k < 4; ++k) {
          float diff = h - field.at(i + di[k], j + dj[k]);
          if (diff <= limit) continue;
          // For example, an excess of 0.8 over the limit moves 0.1.
          float move = (diff - limit) * 0.125f;   // a quarter of the excess, shared by up to four
          change[size_t(j) * n + i] -= move;
          change[size_t(j + dj[k]) * n + i + di[k]] += move;
        }
      }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) field.at(i, j) += change[size_t(j) * n + i];
  }
}

}  // namespace world
