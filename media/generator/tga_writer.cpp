// tga_writer.cpp — the 32-bit TGA writer and the colour padding under transparent texels.
#include "media/generator/tga_writer.h"

#include "platform/little_endian.h"

namespace content {

std::vector<uint8_t> encodeTga32(int width, int height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};   // no id, no palette, true colour
  put16(b, uint32_t(width));
  put16(b, uint32_t(height));
  b.push_back(32);
  b.push_back(0x28);   // 8 alpha bits, top row first
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
    b.insert(b.end(), {rgba[i * 4 + 2], rgba[i * 4 + 1], rgba[i * 4], rgba[i * 4 + 3]});
  return b;
}

bool writeTga32(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  return writeBytes(path, encodeTga32(width, height, rgba));
}

void padColourUnderAlpha(Image& image, float threshold) {
  const int w = image.width, h = image.height;
  std::vector<uint8_t> known(size_t(w) * h);
  size_t unknown = 0;
  for (size_t i = 0; i < known.size(); ++i) {
    known[i] = image.alpha[i] >= threshold;
    unknown += !known[i];
  }
  if (unknown == known.size()) return;   // nothing to grow from
  while (unknown > 0) {
    std::vector<uint8_t> next = known;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (known[size_t(y) * w + x]) continue;
        Color sum;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = (x + dx + w) % w, ny = (y + dy + h) % h;   // wraps, as the texture does
            if (!known[size_t(ny) * w + nx]) continue;
            sum = sum + image.get(nx, ny);
            ++n;
          }
        if (n == 0) continue;
        image.set(x, y, sum * (1.0f / float(n)));
        next[size_t(y) * w + x] = 1;
        --unknown;
      }
    known.swap(next);
  }
}

}  // namespace content
