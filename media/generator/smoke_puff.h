// smoke_puff.h — a puff of the smoke rising from the cottage's chimney, a picture with alpha
// painted in float and written as a 32-bit TGA.
#pragma once

#include "media/generator/image.h"

namespace content {

inline constexpr int kSmokeSize = 128;

// A soft, uneven puff of light grey smoke, transparent at the edges.
Image paintSmokePuff();

}  // namespace content
