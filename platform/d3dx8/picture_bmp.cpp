// picture_bmp.cpp — BMP pictures: the header rule of platform/bmp_header.h (1, 4 and 8 bits with
// a palette, 16, 24 and 32 bits with or without bit-field masks, bottom-up or top-down), checked
// before stb_image decodes, so that stb never reads past the rows or an unset palette entry.
#include "platform/d3dx8/picture.h"

#include "platform/bmp_header.h"

namespace d3dx8 {

HRESULT decodeBmp(const uint8_t* data, size_t size, Picture& picture) {
  picture = Picture{};
  bmp::Layout layout;
  if (!bmp::parse(data, size, bmp::FileHeader::required, &layout) ||
      !pictureSizeAllowed(layout.width, layout.height))
    return D3DXERR_INVALIDDATA;
  picture.levels.emplace_back();
  if (!decodeWithStb(data, size, picture.levels[0])) {
    picture = Picture{};
    return D3DXERR_INVALIDDATA;
  }
  picture.format = formatByAlpha(picture.levels[0]);
  picture.fileFormat = D3DXIFF_BMP;
  return D3D_OK;
}

}  // namespace d3dx8
