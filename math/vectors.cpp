// vectors.cpp — normalising a direction and the tracks' Bézier curve.
#include "math/vectors.h"

// The negated test also turns away a NaN length, since every comparison with NaN is false;
// isfinite then rejects an infinite length, which would scale v to zero.
bool normalizeDirection(D3DXVECTOR3& v) {
  float length = vecLength(v);
  if (!(length >= 1e-6f) || !std::isfinite(length)) return false;
  v = vecScale(v, 1.0f / length);
  return true;
}

D3DXVECTOR3 bezierPoint(float a, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                        const D3DXVECTOR3& p3) {
  float b = 1.0f - a;
  // With a = 1, b is 0 and only w0 = 1 is left, giving P0 exactly; the four weights always sum to
  // (a + b)³ = 1.
  float w0 = std::pow(a, 3.0f);
  float w1 = 3.0f * std::pow(a, 2.0f) * b;
  float w2 = 3.0f * a * std::pow(b, 2.0f);
  float w3 = std::pow(b, 3.0f);
  return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y,
          w0 * p0.z + w1 * p1.z + w2 * p2.z + w3 * p3.z};
}
