// sun_glow.h — the sun glow: a 256 × 256 mask of the sun with every placed model and creature
// drawn black in front of it, added to the frame seven times, each copy stretched a little more
// about the viewport's centre and a little dimmer, for a radial glow with shafts where objects
// cover the sun.
//
// The mask's render target and depth surface are the scene's `glowTarget` and `glowDepth`
// (texture-manager slots made at load). The glow is drawn only when both exist at one size and
// the device accepts them as the render target; otherwise the frame is left as it is.
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8.h"

constexpr int32_t glowTargetSize = 256;
constexpr int32_t glowPassCount = 7;

// Level of copy i (0 … 6) in each of the four colour bytes: ⌊(1 − i/9) · 255⌋, that is 255, 226,
// 198, 170, 141, 113, 85.
constexpr DWORD glowPassLevel(int32_t i) { return DWORD(255 * (9 - i) / 9); }
// How far copy i reaches beyond the viewport on every side, as a fraction of its size.
constexpr float glowPassSpread(int32_t i) { return 0.05f * float(i); }
