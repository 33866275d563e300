// scenery_painting.h — the scenery painting: a flat, late-afternoon view over a river valley,
// painted in 2-D behind the loading picture, the preview still and the dialog pictures.
#pragma once

#include <cstdint>

#include "media/generator/image.h"

namespace content {

struct SceneryOptions {
  int supersample = 2;            // painted at this multiple of the size, then averaged down
  uint32_t seed = 0;
};

// Paints the scenery at width × height (any aspect; the composition is laid out in fractions of
// the width and height, details in fractions of the height so they keep their shape).
Image paintScenery(int width, int height, const SceneryOptions& options);

}  // namespace content
