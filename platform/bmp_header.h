// bmp_header.h — the one rule for BMP headers, shared by the GDI bitmaps and the picture decoder.
//
// Accepted: the 40-byte info header and its 56, 108 and 124-byte successors (the 12-byte OS/2
// header is refused); one plane; 1, 4 and 8 bits with a palette, 16, 24 and 32 bits plain or, for
// 16 and 32 bits, with bit-field masks (BI_BITFIELDS; run-length and embedded JPEG/PNG refused);
// bottom-up or top-down (negative height, INT_MIN refused); at most kMaxSide pixels a side and
// kMaxPixels in all. The palette (the header's colour count, or the full 2^bits when it is 0) and
// every row padded to four bytes must lie within the bytes given, and every palette index must
// name an entry of the palette.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bmp {

constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = 64ull << 20;

enum class FileHeader {
  required,   // a .bmp file: "BM" and the 14-byte file header come first
  optional,   // a bitmap resource: the info header may come first, the pixels follow the palette
};

struct Layout {
  uint32_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bits = 0;
  bool bitFields = false;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;   // 16 and 32 bits
  size_t paletteOffset = 0;       // from the start of the bytes; B, G, R, 0 entries
  uint32_t paletteEntries = 0;    // 0 above 8 bits
  size_t pixelOffset = 0;         // from the start of the bytes
  size_t stride = 0;              // bytes per stored row, padded to four

  // The stored row holding picture row y (top row 0).
  const uint8_t* row(const uint8_t* data, uint32_t y) const {
    return data + pixelOffset + stride * (topDown ? y : height - 1 - y);
  }
};

// Checks `data` against the rule above; fills `layout` and returns true when it holds.
bool parse(const uint8_t* data, size_t size, FileHeader fileHeader, Layout* layout);

// Picture row y as 0xAARRGGBB; alpha comes from the alpha mask (32 bits without masks: the
// fourth byte) and is 0xFF where the layout has none. `out` holds layout.width pixels.
void readRow(const uint8_t* data, const Layout& layout, uint32_t y, uint32_t* out);

}  // namespace bmp
