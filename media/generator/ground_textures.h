// ground_textures.h — the terrain's layer pictures: meadow grass, earth, rock, sandy bank and
// river bed. Each tiles seamlessly (the terrain repeats it every three cells) and carries detail
// at two unrelated scales under a slow tint, so the repeat does not show.
#pragma once

#include "media/generator/image.h"
#include "media/generator/world_plan.h"

namespace world {

inline constexpr int kGroundTextureSize = 512;

content::Image paintGroundTexture(Ground ground, int size);

}  // namespace world
