// grass_patches.cpp — grass patches spread over the meadows with a least spacing, each checked
// over the whole disc its tufts can cover.
#include "media/generator/grass_patches.h"

#include <algorithm>
#include <cmath>

#include "media/generator/noise.h"

namespace world {
namespace {

constexpr uint32_t kGrassSeed = content::kContentSeed ^ 0x6A55u;

// The grid point nearest (x, z) and its layer.
Ground layerNear(const WorldPlan& plan, float x, float z) {
  const int col = std::clamp(int(std::lround((x + kHalfExtent) / kCell)), 0, kGridPoints - 1);
  const int row = std::clamp(int(std::lround((kHalfExtent - z) / kCell)), 0, kGridPoints - 1);
  return plan.gridLayer(col, row);
}

// The patch's centre and two rings out to the tufts' reach.
bool discIsGrass(const WorldPlan& plan, float x, float z) {
  if (!grassGrowsAt(plan, x, z)) return false;
  constexpr int kRing = 16;
  for (int r = 1; r <= 2; ++r)
    for (int i = 0; i < kRing; ++i) {
      const float a = 6.2831853f * float(i) / kRing, d = kTuftReach * float(r) / 2;
      if (!grassGrowsAt(plan, x + std::cos(a) * d, z + std::sin(a) * d)) return false;
    }
  return true;
}

}  // namespace

bool grassGrowsAt(const WorldPlan& plan, float x, float z) {
  return plan.isMeadow(x, z) && layerNear(plan, x, z) == Ground::meadow;
}

std::vector<GrassPatch> grassPatches(const WorldPlan& plan) {
  // Candidates on a jittered grid, visited in a shuffled order; each kept when its disc is grass
  // and it stands far enough from those kept before.
  struct Candidate {
    float x, z;
    uint32_t order;
  };
  std::vector<Candidate> candidates;
  constexpr float kGrid = 40.0f;
  const int across = int(kExtent / kGrid);
  for (int j = 0; j < across; ++j)
    for (int i = 0; i < across; ++i) {
      const float x = -kHalfExtent + (float(i) + 0.5f + 0.8f * (content::hashUnit(i, j, 1, kGrassSeed) - 0.5f)) * kGrid;
      const float z = -kHalfExtent + (float(j) + 0.5f + 0.8f * (content::hashUnit(i, j, 2, kGrassSeed) - 0.5f)) * kGrid;
      candidates.push_back({x, z, content::hash32(uint32_t(i), uint32_t(j), 3, kGrassSeed)});
    }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.order < b.order; });

  std::vector<GrassPatch> patches;
  content::Random random(kGrassSeed ^ 0x7u);
  for (const Candidate& c : candidates) {
    if (int(patches.size()) == kGrassPatches) break;
    bool spaced = true;
    for (const GrassPatch& p : patches) spaced = spaced && std::hypot(p.x - c.x, p.z - c.z) >= kPatchSpacing;
    if (!spaced || !discIsGrass(plan, c.x, c.z)) continue;
    const int32_t tufts = 14 + int32_t(random.unit() * 19.0f);   // 14 … 32
    patches.push_back({c.x, plan.meshHeightAt(c.x, c.z), c.z, std::min(tufts, int32_t(32))});
  }
  return patches;
}

std::vector<uint8_t> encodeGrassPatches(const WorldPlan& plan) { return encodeGrassFile(grassPatches(plan)); }

}  // namespace world
