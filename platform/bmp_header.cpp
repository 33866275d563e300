// bmp_header.cpp — BMP header checks and row unpacking (bmp_header.h).
#include "platform/bmp_header.h"

#include "platform/little_endian.h"

namespace bmp {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kRgb = 0, kBitFields = 3;

// Pixels are packed from the top bit of each byte down; for 4 bits and x = 3, bit = 12, so the
// index is the low nibble of byte 1 (shift 8 − 4 − 4 = 0).
uint32_t paletteIndex(const uint8_t* row, uint32_t x, uint32_t bits) {
  uint32_t bit = x * bits;
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// A mask is usable when its set bits are one run inside the pixel.
bool contiguousMask(uint32_t mask, uint32_t bits) {
  // Set bits above the pixel width are refused; at 32 bits the shift would be undefined, so that
  // test is skipped.
  if (bits < 32 && (mask >> bits) != 0) return false;
  while (mask && !(mask & 1)) mask >>= 1;
  // With trailing zeros shifted out, one run of ones is 2^n − 1, so adding 1 clears every set bit;
  // 0x7C00 becomes 0x1F and 0x1F & 0x20 = 0. An empty mask also passes, which lets a zero alpha
  // mask through.
  return (mask & (mask + 1)) == 0;
}

// The masked field scaled to 0…255; 0 for an empty mask.
uint32_t channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  uint32_t shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint64_t max = uint64_t(mask >> shift);
  uint64_t value = (pixel & mask) >> shift;
  // Rounds to the nearest level: a 5-bit field of 16 gives (16·255 + 15) / 31 = 132. 64-bit
  // arithmetic keeps a full 32-bit mask times 255 from overflowing.
  return uint32_t((value * 255 + max / 2) / max);
}

}  // namespace

bool parse(const uint8_t* data, size_t size, FileHeader fileHeader, Layout* layout) {
  *layout = Layout{};
  if (!data) return false;
  size_t base = 0;
  uint64_t pixelOffset = 0;
  // A leading "BM" selects the file-header layout even when the header is optional.
  bool hasFileHeader = size >= kFileHeaderSize && data[0] == 'B' && data[1] == 'M';
  if (hasFileHeader) {
    pixelOffset = le32(data + 10);
    base = kFileHeaderSize;
  } else if (fileHeader == FileHeader::required) {
    return false;
  }
  // All 40 bytes of the smallest info header must be present before any field is read.
  if (size < base + 40) return false;
  uint32_t infoSize = le32(data + base);
  if (infoSize != 40 && infoSize != 56 && infoSize != 108 && infoSize != 124) return false;
  if (size - base < infoSize) return false;
  const uint8_t* info = data + base;
  int32_t width = int32_t(le32(info + 4)), height = int32_t(le32(info + 8));
  uint32_t planes = le16(info + 12), bits = le16(info + 14), compression = le32(info + 16);
  uint32_t colorsUsed = le32(info + 32);
  // INT32_MIN is refused because negating it below would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1) return false;
  Layout l;
  l.width = uint32_t(width);
  l.topDown = height < 0;
  l.height = uint32_t(height < 0 ? -height : height);
  if (l.width > kMaxSide || l.height > kMaxSide || uint64_t(l.width) * l.height > kMaxPixels) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression != kRgb && !(compression == kBitFields && (bits == 16 || bits == 32))) return false;
  l.bits = bits;
  l.bitFields = compression == kBitFields;

  uint64_t headerEnd = base + infoSize;
  if (l.bitFields) {
    // The 40-byte header is followed by the three colour masks; later headers hold them.
    if (infoSize == 40) {
      // The three 4-byte masks follow the 40-byte header, so that header's end moves past them.
      headerEnd += 12;
      if (headerEnd > size) return false;
    }
    l.redMask = le32(info + 40);
    l.greenMask = le32(info + 44);
    l.blueMask = le32(info + 48);
    // Only headers of 56 bytes or more carry an alpha mask; otherwise none is read.
    l.alphaMask = infoSize >= 56 ? le32(info + 52) : 0;
    for (uint32_t mask : {l.redMask, l.greenMask, l.blueMask})
      if (!mask || !contiguousMask(mask, bits)) return false;
    if (!contiguousMask(l.alphaMask, bits)) return false;
    if ((l.redMask & l.greenMask) || (l.redMask & l.blueMask) || (l.greenMask & l.blueMask) ||
        ((l.redMask | l.greenMask | l.blueMask) & l.alphaMask))
      return false;
  } else if (bits == 16) {
    l.redMask = 0x7C00, l.greenMask = 0x03E0, l.blueMask = 0x001F;
  } else if (bits == 32) {
    l.redMask = 0x00FF0000, l.greenMask = 0x0000FF00, l.blueMask = 0x000000FF, l.alphaMask = 0xFF000000;
  }

  l.paletteOffset = size_t(headerEnd);
  uint64_t paletteEnd = headerEnd;
  if (bits <= 8) {
    uint32_t full = 1u << bits;
    // A count of 0 means the full palette: 256 entries of 4 bytes at 8 bits.
    l.paletteEntries = colorsUsed ? colorsUsed : full;
    if (l.paletteEntries > full) return false;
    paletteEnd += uint64_t(l.paletteEntries) * 4;
    if (paletteEnd > size) return false;
  }
  // Without a file header, the pixels start right after the palette.
  if (!hasFileHeader) pixelOffset = paletteEnd;
  if (pixelOffset < paletteEnd || pixelOffset > size) return false;

  // Rows pad to four bytes: width 3 at 24 bits gives (72 + 31) / 32 · 4 = 12.
  uint64_t stride = (uint64_t(l.width) * bits + 31) / 32 * 4;
  // The side limits keep stride × height within 64 bits, and pixelOffset ≤ size keeps the
  // subtraction from wrapping.
  if (stride * l.height > size - pixelOffset) return false;
  l.pixelOffset = size_t(pixelOffset);
  l.stride = size_t(stride);

  // Every index is checked here, so readRow can index the palette without checks.
  if (bits <= 8)
    for (uint32_t y = 0; y < l.height; ++y) {
      const uint8_t* row = l.row(data, y);
      for (uint32_t x = 0; x < l.width; ++x)
        if (paletteIndex(row, x, bits) >= l.paletteEntries) return false;
    }
  *layout = l;
  return true;
}

void readRow(const uint8_t* data, const Layout& l, uint32_t y, uint32_t* out) {
  const uint8_t* row = l.row(data, y);
  for (uint32_t x = 0; x < l.width; ++x) {
    uint32_t argb;
    if (l.bits <= 8) {
      const uint8_t* bgr = data + l.paletteOffset + size_t(paletteIndex(row, x, l.bits)) * 4;
      argb = 0xFF000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
    } else if (l.bits == 24) {
      const uint8_t* bgr = row + size_t(x) * 3;
      argb = 0xFF000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
    } else {
      uint32_t pixel = l.bits == 16 ? le16(row + size_t(x) * 2) : le32(row + size_t(x) * 4);
      // Without an alpha mask the pixel is opaque.
      uint32_t alpha = l.alphaMask ? channel(pixel, l.alphaMask) : 0xFF;
      argb = alpha << 24 | channel(pixel, l.redMask) << 16 | channel(pixel, l.greenMask) << 8 |
             channel(pixel, l.blueMask);
    }
    out[x] = argb;
  }
}

}  // namespace bmp
