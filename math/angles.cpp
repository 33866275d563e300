// angles.cpp — headings, angle wrapping and the direction of a yaw and pitch.
#include "math/angles.h"

#include <algorithm>
#include <cmath>

float headingOf(float dx, float dz) {
  if (dx == 0.0f) return dz > 0.0f ? 90.0f : (dz < 0.0f ? -90.0f : 0.0f);
  float h = std::atan(dz / dx) / radiansPerDegree;
  if (dx < 0.0f) {
    h += 180.0f;
  } else if (dz < 0.0f) {
    h += 360.0f;
  }
  return h;
}

float wrapDegrees(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  float w = std::fmod(degrees, 360.0f);
  if (w < 0.0f) w += 360.0f;
  return w >= 360.0f ? 0.0f : w;   // a tiny negative angle can round up to 360
}

void anglesOfDirection(const D3DXVECTOR3& unit, float& yaw, float& pitch) {
  pitch = std::asin(std::clamp(unit.y, -1.0f, 1.0f)) / radiansPerDegree;
  yaw = headingOf(unit.x, unit.z);
}

D3DXVECTOR3 directionOfAngles(float yaw, float pitch) {
  float y = yaw * radiansPerDegree, p = pitch * radiansPerDegree;
  return {std::cos(p) * std::cos(y), std::sin(p), std::cos(p) * std::sin(y)};
}
