// land_file.h — the terrain file image: the layer texture names, the grid's extent and counts,
// and every grid point's layer and position, little-endian, strings ending in a zero byte.
#pragma once

#include <cstdint>
#include <vector>

#include "media/generator/world_plan.h"

namespace world {

std::vector<uint8_t> encodeLandFile(const WorldPlan& plan);

}  // namespace world
