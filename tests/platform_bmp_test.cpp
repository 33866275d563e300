// platform_bmp_test.cpp — the shared BMP header rule: what it accepts and the pixels it unpacks.
#include "platform/bmp_header.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "d3dx8_picture_fixtures.h"

namespace {

using namespace d3dx8test;

// Rows of w pixels padded to four bytes, from pixel bytes per row.
Bytes padded(std::vector<Bytes> rows) {
  Bytes out;
  for (Bytes& r : rows) {
    while (r.size() % 4) r.push_back(0);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

const Bytes kPalette = {0x30, 0x20, 0x10, 0, 0xFF, 0xFF, 0xFF, 0};   // 0x102030, white

struct Case {
  const char* name;
  Bytes file;
  bool accepted;
  std::vector<uint32_t> pixels;   // top row first, 0xAARRGGBB
};

std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({"8-bit bottom-up", makeBmp(3, 2, 8, kPalette, padded({{1, 0, 1}, {0, 1, 0}})), true,
               {0xFF102030, 0xFFFFFFFF, 0xFF102030, 0xFFFFFFFF, 0xFF102030, 0xFFFFFFFF}});
  c.push_back({"24-bit top-down", makeBmp(2, -2, 24, {}, padded({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}})),
               true, {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}});
  c.push_back({"32-bit with alpha", makeBmp(1, 1, 32, {}, {1, 2, 3, 0x80}), true, {0x80030201}});
  c.push_back({"16-bit 565 masks", makeBmp(1, 1, 16, {}, {0x1F, 0xF8, 0, 0}, 3, {0xF800, 0x07E0, 0x001F}),
               true, {0xFFFF00FF}});
  c.push_back({"index past the palette", makeBmp(3, 1, 8, kPalette, padded({{0, 1, 2}})), false, {}});
  Bytes truncated = makeBmp(3, 2, 24, {}, padded({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}));
  truncated.resize(truncated.size() - 3);   // the last row's padding is missing
  c.push_back({"truncated rows", truncated, false, {}});
  c.push_back({"huge width", makeBmp(0x7FFFFFFF, 1, 24, {}, Bytes(64)), false, {}});
  c.push_back({"INT_MIN height", makeBmp(4, INT32_MIN, 24, {}, Bytes(64)), false, {}});
  c.push_back({"side over the limit", makeBmp(16385, 1, 8, kPalette, Bytes(16388)), false, {}});
  c.push_back({"zero height", makeBmp(4, 0, 24, {}, {}), false, {}});
  c.push_back({"run-length", makeBmp(4, 1, 8, kPalette, {0, 1, 1, 0}, 1), false, {}});
  c.push_back({"bit fields on 24 bits", makeBmp(1, 1, 24, {}, {1, 2, 3, 0}, 3, {0xFF0000, 0xFF00, 0xFF}), false, {}});
  c.push_back({"overlapping masks", makeBmp(1, 1, 16, {}, {0, 0, 0, 0}, 3, {0xF800, 0x0FE0, 0x001F}), false, {}});
  c.push_back({"3-bit pixels", makeBmp(1, 1, 3, kPalette, {0, 0, 0, 0}), false, {}});
  {
    Bytes tooMany = makeBmp(1, 1, 1, kPalette, {0, 0, 0, 0});
    tooMany[14 + 32] = 3;   // three colours for one bit
    c.push_back({"palette larger than the depth", tooMany, false, {}});
  }
  {
    Bytes os2 = makeBmp(1, 1, 24, {}, {1, 2, 3, 0});
    os2[14] = 12;
    c.push_back({"OS/2 core header", os2, false, {}});
  }
  {
    Bytes offset = makeBmp(1, 1, 8, kPalette, {0, 0, 0, 0});
    offset[10] = 14 + 40 + 4;   // the pixels would start inside the palette
    c.push_back({"pixels inside the palette", offset, false, {}});
  }
  return c;
}

TEST(BmpHeader, AcceptsWhatTheRuleAllowsAndUnpacksRows) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    bmp::Layout layout;
    ASSERT_EQ(bmp::parse(c.file.data(), c.file.size(), bmp::FileHeader::required, &layout), c.accepted);
    if (!c.accepted) continue;
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < layout.height; ++y) {
      std::vector<uint32_t> row(layout.width);
      bmp::readRow(c.file.data(), layout, y, row.data());
      pixels.insert(pixels.end(), row.begin(), row.end());
    }
    EXPECT_EQ(pixels, c.pixels);
  }
}

TEST(BmpHeader, FileHeaderIsOptionalOnlyForResources) {
  Bytes file = makeBmp(3, 2, 8, kPalette, padded({{1, 0, 1}, {0, 1, 0}}));
  Bytes resource(file.begin() + 14, file.end());
  bmp::Layout layout;
  EXPECT_FALSE(bmp::parse(resource.data(), resource.size(), bmp::FileHeader::required, &layout));
  ASSERT_TRUE(bmp::parse(resource.data(), resource.size(), bmp::FileHeader::optional, &layout));
  EXPECT_EQ(layout.pixelOffset, 40u + kPalette.size());
  EXPECT_TRUE(bmp::parse(file.data(), file.size(), bmp::FileHeader::optional, &layout));
  resource.pop_back();
  EXPECT_FALSE(bmp::parse(resource.data(), resource.size(), bmp::FileHeader::optional, &layout));
  EXPECT_FALSE(bmp::parse(nullptr, 0, bmp::FileHeader::optional, &layout));
}

}  // namespace
