// pixel_centre.h — where Direct3D's pixel centres land in GL's window space.
//
// Direct3D puts pixel centres at integer coordinates and GL at half-integers, so positions move
// towards the bottom right on their way to GL; by a little less than half a pixel, 63/128. An
// edge on integer coordinates then lies just before a GL pixel centre instead of on it: GL leaves
// such a tie to the implementation, and this way every conformant one covers the pixels of
// Direct3D's top-left rule (a centre on a left or top edge is inside, on a right or bottom edge
// outside). The step is exact in float and on a rasteriser's 1/256 pixel grid.
#pragma once

namespace d3d8gl {

constexpr float kPixelCentreOffset = 63.0f / 128.0f;
constexpr const char* kPixelCentreOffsetGlsl = "0.4921875";   // the same, for shader text

}  // namespace d3d8gl
