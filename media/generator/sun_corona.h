// sun_corona.h — the glow drawn round the sun, a picture with alpha painted in float and written
// as a 32-bit TGA.
#pragma once

#include "media/generator/image.h"

namespace content {

inline constexpr int kCoronaSize = 256;

// A soft, warm glow, brightest in the middle and fully transparent at the picture's edges.
Image paintCorona();

}  // namespace content
