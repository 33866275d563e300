// grass_tuft.h — the grass tuft that every grass card of the meadows shows, a picture with alpha
// painted in float and written as a 32-bit TGA.
#pragma once

#include "media/generator/image.h"

namespace content {

inline constexpr int kGrassSize = 256;

// A tuft of grass blades fanning out from a clump at the bottom edge (v = 1) to tips near the top,
// with a soft alpha edge and the blades' colour padded under the transparent texels. The blades
// come out of the ground at ragged heights: the bottom rows are clear and the blades' feet fade
// in alpha and colour from the meadow's tone, so no straight edge shows where the card meets the
// ground.
Image paintGrassTuft();

}  // namespace content
