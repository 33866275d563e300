// river_courses.h — the river file's paths, laid along the plan's courses: each course (the main
// river, then the brook) as a chain of cubic Bézier segments at the water's level, given twice —
// a wide strip of "water.tga" whose edges lie under the banks, then a narrower strip of
// "water3.tga" whose soft edges stay on the water.
#pragma once

#include <cstdint>
#include <vector>

#include "landscape/river_file.h"
#include "media/generator/world_plan.h"

namespace world {

// World units per repeat of each layer's picture along the course (the river slides each picture
// by one repeat a second, so this is also how fast it flows). The two lengths share no small
// multiple, so the layers' patterns never line up into one that repeats visibly.
inline constexpr float kWideTextureLength = 96.0f;
inline constexpr float kNarrowTextureLength = 61.0f;
inline constexpr float kSegmentLength = 80.0f;         // about this much course per segment

// The four paths in file order: main river wide, main river narrow, brook wide, brook narrow.
std::vector<RiverPathData> riverPaths(const WorldPlan& plan);

// "Road.erd": the four paths in the river file's layout.
std::vector<uint8_t> encodeRoadFile(const WorldPlan& plan);

}  // namespace world
