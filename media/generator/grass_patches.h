// grass_patches.h — the grass file's patches: centres on open meadow and the lower slopes, each
// with all the ground its tufts' feet can reach clear of water, rock, paths and the cottage's yard.
#pragma once

#include <cstdint>
#include <vector>

#include "landscape/grass_file.h"
#include "media/generator/world_plan.h"

namespace world {

inline constexpr int kGrassPatches = 110;
inline constexpr float kTuftReach = kCell * 0.75f;   // tufts fall within this of their patch
inline constexpr float kPatchSpacing = 62.0f;        // least distance between two patches

// True where a tuft may stand: meadow ground (not water, bank, path, yard, rock or wood) whose
// terrain triangle is meadow too.
bool grassGrowsAt(const WorldPlan& plan, float x, float z);

// The patches in file order (at most kGrassPatches), with 14 … 32 tufts each.
std::vector<GrassPatch> grassPatches(const WorldPlan& plan);

std::vector<uint8_t> encodeGrassPatches(const WorldPlan& plan);

}  // namespace world
