// sun_glow.h — the sun glow: a 256 × 256 mask of the sun with every placed model and creature
// drawn black in front of it, added to the frame seven times, each copy stretched a little more
// about the viewport's centre and a little dimmer, for a radial glow with shafts where objects
// cover the sun.
//
// The mask's render target and depth surface are the scene's `glowTarget` and `glowDepth`
// (texture-manager slots made at load). The glow is drawn only when both exist at one size and
// the device accepts them as the render target; otherwise the frame is left as it is.
//
// Everything of the mask outside the sun's corona is black, and a black copy adds nothing, so
// each copy is drawn only over the part of the frame where the corona's rectangle lands: the
// same picture for a fraction of the pixels while the corona is small.
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8.h"

constexpr int32_t glowTargetSize = 256;
constexpr int32_t glowPassCount = 7;

// Level of copy i (0 … 6) in each of the four colour bytes: ⌊(1 − i/9) · 255⌋, that is 255, 226,
// 198, 170, 141, 113, 85.
constexpr DWORD glowPassLevel(int32_t i) { return DWORD(255 * (9 - i) / 9); }
// The part of the mask that may hold light, in fractions of the mask (y downwards); empty when
// the mask is all black.
struct GlowBounds {
  float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
  bool empty() const { return !(right > left && bottom > top); }
};

// How far copy i reaches beyond the viewport on every side, as a fraction of its size.
constexpr float glowPassSpread(int32_t i) { return 0.05f * float(i); }

// The corona's rectangle on a mask of `maskWidth` × `maskHeight` texels: centre (x, y) and
// height `size` in fractions of the mask, square in texels as the sun draws it; widened by two
// texels for the rasteriser's rounding and the filter's reach, and kept within the mask.
GlowBounds coronaBounds(float x, float y, float size, UINT maskWidth, UINT maskHeight);
