// angles.h — degrees and radians, and the headings and pitches of directions.
//
// Angles are in degrees unless a name says radians; yaw 0 looks along +x, 90 along +z, pitch is
// positive upwards (y is up).
#pragma once

#include <numbers>

#include "platform/d3dx8/d3dx8_math.h"

// The one conversion between the two units, rounded once from the double-precision π.
constexpr float radiansPerDegree = float(std::numbers::pi / 180.0);   // radians = degrees × this
constexpr float degreesPerRadian = float(180.0 / std::numbers::pi);   // degrees = radians × this

// Heading of the direction (dx, dz) in degrees, measured from +x towards +z: in 0 … 360 for
// dx ≠ 0; for dx = 0 it is +90 (dz > 0) or −90 (dz < 0) without correction, and 0 when dz is 0 too.
float headingOf(float dx, float dz);

// An angle brought into 0 … 360 (degrees); a non-finite angle becomes 0.
float wrapDegrees(float degrees);

// Yaw and pitch (degrees) of a unit direction: pitch = asin(d.y) with the argument clamped to
// −1 … 1, yaw = headingOf(d.x, d.z).
void anglesOfDirection(const D3DXVECTOR3& unit, float& yaw, float& pitch);

// The unit direction that belongs to a yaw and pitch in degrees:
// (cos pitch · cos yaw, sin pitch, cos pitch · sin yaw).
D3DXVECTOR3 directionOfAngles(float yaw, float pitch);
