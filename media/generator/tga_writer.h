// tga_writer.h — 32-bit TGA pictures with straight alpha, for the textures that need alpha
// (JPEG has none): uncompressed, top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/generator/image.h"

namespace content {

// The file image of a width × height picture given as RGBA bytes, top row first.
std::vector<uint8_t> encodeTga32(int width, int height, const std::vector<uint8_t>& rgba);
bool writeTga32(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

// Gives every texel whose alpha is below `threshold` the colour of the nearest covered texels
// (grown outwards ring by ring, averaging the neighbours already filled), so filtering and
// mipmaps never blend a cut-out's edge with a dark or stray colour. Alpha is unchanged.
void padColourUnderAlpha(Image& image, float threshold);

}  // namespace content
