// model_textures.h — the models' textures: bark, leaf clusters, fir branches, fern fronds, reeds,
// flowers, distant tree lines, stone, old wood, shingles, a window and the creatures. Cut-outs are
// TGA with alpha whose colour is carried out under the transparent texels (so filtering never
// pulls in a dark fringe); the rest are JPEG.
#pragma once

#include <string>
#include <vector>

#include "media/generator/image.h"

namespace models {

struct ModelTexture {
  std::string name;      // file name as the models name it ("…\.tga" has alpha)
  content::Image image;  // with alpha for TGA
};

// Every texture the models use, deterministic.
std::vector<ModelTexture> paintModelTextures();
// Replaces the colour of every fully transparent texel by that of the nearest covered texels.
void padUnderTransparent(content::Image& image);

}  // namespace models
