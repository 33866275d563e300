// block_decode.cpp — DXT blocks to BGRA texels with llvmpipe's palette arithmetic: the 2/3 and
// 1/3 colours as c0 + ⌊85·(c1 − c0)/256⌋ and c0 + ⌊170·(c1 − c0)/256⌋ per channel, the DXT1
// half colour rounded up, and DXT5's interpolated alpha with weights of 1/7 (1/5) in 6 bits of
// fraction.
#include "platform/d3d8/block_decode.h"

#include <cstring>

namespace d3d8gl {
namespace {

struct Bgra {
  uint8_t b, g, r, a;
};

uint32_t read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t read32(const uint8_t* p) { return read16(p) | read16(p + 2) << 16; }

Bgra expand565(uint32_t c) {
  const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return {uint8_t(b << 3 | b >> 2), uint8_t(g << 2 | g >> 4), uint8_t(r << 3 | r >> 2), 255};
}

// v0 + ⌊weight·(v1 − v0)/256⌋, the floor taken towards minus infinity.
uint8_t lerp(int v0, int v1, int weight) {
  const int product = weight * (v1 - v0);
  return uint8_t(v0 + (product >= 0 ? product / 256 : -((-product + 255) / 256)));
}

Bgra mix(const Bgra& c0, const Bgra& c1, int weight) {
  return {lerp(c0.b, c1.b, weight), lerp(c0.g, c1.g, weight), lerp(c0.r, c1.r, weight), 255};
}

// The colour half of a block: 16 texels, their alpha 255 (or 0 for DXT1's transparent index).
void decodeColours(const uint8_t* block, bool dxt1, Bgra out[16]) {
  const uint32_t e0 = read16(block), e1 = read16(block + 2), indices = read32(block + 4);
  Bgra palette[4];
  palette[0] = expand565(e0);
  palette[1] = expand565(e1);
  if (!dxt1 || e0 > e1) {
    palette[2] = mix(palette[0], palette[1], 85);
    palette[3] = mix(palette[0], palette[1], 170);
  } else {
    palette[2] = {uint8_t((palette[0].b + palette[1].b + 1) >> 1), uint8_t((palette[0].g + palette[1].g + 1) >> 1),
                  uint8_t((palette[0].r + palette[1].r + 1) >> 1), 255};
    palette[3] = {0, 0, 0, 0};
  }
  for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];
}

void decodeExplicitAlpha(const uint8_t* block, Bgra out[16]) {
  for (int i = 0; i < 16; ++i) {
    const uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
    out[i].a = uint8_t(a << 4 | a);
  }
}

void decodeInterpolatedAlpha(const uint8_t* block, Bgra out[16]) {
  const int a0 = block[0], a1 = block[1];
  uint64_t codes = 0;
  for (int i = 0; i < 6; ++i) codes |= uint64_t(block[2 + i]) << (8 * i);
  const bool eight = a0 > a1;
  const int step = eight ? 255 * 64 / 7 : 255 * 64 / 5;
  for (int i = 0; i < 16; ++i) {
    const int code = int((codes >> (3 * i)) & 7);
    int a;
    if (code == 0) {
      a = a0;
    } else if (code == 1) {
      a = a1;
    } else if (!eight && code == 6) {
      a = 0;
    } else if (!eight && code == 7) {
      a = 255;
    } else {
      a = lerp(a0, a1, (step * (code - 1)) >> 6);
    }
    out[i].a = uint8_t(a);
  }
}

}  // namespace

bool decodeBlockLevel(D3DFORMAT format, const uint8_t* blocks, UINT width, UINT height, uint8_t* bgra) {
  const bool dxt1 = format == D3DFMT_DXT1, dxt3 = format == D3DFMT_DXT3, dxt5 = format == D3DFMT_DXT5;
  if (!dxt1 && !dxt3 && !dxt5) return false;
  const size_t blockBytes = dxt1 ? 8 : 16;
  const UINT across = (width + 3) / 4, down = (height + 3) / 4;
  Bgra texels[16];
  for (UINT by = 0; by < down; ++by) {
    for (UINT bx = 0; bx < across; ++bx) {
      const uint8_t* block = blocks + (size_t(by) * across + bx) * blockBytes;
      decodeColours(dxt1 ? block : block + 8, dxt1, texels);
      if (dxt3) decodeExplicitAlpha(block, texels);
      if (dxt5) decodeInterpolatedAlpha(block, texels);
      for (UINT y = 0; y < 4 && by * 4 + y < height; ++y) {
        const UINT columns = width - bx * 4 < 4 ? width - bx * 4 : 4;
        std::memcpy(bgra + ((size_t(by) * 4 + y) * width + bx * 4) * 4, &texels[y * 4], columns * 4);
      }
    }
  }
  return true;
}

}  // namespace d3d8gl
