// water_pictures.h — the pictures with alpha: the two water layers, the grass tuft, the sun's
// corona and a puff of smoke. Each is painted in float and written as a 32-bit TGA.
#pragma once

#include "media/generator/image.h"

namespace content {

inline constexpr int kWaterSize = 256;
inline constexpr int kGrassSize = 256;
inline constexpr int kCoronaSize = 256;
inline constexpr int kSmokeSize = 128;

// The wide water layer: deep green-brown water with soft ripples, mostly opaque. u (across the
// picture) runs along the flow and repeats seamlessly; v runs across the river, the edges
// (v = 0 and 1) a little clearer.
Image paintWater();
// The narrow layer over it: pale sky reflections drawn out along the flow, faint elsewhere,
// fading to nothing at both edges. Seamless along u.
Image paintWaterHighlights();
// A tuft of grass blades fanning out from a clump at the bottom edge (v = 1) to tips near the top,
// with a soft alpha edge and the blades' colour padded under the transparent texels. The blades
// come out of the ground at ragged heights: the bottom rows are clear and the blades' feet fade
// in alpha and colour from the meadow's tone, so no straight edge shows where the card meets the
// ground.
Image paintGrassTuft();
// A soft, warm glow, brightest in the middle and fully transparent at the picture's edges.
Image paintCorona();
// A soft, uneven puff of light grey smoke, transparent at the edges.
Image paintSmokePuff();

}  // namespace content
