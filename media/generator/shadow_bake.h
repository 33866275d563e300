// shadow_bake.h — the baked shadow picture the saver multiplies into the ground: cast shadows of
// the hills (and of the plan's occluders) for the low sun, soft-edged, with gentle darkening in
// hollows and a little relief from the fine height field.
//
// The picture lies over the terrain as the shadow map lays it: u grows towards +x, v towards −z,
// grid column k at u = k/40 and row k at v = k/40, except that the first column and row of points
// sit at 1/2048 instead of 0. So column 0 of the picture is the west edge, row 0 the north edge.
#pragma once

#include <vector>

#include "media/generator/image.h"
#include "media/generator/world_plan.h"

namespace world {

// World x of picture coordinate u (0 … 1 across the picture), and world z of v.
float shadowPictureX(float u);
float shadowPictureZ(float v);

struct ShadowBakeOptions {
  int size = 1024;        // picture width and height
  int supersample = 2;    // texels swept per picture texel, each way
};

// Light reaching the ground, 0 … 1 per texel, a little warm: full shade keeps about two thirds of
// the light, hollows lose a little more. Multiplies the lit ground, so open sunny ground stays at
// full value.
content::Image bakeShadowPicture(const HeightField& field, const std::vector<Occluder>& occluders,
                                 const ShadowBakeOptions& options);

// Fraction of sunlight that passes the occluders on the ray from `p` towards the sun.
float occluderTransmittance(const std::vector<Occluder>& occluders, Vec3 p, Vec3 toSun);

}  // namespace world
