// block_decode.cpp — DXT blocks to RGBA texels with llvmpipe's palette arithmetic: the 2/3 and
// 1/3 colours as c0 + ⌊85·(c1 − c0)/256⌋ and c0 + ⌊170·(c1 − c0)/256⌋ per channel, the DXT1
// half colour rounded up, and DXT5's interpolated alpha with weights of 1/7 (1/5) in 6 bits of
// fraction. Each block's palette is worked out once and its texels written as whole words.
#include "platform/d3d8/block_decode.h"

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"

namespace d3d8gl {
namespace {


// Texels are stored as bytes R, G, B, A: the word R | G << 8 | B << 16 | A << 24.
uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
uint32_t channel(uint32_t texel, int index) { return (texel >> (8 * index)) & 0xFF; }

uint32_t expand565(uint32_t c) {
  const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return pack(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2, 255);
}

// v0 + ⌊weight·(v1 − v0)/256⌋, the floor taken towards minus infinity (C++20's right shift of a
// negative number).
uint32_t lerp(int v0, int v1, int weight) { return uint32_t(v0 + ((weight * (v1 - v0)) >> 8)); }

uint32_t mix(uint32_t c0, uint32_t c1, int weight) {
  return pack(lerp(int(channel(c0, 0)), int(channel(c1, 0)), weight), lerp(int(channel(c0, 1)), int(channel(c1, 1)), weight),
              lerp(int(channel(c0, 2)), int(channel(c1, 2)), weight), 255);
}

uint32_t half(uint32_t c0, uint32_t c1) {
  return pack((channel(c0, 0) + channel(c1, 0) + 1) >> 1, (channel(c0, 1) + channel(c1, 1) + 1) >> 1,
              (channel(c0, 2) + channel(c1, 2) + 1) >> 1, 255);
}

// The colour half of a block: its palette (alpha 255, or 0 for DXT1's transparent entry) and
// the 2-bit index of each texel.
void colourPalette(const uint8_t* block, bool dxt1, uint32_t palette[4]) {
  const uint32_t e0 = le16(block), e1 = le16(block + 2);
  palette[0] = expand565(e0);
  palette[1] = expand565(e1);
  if (!dxt1 || e0 > e1) {
    palette[2] = mix(palette[0], palette[1], 85);
    palette[3] = mix(palette[0], palette[1], 170);
  } else {
    palette[2] = half(palette[0], palette[1]);
    palette[3] = 0;
  }
}

// DXT5's eight alpha values, by code.
void alphaPalette(const uint8_t* block, uint32_t alpha[8]) {
  const int a0 = block[0], a1 = block[1];
  alpha[0] = uint32_t(a0);
  alpha[1] = uint32_t(a1);
  if (a0 > a1) {
    for (int code = 2; code < 8; ++code) alpha[code] = lerp(a0, a1, (255 * 64 / 7 * (code - 1)) >> 6);
  } else {
    for (int code = 2; code < 6; ++code) alpha[code] = lerp(a0, a1, (255 * 64 / 5 * (code - 1)) >> 6);
    alpha[6] = 0;
    alpha[7] = 255;
  }
}

}  // namespace

void decodeBlock(D3DFORMAT format, const uint8_t* block, uint32_t texels[16]) {
  if (format != D3DFMT_DXT1 && format != D3DFMT_DXT3 && format != D3DFMT_DXT5) {
    std::fill(texels, texels + 16, 0u);
    return;
  }
  const bool dxt1 = format == D3DFMT_DXT1;
  const uint8_t* colour = dxt1 ? block : block + 8;
  uint32_t palette[4];
  colourPalette(colour, dxt1, palette);
  const uint32_t indices = le32(colour + 4);
  if (dxt1) {
    for (int i = 0; i < 16; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];
  } else if (format == D3DFMT_DXT3) {
    for (int i = 0; i < 16; ++i) {
      const uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
      texels[i] = (palette[(indices >> (2 * i)) & 3] & 0x00FFFFFF) | (a << 4 | a) << 24;
    }
  } else {
    uint32_t alpha[8];
    alphaPalette(block, alpha);
    uint64_t codes = 0;
    for (int i = 0; i < 6; ++i) codes |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
      texels[i] = (palette[(indices >> (2 * i)) & 3] & 0x00FFFFFF) | alpha[(codes >> (3 * i)) & 7] << 24;
  }
}

bool decodeBlockRows(D3DFORMAT format, const uint8_t* blocks, size_t pitch, UINT width, UINT height, UINT firstRow,
                     UINT endRow, uint8_t* rgba) {
  if (format != D3DFMT_DXT1 && format != D3DFMT_DXT3 && format != D3DFMT_DXT5) return false;
  const size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  const UINT across = (width + 3) / 4, down = std::min((height + 3) / 4, endRow);
  uint32_t texels[16];
  for (UINT by = firstRow; by < down; ++by) {
    const UINT rows = height - by * 4 < 4 ? height - by * 4 : 4;
    const uint8_t* row = blocks + size_t(by) * pitch;
    uint8_t* out = rgba + size_t(by) * 4 * width * 4;
    for (UINT bx = 0; bx < across; ++bx) {
      decodeBlock(format, row + size_t(bx) * blockBytes, texels);
      const UINT columns = width - bx * 4 < 4 ? width - bx * 4 : 4;
      uint8_t* at = out + size_t(bx) * 16;
      if (rows == 4 && columns == 4) {   // a whole block: fixed-size copies
        for (UINT y = 0; y < 4; ++y) std::memcpy(at + size_t(y) * width * 4, &texels[y * 4], 16);
      } else {
        for (UINT y = 0; y < rows; ++y) std::memcpy(at + size_t(y) * width * 4, &texels[y * 4], columns * 4);
      }
    }
  }
  return true;
}

bool decodeBlockLevel(D3DFORMAT format, const uint8_t* blocks, UINT width, UINT height, uint8_t* rgba) {
  const size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  return decodeBlockRows(format, blocks, size_t((width + 3) / 4) * blockBytes, width, height, 0, (height + 3) / 4,
                         rgba);
}

}  // namespace d3d8gl
