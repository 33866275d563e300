// water_pictures.h — the river's two water layers, pictures with alpha: each is painted in float
// and written as a 32-bit TGA.
#pragma once

#include "media/generator/image.h"

namespace content {

inline constexpr int kWaterSize = 256;

// The wide water layer: deep green-brown water with soft ripples, mostly opaque. u (across the
// picture) runs along the flow and repeats seamlessly; v runs across the river, the edges
// (v = 0 and 1) a little clearer.
Image paintWater();
// The narrow layer over it: pale sky reflections drawn out along the flow, faint elsewhere,
// fading to nothing at both edges. Seamless along u.
Image paintWaterHighlights();

}  // namespace content
