// sky.h — the six faces of the late-afternoon sky box and the sky-box file that names them.
// Each texel shows the sky in the direction of the box point it covers, taken at the texel's
// centre with the box's inset texture coordinates, so neighbouring faces meet without a seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/generator/image.h"
#include "media/generator/world_plan.h"

namespace world {

inline constexpr int kSkyFaces = 6;
inline constexpr int kSkyFaceSize = 1024;

// Face file names in face order (back, front, right, left, up, down), as the sky-box file lists
// them under "Texture/SkyBox/".
std::string skyFaceName(int face);
// Path of a face as the sky-box file stores it ("Texture/SkyBox/" + name).
std::string skyFacePath(int face);

// World direction (not normalised) seen through picture coordinates (u, v) of a face; u, v run
// 0 … 1 across and down the picture.
Vec3 skyFaceDirection(int face, float u, float v);

// Sky colour (display values 0 … 1) in a direction.
content::Color skyColour(Vec3 direction);

content::Image paintSkyFace(int face, int size);

// One set of six face paths, each ending in a zero byte, after a count of sets.
std::vector<uint8_t> encodeSkyBoxFile();

}  // namespace world
